// Everything the Home presenter reads, as plain values: the Home scan controller's state, the cleanup engine's,
// the host's and the screen's own. The screen takes a fresh copy whenever one of them changes.
#pragma once

#include "SorvelApp/Home/HomeJunkScanController.h"
#include "SorvelApp/Home/HomeLeftoverFacts.h"
#include "SorvelApp/Home/HomeScreenState.h"
#include "SorvelApp/Home/HomeToolSummary.h"
#include "SorvelScanner/Cleanup/CleanupProgress.h"
#include "model/FullDiskAccessStatus.h"

#include <cstdint>
#include <optional>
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
    // The Home scan controller
    FileURL home = {};
    std::optional<JunkScanResult> result = {};
    std::optional<JunkScanPreview> preview = {};
    bool scanning = false;
    bool cancellationRequested = false;
    bool preparingCleanup = false;
    bool needsRescan = false;
    bool checkingLeftovers = false;
    HomeJunkScanController::TerminalState terminal = {};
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

    HomeScreenState screen = {};

    // The controller's and the engine's state now.
    static HomeFacts of(const HomeJunkScanController& controller, const CleanupCoordinator& cleanup);
};

}  // namespace sorvel
