// The Home cleanup run: from the clean button, through the wait for apps to quit, to the engine's outcome.
#include "SorvelApp/Home/HomeCleanupRun.h"
#include "SorvelApp/Home/HomeCleanupStart.h"
#include "SorvelApp/Home/HomeJunkScanController.h"
#include "SorvelApp/Home/HomeJunkScanView.h"
#include "SorvelApp/Telemetry/SorvelTelemetry.h"
#include "SorvelScanner/Cleanup/CleanupCoordinator.h"

namespace sorvel {

void HomeJunkScanView::startCleanup(const std::vector<JunkCandidate>& items, bool includeExtras) {
    state_.pendingLeftovers.clear();
    const HomeFacts current = facts();
    const HomeCleanupStart start = HomeCleanupStart::decide(
        items, includeExtras, current, HomePresenter(current).isWorking(), services_.controller.runningApps());
    if (start.decision == HomeCleanupStart::Decision::refused) return;
    const std::int64_t extrasCount =
        includeExtras ? current.extras.leftoverCount + current.extras.macWideCount : std::int64_t{0};
    services_.telemetry.trackFeatureAction(
        SorvelFeature::overview, TelemetryAction::cleanSelection,
        {{"selected_count", SorvelTelemetryProperty::number(static_cast<std::int64_t>(items.size()) + extrasCount)}});
    state_.category.reset();
    if (includeExtras && services_.extraRequests) state_.pendingLeftovers = services_.extraRequests();
    if (start.decision == HomeCleanupStart::Decision::appsChanged) {
        state_.pendingLeftovers.clear();
        services_.controller.quitMessage = std::string(HomeCleanupStart::appsChangedMessage);
        services_.controller.needsRescan = true;
        refresh();
        return;
    }
    state_.quitPrompt = start.prompt;
    runCleanup(*start.prompt);
}

void HomeJunkScanView::runCleanup(const HomeQuitPrompt& prompt) {
    state_.choosingFiles = false;
    if (prompt.apps.empty()) {
        performCleanup({}, prompt);
        return;
    }
    HomeQuitPhase quitting{.kind = HomeQuitPhase::Kind::quitting};
    for (const auto& app : prompt.apps) quitting.chosen.insert(app.id);
    quitting.startedAt = services_.uptime ? services_.uptime() : services_.controller.clock().uptime();
    state_.quitPhase = std::move(quitting);
    const std::set<std::string> asked = HomeCleanupRun::quitIdentifiers(prompt);
    services_.controller.prepareCleanup(asked, [this, guard = QPointer<HomeJunkScanView>(this), prompt,
                                                asked](std::optional<CleanupQuitResult> result) {
        if (!guard) return;
        if (!result) {
            cancelCleanupRun();
            return;
        }
        performCleanup(HomeCleanupRun::stillRunning(*result, asked), prompt);
    });
    refresh();
}

void HomeJunkScanView::cancelCleanupRun() {
    state_.pendingLeftovers.clear();
    state_.retriedApps.clear();
    state_.quitPrompt.reset();
    state_.quitPhase = HomeQuitPhase{};
    refresh();
}

void HomeJunkScanView::performCleanup(const std::set<std::string>& stillRunning, const HomeQuitPrompt& prompt) {
    HomeCleanupRun run = HomeCleanupRun::plan(prompt, stillRunning, services_.controller.skippedDuringQuit.get(),
                                              state_.pendingLeftovers);
    state_.quitPhase = HomeQuitPhase{.kind = HomeQuitPhase::Kind::cleaning, .copy = run.copy};
    std::vector<CleanupRequest> extras = std::move(state_.pendingLeftovers);
    state_.pendingLeftovers.clear();
    state_.choosingFiles = false;
    if (run.locations.empty() && extras.empty()) {
        finishCleanup(CleanupOutcome{}, run.leftAlone, extras);
        return;
    }
    state_.cleaning = true;
    state_.cleanupOutcome.reset();
    services_.cleanup.cleanJunk(run.locations, true, extras,
                                [this, guard = QPointer<HomeJunkScanView>(this), leftAlone = run.leftAlone,
                                 extras](const CleanupOutcome& outcome) {
                                    if (guard) finishCleanup(outcome, leftAlone, extras);
                                });
    refresh();
}

void HomeJunkScanView::finishCleanup(const CleanupOutcome& outcome, const std::vector<HomeLeftAloneApp>& leftAlone,
                                     const std::vector<CleanupRequest>& extras) {
    state_.cleaning = false;
    state_.cleanupOutcome = outcome;
    state_.cleanedApps.clear();
    state_.retriedApps.clear();
    state_.leftAlone = leftAlone;
    state_.quitPrompt.reset();
    state_.selectedCleanup.clear();
    if (!extras.empty() && services_.extrasCleaned) services_.extrasCleaned(extras);
    services_.controller.applyCleanupOutcome(outcome);
    refresh();
}

void HomeJunkScanView::clearCleanupResult() {
    if (HomePresenter(facts()).isWorking()) return;
    state_.cleanupOutcome.reset();
    state_.leftAlone.clear();
    state_.cleanedApps.clear();
    services_.controller.clearResultIfEmpty();
    refresh();
}

}  // namespace sorvel
