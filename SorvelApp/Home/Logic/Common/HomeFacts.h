// Everything the Home presenter reads, as plain values: the Home scan controller's state, the cleanup engine's,
// the cleanup run's, the host's and the screen's own. The screen takes fresh facts whenever one of them changes
// (HomeScreenController::facts), reading the scan result in place.
#pragma once

#include "SorvelApp/Home/Logic/Common/HomeCleanupRunState.h"
#include "SorvelApp/Home/Logic/Common/HomeScanEnd.h"
#include "SorvelApp/Home/Logic/Common/HomeFactRef.h"
#include "SorvelApp/Home/Logic/Common/HomeResultFigures.h"
#include "SorvelApp/Home/Logic/Common/HomeScanResultRef.h"
#include "SorvelApp/Home/Logic/Common/ScanTimeEstimate.h"
#include "SorvelScanner/Junk/ConfiguredStorageLocation.h"
#include "SorvelScanner/Junk/JunkScanMode.h"
#include "SorvelScanner/Junk/JunkScanPreview.h"
#include "SorvelScanner/Junk/JunkScanResult.h"
#include "SorvelScanner/Junk/ScanStageProgress.h"
#include "platform/FileURL.h"
#include "SorvelApp/Home/Logic/Common/HomeLeftoverFacts.h"
#include "SorvelApp/Home/Logic/Common/HomeScreenState.h"
#include "SorvelApp/Home/Logic/Common/HomeToolSummary.h"
#include "SorvelScanner/Cleanup/CleanupProgress.h"
#include "model/FullDiskAccessStatus.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace sorvel {

// What the leftovers and Mac-wide controllers add to a Home cleanup; none until they are connected.
struct HomeCleanupExtras {
    std::int64_t leftoverCount = 0;  // selected, ready leftovers
    std::int64_t leftoverBytes = 0;  // their measured sizes (unmeasured count 0)
    bool leftoversBusy = false;  // loading or measuring with a selection
    std::int64_t macWideCount = 0;
    std::int64_t macWideBytes = 0;
    bool macWideBlocked = false;  // refreshing with a selection while the helper is on

    bool operator==(const HomeCleanupExtras&) const = default;
};

struct HomeFacts {
    // The Home scan controller, and the apps it waits for (HomeQuitController)
    FileURL home = {};
    HomeScanResultRef result = {};
    // The result's figures when the screen has them already; the presenter works them out otherwise.
    std::shared_ptr<const HomeResultFigures> figures = {};
    // The selection's flags over the result's locations (HomeResultFigures::flags) when the screen has them, and the
    // selection they were made for: facts that changed their own copy of the selection work them out again.
    std::shared_ptr<const std::vector<char>> selectedFlags = {};
    const std::set<std::string>* selectedFlagsFor = nullptr;
    std::optional<JunkScanPreview> preview = {};
    bool scanning = false;
    bool cancellationRequested = false;
    bool preparingCleanup = false;
    bool needsRescan = false;
    bool checkingLeftovers = false;
    HomeScanEnd terminal = {};
    std::optional<std::string> message = {};
    std::optional<std::string> quitMessage = {};
    std::optional<std::string> recheckingID = {};
    std::vector<std::string> waitingForApps = {};
    std::string progress = {};  // the controller's one-line status
    ScanStageProgress stageProgress;
    ScanTimeEstimate timeEstimate = {};
    double scanStartedAt = 0;
    JunkScanMode scanMode = JunkScanMode::quick;
    std::vector<FileURL> additionalRoots = {};
    std::vector<ConfiguredStorageLocation> configuredLocations = {};

    // The cleanup engine
    bool cleanupBusy = false;
    std::optional<CleanupProgress> cleanupProgress = {};
    std::string cleanupStatus = {};
    std::string cleanupFileActivity = {};
    bool canCancelCleanup = false;
    std::int64_t historyMoved = 0;
    std::int64_t historyFreed = 0;

    // The host
    bool isActive = true;
    bool reduceMotion = false;
    bool sceneActive = true;
    std::optional<HomeToolSummary> largeFiles = {};
    std::optional<HomeToolSummary> duplicates = {};
    FullDiskAccessStatus fullDiskAccess = FullDiskAccessStatus::unknown;
    bool showsLeftovers = false;  // the screen reports leftovers of removed apps
    std::optional<JunkCategory> scanningCategory = {};
    // Leftovers of removed apps and Mac-wide items chosen for the next cleanup, as their controllers tell.
    HomeCleanupExtras extras = {};
    // The leftovers of removed apps and the Mac-wide junk, where the screen follows them.
    std::optional<HomeLeftoverFacts> leftovers = {};
    std::optional<HomeMacWideFacts> macWide = {};

    HomeFactRef<HomeScreenState> screen = {};  // the screen's own, read in place
    // The cleanup run's, read in place: its quit prompt holds every location of the run, and a run reports its
    // progress once per location.
    HomeFactRef<HomeCleanupRunState> run = {};
};

}  // namespace sorvel
