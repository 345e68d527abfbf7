/*
 * Takes a Home cleanup from the decision to start it through to its outcome, publishing each stage
 * in one state. Both start() overloads decide first; begin() then stores the plan and the extras,
 * and run() goes straight to perform() when no app has to quit, or waits for the quit controller's
 * answer. perform() turns that answer into a plan, clean() hands it to the engine and finish()
 * publishes the result. The extras wait in pendingExtras_ between begin() and perform(), so a run
 * that ends early has to empty it, as endWithoutCleaning() does.
 */
#include "SorvelApp/Home/Logic/QuitAndClean/HomeCleanupRun.h"

#include "SorvelApp/Home/Logic/QuitAndClean/HomeCleanupPlan.h"
#include "SorvelApp/Home/Logic/Scan/HomeJunkScanController.h"
#include "SorvelApp/Home/Logic/QuitAndClean/HomeQuitController.h"
#include "SorvelScanner/Cleanup/CleanupEngine.h"
#include "SorvelApp/Controllers/AppLeftoversController.h"
#include "SorvelApp/Controllers/SystemJunkController.h"

namespace sorvel {

HomeCleanupRun::HomeCleanupRun(Services services) : services_(std::move(services)) {}

HomeCleanupRun::~HomeCleanupRun() = default;

void HomeCleanupRun::change(const std::function<void(HomeCleanupRunState&)>& edit) {
    // In place: the state's quit prompt holds every location of the run.
    state.modify(edit);
}

// The plan holds every location of the run: whichever of its holders lets go of it last, the run or the sheet
// showing it, it is freed on the background runner rather than in the window's turn.
std::shared_ptr<const HomeQuitPrompt>
HomeCleanupRun::freedInBackground(std::shared_ptr<const HomeQuitPrompt> prompt) const {
    if (!prompt || !services_.background) return prompt;
    // The raw pointer is read before the lambda moves `prompt` away. The returned pointer has a
    // count of its own: its deleter holds the original pointer and, when the last holder lets go,
    // passes that to a background job, which drops it there.
    const HomeQuitPrompt* plan = prompt.get();
    return std::shared_ptr<const HomeQuitPrompt>(
        plan, [held = std::move(prompt), background = services_.background](const HomeQuitPrompt*) mutable {
            background([held = std::move(held)]() mutable { held.reset(); });
        });
}

HomeCleanupStart::Decision HomeCleanupRun::start(std::vector<JunkCandidate> items, bool includeExtras,
                                                 const HomeFacts& facts, bool working,
                                                 std::vector<CleanupRequest> extras) {
    // Extras left from an earlier run must not reach this one, also when the start is refused or
    // goes without extras.
    pendingExtras_.clear();
    return begin(
        HomeCleanupStart::decide(std::move(items), includeExtras, facts, working, services_.scan.runningApps()),
        includeExtras, std::move(extras));
}

HomeCleanupStart::Decision HomeCleanupRun::start(const std::vector<const JunkCandidate*>& chosen, bool includeExtras,
                                                 const HomeFacts& facts, bool working,
                                                 std::vector<CleanupRequest> extras) {
    pendingExtras_.clear();
    const auto lend = [this](std::vector<const JunkCandidate*> ready) { return services_.scan.lend(std::move(ready)); };
    // Decided before `extras` moves on: the lent bytes leave out what goes with them.
    const HomeCleanupStart start =
        HomeCleanupStart::decide(chosen, includeExtras, facts, working, services_.scan.runningApps(), lend, extras);
    return begin(start, includeExtras, std::move(extras));
}

HomeCleanupStart::Decision HomeCleanupRun::begin(const HomeCleanupStart& start, bool includeExtras,
                                                 std::vector<CleanupRequest> extras) {
    if (start.decision == HomeCleanupStart::Decision::refused) return start.decision;
    if (start.decision == HomeCleanupStart::Decision::appsChanged) {
        services_.quit.requireRescan(std::string(HomeCleanupStart::appsChangedMessage));
        return start.decision;
    }
    // Stored before run(), which reaches perform() within the same call when the plan has no apps
    // to quit.
    if (includeExtras) pendingExtras_ = std::move(extras);
    std::shared_ptr<const HomeQuitPrompt> prompt = freedInBackground(start.prompt);
    // The state gets the wrapped pointer, not start.prompt, so that letting go of it through the
    // state also takes the background route.
    change([&](HomeCleanupRunState& run) { run.quitPrompt = prompt; });
    run(std::move(prompt));
    return start.decision;
}

void HomeCleanupRun::run(std::shared_ptr<const HomeQuitPrompt> prompt) {
    if (prompt->apps.empty()) {
        perform({}, std::move(prompt));
        return;
    }
    std::set<std::int32_t> chosen;
    for (const auto& app : prompt->apps) chosen.insert(app.id);
    // The phase is set before prepareCleanup(), which can answer within the call. Set afterwards,
    // `quitting` would overwrite the `choose` phase that endWithoutCleaning() had just put back.
    change([&](HomeCleanupRunState& run) {
        run.quitPhase = QuitCleanPhase::quitting(std::move(chosen), services_.scan.clock().uptime());
    });
    const std::set<std::string> asked = HomeCleanupPlan::quitIdentifiers(*prompt);
    services_.quit.prepareCleanup(asked,
                                  lifetime_.guard([this, prompt, asked](std::optional<CleanupQuitResult> result) {
                                      if (!result) {
                                          endWithoutCleaning();
                                          return;
                                      }
                                      perform(HomeCleanupPlan::stillRunning(*result, asked), prompt);
                                  }));
}

void HomeCleanupRun::endWithoutCleaning() {
    pendingExtras_.clear();
    change([](HomeCleanupRunState& run) {
        run.quitPrompt.reset();
        run.quitPhase = QuitCleanPhase::choose();
    });
}

void HomeCleanupRun::cancel() {
    // A running quit wait answers its run with no result, which ends the run.
    if (services_.quit.preparingCleanup.get()) {
        services_.quit.cancelQuit();
    } else {
        endWithoutCleaning();
    }
}

void HomeCleanupRun::perform(const std::set<std::string>& stillRunning, std::shared_ptr<const HomeQuitPrompt> prompt) {
    // The plan is made while pendingExtras_ still holds the requests, because their bytes are part
    // of its amount.
    HomeCleanupPlan plan =
        HomeCleanupPlan::plan(*prompt, stillRunning, services_.quit.skippedDuringQuit.get(), pendingExtras_);
    std::vector<CleanupRequest> extras = std::move(pendingExtras_);
    pendingExtras_.clear();
    // With no location left, nothing lent and no extras, the engine is not called. The run still
    // passes through the cleaning phase and ends with an empty outcome, so that the apps left
    // alone are published like those of any other run.
    if (plan.locations.empty() && !prompt->lentReady && extras.empty()) {
        change([&](HomeCleanupRunState& run) { run.quitPhase = QuitCleanPhase::cleaning(plan.copy); });
        finish(CleanupOutcome{}, plan.leftAlone, extras);
        return;
    }
    change([&](HomeCleanupRunState& run) {
        run.quitPhase = QuitCleanPhase::cleaning(plan.copy);
        run.cleaning = true;
        run.cleanupOutcome.reset();
    });
    clean(std::move(prompt), std::move(plan.locations), std::move(extras), std::move(plan.leftAlone));
}

void HomeCleanupRun::clean(std::shared_ptr<const HomeQuitPrompt> prompt, std::vector<const JunkCandidate*> locations,
                           std::vector<CleanupRequest> extras, std::vector<HomeLeftAloneApp> leftAlone) {
    // Tens of thousands of locations take the window longer than a frame to copy: the engine's worker copies them,
    // the lent ones first, then the rest from the plan, which it keeps alive until then.
    auto copy = [prompt = std::move(prompt), locations = std::move(locations)] {
        std::vector<JunkCandidate> copies =
            prompt->lentReady ? prompt->lentReady->take() : std::vector<JunkCandidate>{};
        copies.reserve(copies.size() + locations.size());
        for (const JunkCandidate* location : locations) copies.push_back(*location);
        return copies;
    };
    // The extras are copied into the callback as well as given to the engine, because finish()
    // needs the same requests to take them out of the selections.
    services_.cleanup.cleanJunk(
        std::move(copy), true, extras,
        lifetime_.guard([this, leftAlone = std::move(leftAlone), extras](CleanupOutcome outcome) {
            finish(std::move(outcome), leftAlone, extras);
        }));
}

void HomeCleanupRun::finish(CleanupOutcome outcome, const std::vector<HomeLeftAloneApp>& leftAlone,
                            const std::vector<CleanupRequest>& extras) {
    // The scan's result followed the engine's announcement already, so the outcome shows over an up-to-date result.
    forgetCleanedExtras(extras);
    // One edit publishes the outcome and drops the plan, so no reader of the state finds a
    // finished run with its plan still in place.
    change([&](HomeCleanupRunState& run) {
        run.cleaning = false;
        run.cleanupOutcome = std::make_shared<const CleanupOutcome>(std::move(outcome));
        run.cleanedApps.clear();
        run.leftAlone = leftAlone;
        run.quitPrompt.reset();
    });
}

void HomeCleanupRun::forgetCleanedExtras(const std::vector<CleanupRequest>& requests) {
    if (requests.empty()) return;
    // Edits a copy of a selection, which then goes back whole through select(). Erasing a path
    // that is not selected does nothing, so the mixed list of leftover and Mac-wide requests can
    // be applied to both selections.
    const auto without = [&requests](std::set<std::string> selected) {
        for (const auto& request : requests) selected.erase(request.url.path);
        return selected;
    };
    if (auto* leftovers = services_.leftovers) leftovers->select(without(leftovers->selected.get()));
    if (auto* junk = services_.systemJunk) junk->select(without(junk->selected.get()));
}

void HomeCleanupRun::stopCleaning() { services_.cleanup.cancel(); }

void HomeCleanupRun::dropOutcome() {
    // Without an outcome the state is not edited at all. Unlike clearOutcome(), this keeps the
    // apps left alone and does not touch the scan's result.
    if (!state->cleanupOutcome) return;
    change([](HomeCleanupRunState& run) { run.cleanupOutcome.reset(); });
}

void HomeCleanupRun::clearOutcome() {
    change([](HomeCleanupRunState& run) {
        run.cleanupOutcome.reset();
        run.leftAlone.clear();
        run.cleanedApps.clear();
    });
    services_.scan.clearResultIfEmpty();
}

}  // namespace sorvel
