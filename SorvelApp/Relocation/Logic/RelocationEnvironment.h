// Where the "Move to SSD" controllers look at the world and what they are given: every member has the standard
// source unless a caller (the application's composition, a test) puts its own.
#pragma once

#include "SorvelScanner/Applications/InstalledApplication.h"
#include "SorvelScanner/RelocationEngine/RelocationDrive.h"
#include "SorvelScanner/RunningApps/RunningApplication.h"
#include "platform/BackgroundRunner.h"
#include "platform/FileURL.h"
#include "platform/MainThreadExecutor.h"
#include "platform/Uuid.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvel {

class CleanupCoordinator;
class UserDefaults;

struct RelocationEnvironment {
    // Usage reporting under the feature "ssd"; every member may be empty. Operations are "relocation_copy",
    // "relocation_activate" and "relocation_rollback"; statuses "succeeded", "failed" and "cancelled".
    struct Telemetry {
        std::function<std::optional<Uuid>(std::string_view operation)> startOperation;
        std::function<void(const std::optional<Uuid>& operation, std::string_view status)> finishOperation;
        std::function<void(std::string_view action)> trackAction;
    };

    std::function<std::vector<RelocationDrive>()> drives = RelocationEligibility::drives;  // main thread
    // Any thread: the writer check reads it on the worker, so no worker ever waits for the main thread. Throws
    // RunningApplicationsUnreadable rather than answer a part of the list, which could miss the writer.
    std::function<std::vector<RunningApplication>()> runningApplications = RunningApplications::listWhole;
    std::function<std::optional<FileURL>()> launcherExecutable;  // none by default
    std::function<std::optional<std::string>(const FileURL& app)> launcherIcon;  // none by default
    // Opens an app through the launcher at its place; `done` gets the system's failure text or nothing, on any
    // thread. By default nothing opens.
    std::function<void(const FileURL& app, std::function<void(std::optional<std::string> failure)> done)>
        openApplication;
    // Opens a folder through its link; `done` gets whether it opened, on the main thread, now or later. By default
    // nothing opens.
    std::function<void(const FileURL& folder, std::function<void(bool opened)> done)> openURL;
    // Off the main thread: the installed apps under the roots, and one item's size; by default the size a move of
    // it records (Relocation::measure), so the figures before and after a move agree.
    std::function<std::vector<InstalledApplication>(const std::vector<FileURL>& roots,
                                                    const std::vector<std::string>& exclusions)>
        installedApps;
    std::function<std::int64_t(const FileURL& item, const std::vector<std::string>& exclusions)> measure;
    std::optional<std::string> ownBundleID;
    bool watchMounts = true;  // follow the mount table; tests refresh by hand
    // How often the running apps are listed again to follow apps starting and quitting; zero: not followed, tests
    // refresh by hand.
    std::chrono::milliseconds runningAppsInterval = std::chrono::seconds(2);
    Telemetry telemetry;
};

// What every one of the controllers is handed. The engine and the defaults must outlive them.
struct RelocationServices {
    CleanupCoordinator& cleanup;
    UserDefaults& defaults;
    MainThreadExecutor& executor;
    // Short jobs: what a moved item's menu offers is checked there.
    BackgroundRunner background;
    RelocationEnvironment environment = {};
};

}  // namespace sorvel
