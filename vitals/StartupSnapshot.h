// What an inspection of the launchd folders found: the folders, the configuration files in them, and how
// completely each folder was listed.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace sorvel {

struct StartupFolder {
    std::string path;  // absolute
    std::string title;

    const std::string& id() const { return path; }
    // "Your LaunchAgents" in the home folder, then the shared LaunchAgents and LaunchDaemons under `root`
    // ("/" on a running system).
    static std::vector<StartupFolder> standard(const std::string& root = "/");
    bool operator==(const StartupFolder&) const = default;
};

struct StartupEntry {
    StartupFolder folder;
    std::string filename;  // the directory entry's name, bytes as the file system has them
    std::optional<std::string> label;  // the job's label when it could be read
    std::string note;

    std::string id() const { return folder.path + "/" + filename; }
    // The name as a list shows it: plain text, control and format characters spelled \u{…}, bytes that are not
    // UTF-8 replaced.
    std::string displayName() const;
    bool operator==(const StartupEntry&) const = default;
};

struct StartupCoverage {
    StartupFolder folder;
    std::string message;

    const std::string& id() const { return folder.path; }
    bool operator==(const StartupCoverage&) const = default;
};

struct StartupSnapshot {
    std::chrono::system_clock::time_point date;  // when the inspection finished
    std::vector<StartupEntry> entries;  // by full path
    std::vector<StartupCoverage> coverage;  // one per inspected folder, in folder order

    bool operator==(const StartupSnapshot&) const = default;
};

}  // namespace sorvel
