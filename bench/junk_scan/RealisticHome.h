// A home shaped like a real one rather than like the rule fixture: a few large cache and build folders, many
// single log files, and a bulk of files no rule takes.
#pragma once

#include "SorvelScanner/JunkScan/tests/FixtureHome.h"
#include "platform/FileURL.h"

#include <filesystem>
#include <string>

namespace sorvel::bench {

class RealisticHome {
public:
    static constexpr int largeFolderFiles = 18000;
    static constexpr int singleLogs = 10000;
    static constexpr int otherFiles = 50000;
    static constexpr int filesPerSubfolder = 64;

    // `logsOnly`: the single log files alone.
    RealisticHome(const std::string& root, bool logsOnly) : home_(root + "/home", true) {
        std::filesystem::create_directories(home_.path + "/Library/Logs");
        for (int i = 0; i < singleLogs; ++i) file("Library/Logs/run-" + std::to_string(i) + ".log", 700);
        if (logsOnly) return;
        for (const char* folder : {"Library/Caches/pip", "Library/Caches/Yarn", "Library/Caches/go-build",
                                   "Library/Caches/org.unknown.thing", "Library/Caches/com.example.tool",
                                   ".npm/_cacache", ".gradle/caches", "Library/Caches/org.swift.swiftpm"})
            spread(folder, largeFolderFiles, 4000);
        spread("Documents", otherFiles, 3000);
    }

    const FileURL& home() const { return home_; }
    long long filesWritten() const { return written_; }

private:
    void spread(const std::string& folder, int count, int largest) {
        for (int i = 0; i < count; ++i) {
            const std::string subfolder = folder + "/d" + std::to_string(i / filesPerSubfolder);
            if (i % filesPerSubfolder == 0) std::filesystem::create_directories(home_.path + "/" + subfolder);
            file(subfolder + "/f" + std::to_string(i), static_cast<size_t>(300 + (i * 797) % largest));
        }
    }

    void file(const std::string& relative, size_t bytes) {
        testing::writeFile(home_.path + "/" + relative, bytes);
        ++written_;
    }

    FileURL home_;
    long long written_ = 0;
};

}  // namespace sorvel::bench
