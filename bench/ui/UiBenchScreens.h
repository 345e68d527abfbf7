// The real screens the interface benchmark drives, each on generated results and its own engine, defaults and
// scratch folder: Home over a Home scan controller, and the Developer screen over its controller.
#pragma once

#include "SorvelApp/Controllers/SkippedFolders.h"
#include "SorvelApp/Developer/DeveloperStorageView.h"
#include "SorvelApp/Home/Logic/Scan/HomeJunkScanController.h"
#include "SorvelApp/Home/HomeJunkScanView.h"
#include "SorvelApp/Home/Logic/QuitAndClean/HomeCleanupRun.h"
#include "SorvelApp/Home/Logic/QuitAndClean/HomeQuitController.h"
#include "SorvelApp/Shared/Logic/NotificationCenter.h"
#include "SorvelScanner/Cleanup/CleanupCoordinator.h"
#include "SorvelScanner/Cleanup/OperationLock.h"
#include "platform/UserDefaults.h"
#include "SorvelApp/Toolkit/QtMainThreadExecutor.h"

#include <functional>
#include <memory>
#include <string>

namespace sorvel::ui_bench {

// The services every screen shares: a scratch folder (removed at the end), defaults, the lock and the engine.
struct Engine {
    explicit Engine(std::string folder);
    ~Engine();

    std::string folder;
    UserDefaults defaults;
    SkippedFolders skippedFolders{defaults, QtMainThreadExecutor::shared()};
    OperationLock lock{[](std::string_view) {}};
    NotificationCenter notifications{QtMainThreadExecutor::shared()};
    std::unique_ptr<CleanupCoordinator> cleanup;
};

// `count` locations of a few categories, largest first, each a real folder path under `home`.
JunkScanResult generatedHomeResult(const std::string& home, int count, int coveragePlaces);
// `count` findings in projects of `perProject` findings each, under `home`.
DeveloperScanResult generatedDeveloperResult(const std::string& home, int count, int perProject);

struct HomeScreen {
    // The scan answers `result` when given; otherwise it is the system's scan of `home`.
    HomeScreen(Engine& engine, const std::string& home, std::optional<JunkScanResult> result);
    ~HomeScreen();

    std::unique_ptr<HomeJunkScanController> controller;
    std::unique_ptr<HomeQuitController> quit;
    std::unique_ptr<HomeCleanupRun> run;
    std::unique_ptr<HomeJunkScanView> view;
    QWidget* sheet = nullptr;
};

struct DeveloperScreen {
    DeveloperScreen(Engine& engine, const std::string& home, DeveloperScanResult result);
    ~DeveloperScreen();

    std::shared_ptr<DeveloperCleanerController> controller;
    std::unique_ptr<DeveloperStorageView> view;
};

}  // namespace sorvel::ui_bench
