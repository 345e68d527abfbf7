// The controller of a Home cleanup run: it starts a run from the user's selection, asks the plan's apps to quit
// through the quit controller, hands what may go to the cleanup engine and keeps the outcome until the
// user is done with it. The Home screen renders `state` and forwards the user's commands here.
//
// Main thread only. What the engine or the quit wait answers after the run is gone changes nothing.
#pragma once

#include "SorvelApp/Home/Logic/Common/HomeCleanupRunState.h"
#include "SorvelApp/Home/Logic/QuitAndClean/HomeCleanupStart.h"
#include "SorvelScanner/Cleanup/CleanupRequest.h"
#include "platform/BackgroundRunner.h"
#include "platform/Lifetime.h"
#include "platform/Published.h"

#include <functional>
#include <optional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace sorvel {

class AppLeftoversController;
class CleanupEngine;
class HomeJunkScanController;
class HomeQuitController;
class MainThreadExecutor;
class SystemJunkController;

class HomeCleanupRun {
public:
    struct Services {
        HomeJunkScanController& scan;
        HomeQuitController& quit;
        CleanupEngine& cleanup;
        // The leftovers of removed apps and the Mac-wide junk: what a run took of them leaves their selections.
        AppLeftoversController* leftovers = nullptr;
        SystemJunkController* systemJunk = nullptr;
        // Frees a finished run's plan off the main thread; without it, the plan is freed where it is let go.
        BackgroundRunner background = {};
    };

    explicit HomeCleanupRun(Services services);
    ~HomeCleanupRun();
    HomeCleanupRun(const HomeCleanupRun&) = delete;
    HomeCleanupRun& operator=(const HomeCleanupRun&) = delete;

    Published<HomeCleanupRunState> state;

    // Starts a run of `items` and `extras` (the selected leftovers and Mac-wide items) once the start is
    // allowed; answers what was decided. Apps changed since the plan on screen: nothing runs and the scan asks
    // for a fresh scan.
    HomeCleanupStart::Decision start(std::vector<JunkCandidate> items, bool includeExtras, const HomeFacts& facts,
                                     bool working, std::vector<CleanupRequest> extras);
    // The same for `chosen`, which point into the scan's result: they are not copied in the caller's turn.
    HomeCleanupStart::Decision start(const std::vector<const JunkCandidate*>& chosen, bool includeExtras,
                                     const HomeFacts& facts, bool working, std::vector<CleanupRequest> extras);
    // The quit-and-clean card's "Cancel": a running quit wait ends with no result, which ends the run; a plan
    // not yet waiting is dropped.
    void cancel();
    // Asks the engine to stop the cleaning under way.
    void stopCleaning();
    // A new scan starts: the last outcome is no longer shown.
    void dropOutcome();
    // The user is done with the outcome: it and the apps left alone go, and an emptied result with them.
    void clearOutcome();

private:
    HomeCleanupStart::Decision begin(const HomeCleanupStart& start, bool includeExtras,
                                     std::vector<CleanupRequest> extras);
    void run(std::shared_ptr<const HomeQuitPrompt> prompt);
    std::shared_ptr<const HomeQuitPrompt> freedInBackground(std::shared_ptr<const HomeQuitPrompt> prompt) const;
    void perform(const std::set<std::string>& stillRunning, std::shared_ptr<const HomeQuitPrompt> prompt);
    // Hands copies of `locations`, which point into `prompt`, to the engine.
    void clean(std::shared_ptr<const HomeQuitPrompt> prompt, std::vector<const JunkCandidate*> locations,
               std::vector<CleanupRequest> extras, std::vector<HomeLeftAloneApp> leftAlone);
    void finish(CleanupOutcome outcome, const std::vector<HomeLeftAloneApp>& leftAlone,
                const std::vector<CleanupRequest>& extras);
    void endWithoutCleaning();
    void forgetCleanedExtras(const std::vector<CleanupRequest>& requests);
    void change(const std::function<void(HomeCleanupRunState&)>& edit);

    Services services_;
    std::vector<CleanupRequest> pendingExtras_ = {};  // the leftover and Mac-wide requests of the run
    // Continuations hold this weakly: they do nothing once the run is gone.
    Lifetime lifetime_;
};

}  // namespace sorvel
