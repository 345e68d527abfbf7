// The controller that quits apps for Home: it asks the apps owning found locations to quit and waits for them,
// either to scan again once they closed or before a cleanup, which then learns which apps still run. It tells the
// Home scan controller its status lines and starts the rescan there.
//
// Main thread only. Waits run on the scan's clock, checking every 250 ms and giving up after 80 checks; each
// holds the cleanup engine's one-operation lock for its whole run (so no scan or recheck starts meanwhile) and
// gives it back on every path.
#pragma once

#include "SorvelScanner/Cleanup/CleanupRunningApp.h"
#include "SorvelScanner/Cleanup/OperationLock.h"
#include "platform/Lifetime.h"
#include "platform/Published.h"
#include "platform/Subscription.h"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace sorvel {

class CleanupEngine;
class HomeJunkScanController;

class HomeQuitController {
public:
    static constexpr double quitCheckInterval = 0.25;  // seconds between checks for apps to quit
    static constexpr int quitCheckLimit = 80;

    struct Services {
        HomeJunkScanController& scan;
        CleanupEngine& cleanup;
        // Asks the app to quit the way a click on its close button would; the app may ask to save first. None: no
        // app is asked, and the wait ends when its limit is reached.
        std::function<void(const CleanupRunningApp& app)> requestQuit = {};
    };

    explicit HomeQuitController(Services services);
    ~HomeQuitController();
    HomeQuitController(const HomeQuitController&) = delete;
    HomeQuitController& operator=(const HomeQuitController&) = delete;

    // Published state
    Published<bool> preparingCleanup{false};
    Published<std::vector<std::string>> waitingForApps;
    Published<std::set<std::string>> openDuringQuit;
    Published<std::set<std::string>> skippedDuringQuit;
    // The line about quitting apps; set aside with the scan's result.
    Published<std::optional<std::string>> quitMessage;
    // The apps on screen no longer match the running ones: nothing may be cleaned or rechecked until a new scan.
    Published<bool> needsRescan{false};

    const std::set<std::string>& activeQuitIDs() const { return activeQuitIDs_; }
    bool quitCancellationRequested() const { return quitCancellationRequested_; }

    // Asks the apps to quit and scans again once all of them closed.
    void quitAppsAndRescan(const std::set<std::string>& identifiers);
    // Asks the apps to quit before a cleanup and answers which still run; none: the cleanup must not go on.
    // `done` runs on the main thread right after the lock is given back, in the same turn, so the cleanup
    // it starts takes the lock before anything else can.
    void prepareCleanup(const std::set<std::string>& identifiers,
                        std::function<void(std::optional<CleanupQuitResult>)> done);
    void skipWaiting(const std::set<std::string>& identifiers);
    // The running apps changed since the scan: says so with `text` until the result is set aside.
    void requireRescan(std::string text);
    void cancelQuit();

private:
    struct QuitWait;

    std::set<std::string> quittableIdentifiers(const std::set<std::string>& requested) const;
    std::vector<CleanupRunningApp> blockingApps(const QuitWait& wait) const;
    void startQuitWait(std::shared_ptr<QuitWait> wait);
    void checkQuitWait(std::shared_ptr<QuitWait> wait);
    CleanupQuitResult cancelledAnswer(const QuitWait& wait) const;
    void endQuitWait(QuitWait& wait, CleanupQuitResult answer);
    void endQuitAndRescan(QuitWait& wait, const CleanupQuitResult& answer);
    void endCleanupPreparation(QuitWait& wait, const CleanupQuitResult& answer);

    Services services_;
    std::set<std::string> activeQuitIDs_ = {};
    bool skipWaitRequested_ = false;
    bool quitCancellationRequested_ = false;
    std::shared_ptr<QuitWait> quitTask_ = {};
    std::shared_ptr<QuitWait> cleanupQuitTask_ = {};
    // Ended first in the destructor: continuations do nothing once the controller is gone.
    Lifetime lifetime_;
    Subscription resultsObservation_;
};

}  // namespace sorvel
