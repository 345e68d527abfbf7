/*
 * Copies the state of the scan controller and the cleanup coordinator into one plain value, so a
 * reader works from a snapshot that later changes in either don't alter.
 */
#include "SorvelApp/Home/HomeFacts.h"

#include "SorvelScanner/Cleanup/CleanupCoordinator.h"
#include "model/CleanupHistory.h"

namespace sorvel {

// Fills the controller's and the engine's fields, and scanningCategory with them. The remaining
// host fields, such as isActive, fullDiskAccess, extras and leftovers, and the screen state keep
// their defaults until the caller sets them. A field added to either source needs its own line
// here, or it stays at its default too.
HomeFacts HomeFacts::of(const HomeJunkScanController& controller, const CleanupCoordinator& cleanup) {
    HomeFacts facts;
    facts.home = controller.home();
    facts.result = controller.result.get();
    facts.preview = controller.preview.get();
    facts.scanning = controller.scanning.get();
    facts.cancellationRequested = controller.cancellationRequested.get();
    facts.preparingCleanup = controller.preparingCleanup.get();
    facts.needsRescan = controller.needsRescan.get();
    facts.checkingLeftovers = controller.checkingLeftovers.get();
    facts.terminal = controller.terminal.get();
    facts.message = controller.message.get();
    facts.quitMessage = controller.quitMessage.get();
    facts.recheckingID = controller.recheckingID.get();
    facts.waitingForApps = controller.waitingForApps.get();
    facts.progress = controller.progress.get();
    facts.stageProgress = controller.stageProgress.get();
    facts.timeEstimate = controller.timeEstimate.get();
    facts.scanStartedAt = controller.scanStartedAt();
    facts.scanMode = controller.scanMode.get();
    facts.additionalRoots = controller.additionalRoots.get();
    facts.configuredLocations = controller.configuredLocations.get();
    facts.cleanupBusy = cleanup.busy.get();
    facts.cleanupProgress = cleanup.progress.get();
    facts.cleanupStatus = cleanup.statusText();
    facts.cleanupFileActivity = cleanup.fileActivity.get();
    facts.scanningCategory = controller.scanningCategory.get();
    facts.canCancelCleanup = cleanup.canCancel();
    // Both figures come from one totals() call, so they describe the same history.
    const auto totals = CleanupHistory::totals(cleanup.history.get());
    facts.historyMoved = totals.moved;
    facts.historyFreed = totals.freed;
    return facts;
}

}  // namespace sorvel
