// The Home cleanup run: from the clean button, through the wait for apps to quit, to the engine's outcome.
#include "SorvelApp/Home/HomeCleanupRun.h"
#include "SorvelApp/Home/HomeCleanupStart.h"
#include "SorvelApp/Home/HomeJunkScanController.h"
#include "SorvelApp/Home/HomeJunkScanView.h"
#include "SorvelApp/Telemetry/SorvelTelemetry.h"
#include "SorvelScanner/Cleanup/CleanupCoordinator.h"
#include "SorvelScanner/Uninstall/AppLeftoversController.h"
#include "SorvelScanner/Uninstall/SystemJunkController.h"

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
    if (includeExtras) state_.pendingLeftovers = extraRequests();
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
    std::set<std::int32_t> chosen;
    for (const auto& app : prompt.apps) chosen.insert(app.id);
    state_.quitPhase = QuitCleanPhase::quitting(
        std::move(chosen), services_.uptime ? services_.uptime() : services_.controller.clock().uptime());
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
    state_.quitPhase = QuitCleanPhase::choose();
    refresh();
}

void HomeJunkScanView::performCleanup(const std::set<std::string>& stillRunning, const HomeQuitPrompt& prompt) {
    HomeCleanupRun run = HomeCleanupRun::plan(prompt, stillRunning, services_.controller.skippedDuringQuit.get(),
                                              state_.pendingLeftovers);
    state_.quitPhase = QuitCleanPhase::cleaning(run.copy);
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
    forgetCleanedExtras(extras);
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

HomeCleanupExtras HomeJunkScanView::cleanupExtras(const HomeFacts& current) const {
    HomeCleanupExtras extras;
    if (current.leftovers && services_.leftovers) {
        extras.leftoverCount = static_cast<std::int64_t>(current.leftovers->items.size());
        extras.leftoverBytes = current.leftovers->itemsBytes;
        extras.leftoversBusy = (current.leftovers->loading || current.leftovers->measuring) &&
                               !services_.leftovers->selected.get().empty();
    }
    if (current.macWide && services_.systemJunk) {
        extras.macWideCount = static_cast<std::int64_t>(current.macWide->cleanupItems.size());
        extras.macWideBytes = current.macWide->cleanupBytes;
        extras.macWideBlocked = current.macWide->busy &&
                                current.macWide->status.kind == SorvelAdminHelper::Status::Kind::on &&
                                !services_.systemJunk->selected.get().empty();
    }
    return extras;
}

std::vector<CleanupRequest> HomeJunkScanView::extraRequests() const {
    const HomeFacts current = facts();
    std::vector<CleanupRequest> requests;
    if (current.leftovers && services_.leftovers)
        requests = services_.leftovers->cleanupRequests(current.leftovers->items);
    if (current.macWide && services_.systemJunk) {
        for (auto& request : services_.systemJunk->cleanupRequests(current.macWide->cleanupItems))
            requests.push_back(std::move(request));
    }
    return requests;
}

void HomeJunkScanView::forgetCleanedExtras(const std::vector<CleanupRequest>& requests) {
    if (requests.empty()) return;
    const auto without = [&requests](std::set<std::string> selected) {
        for (const auto& request : requests) selected.erase(request.url.path);
        return selected;
    };
    if (services_.leftovers) services_.leftovers->selected.set(without(services_.leftovers->selected.get()));
    if (services_.systemJunk) services_.systemJunk->selected.set(without(services_.systemJunk->selected.get()));
}

}  // namespace sorvel
