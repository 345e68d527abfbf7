// The Home screen's side of a cleanup: what it hands the cleanup run, and what it keeps of the run's end.
#include "SorvelApp/Home/QuitAndClean/HomeCleanupRun.h"
#include "SorvelApp/Home/QuitAndClean/HomeCleanupStart.h"
#include "SorvelApp/Home/Scan/HomeJunkScanController.h"
#include "SorvelApp/Home/HomeJunkScanView.h"
#include "SorvelApp/Telemetry/Logic/SorvelTelemetry.h"
#include "SorvelApp/Controllers/AppLeftoversController.h"
#include "SorvelApp/Controllers/SystemJunkController.h"

namespace sorvel {

// Hands the chosen items to the cleanup run and folds the run's progress back into the screen's
// state. A start changes the screen only if the run doesn't refuse it; `runChanged` then follows
// the run and empties the selection once for each new outcome, told apart by its ID.
// `cleanupExtras` counts the leftovers and Mac-wide junk, and `extraRequests` turns the same item
// lists into requests.
void HomeJunkScanView::startCleanup(const std::vector<JunkCandidate>& items, bool includeExtras) {
    const HomeFacts current = facts();
    const auto decision = services_.run.start(items, includeExtras, current, HomePresenter(current).isWorking(),
                                              includeExtras ? extraRequests() : std::vector<CleanupRequest>{});
    if (decision == HomeCleanupStart::Decision::refused) return;
    // Three items with two leftovers and one Mac-wide item are reported as 6, or as 3 when the
    // extras are left out.
    const std::int64_t extrasCount =
        includeExtras ? current.extras.leftoverCount + current.extras.macWideCount : std::int64_t{0};
    services_.telemetry.trackFeatureAction(
        SorvelFeature::overview, TelemetryAction::cleanSelection,
        {{"selected_count", SorvelTelemetryProperty::number(static_cast<std::int64_t>(items.size()) + extrasCount)}});
    state_.category.reset();
    // A decision that is neither a refusal nor an immediate start keeps the review list open;
    // `runChanged` closes it once cleaning begins.
    if (decision == HomeCleanupStart::Decision::start) state_.choosingFiles = false;
    refresh();
}

void HomeJunkScanView::runChanged(const HomeCleanupRunState& run) {
    if (run.cleaning) state_.choosingFiles = false;
    const std::optional<Uuid> outcome = run.cleanupOutcome ? std::optional(run.cleanupOutcome->id) : std::nullopt;
    // The run can publish the same outcome many times. Comparing IDs keeps a repeat from wiping
    // what the user has ticked since the cleanup ended.
    if (outcome && outcome != seenOutcome_) {
        state_.choosingFiles = false;
        state_.selectedCleanup.clear();
    }
    seenOutcome_ = outcome;
}

void HomeJunkScanView::clearCleanupResult() {
    if (HomePresenter(facts()).isWorking()) return;
    services_.run.clearOutcome();
}

HomeCleanupExtras HomeJunkScanView::cleanupExtras(const HomeFacts& current) const {
    HomeCleanupExtras extras;
    if (current.leftovers && services_.leftovers) {
        extras.leftoverCount = static_cast<std::int64_t>(current.leftovers->items.size());
        extras.leftoverBytes = current.leftovers->itemsBytes;
        // Loading or measuring counts as busy only when something is selected; with no leftover
        // chosen, the extras have nothing to wait for.
        extras.leftoversBusy = (current.leftovers->loading || current.leftovers->measuring) &&
                               !services_.leftovers->selected.get().empty();
    }
    if (current.macWide && services_.systemJunk) {
        extras.macWideCount = static_cast<std::int64_t>(current.macWide->cleanupItems.size());
        extras.macWideBytes = current.macWide->cleanupBytes;
        // All three must hold: a busy controller doesn't block while the helper is off or nothing
        // is selected.
        extras.macWideBlocked = current.macWide->busy &&
                                current.macWide->status.kind == SorvelAdminHelper::Status::Kind::on &&
                                !services_.systemJunk->selected.get().empty();
    }
    return extras;
}

std::vector<CleanupRequest> HomeJunkScanView::extraRequests() const {
    const HomeFacts current = facts();
    std::vector<CleanupRequest> requests;
    // Leftovers come first and Mac-wide requests are appended after them. Either part is skipped
    // when its facts or its controller is absent, so the list may be empty.
    if (current.leftovers && services_.leftovers)
        requests = services_.leftovers->cleanupRequests(current.leftovers->items);
    if (current.macWide && services_.systemJunk) {
        for (auto& request : services_.systemJunk->cleanupRequests(current.macWide->cleanupItems))
            requests.push_back(std::move(request));
    }
    return requests;
}

}  // namespace sorvel
