// The desktop's own settings program opened on one of its pages: the nearest this platform has to a
// system settings pane. Nothing is opened when no such program is installed.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace sorvel {

struct DesktopSettingsPage {
    std::string program;  // looked up on PATH
    std::vector<std::string> arguments;

    bool operator==(const DesktopSettingsPage&) const = default;

    // Privacy settings, in the order tried.
    static const std::vector<DesktopSettingsPage>& privacy();
    // Programs allowed to run in the background and at login, in the order tried.
    static const std::vector<DesktopSettingsPage>& startupItems();
};

// Starts `path` with `arguments`, detached and without a shell; whether it started.
using ProgramStarter = std::function<bool(const std::string& path, const std::vector<std::string>& arguments)>;

bool startDetachedProgram(const std::string& path, const std::vector<std::string>& arguments);

// Starts the first page whose program is on PATH; false when none is installed or it did not start.
bool openDesktopSettings(const std::vector<DesktopSettingsPage>& pages, const ProgramStarter& start);

}  // namespace sorvel
