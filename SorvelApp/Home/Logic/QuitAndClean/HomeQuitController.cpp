/*
 * Asks apps to quit and polls until they are gone, either to scan again or to let a cleanup go on.
 * quitAppsAndRescan() and prepareCleanup() each take the engine's external-operation token, set up
 * a QuitWait and pass it to startQuitWait(), which sends the requests and begins the checks. Every
 * ending goes through endQuitWait(), which runs once per wait and gives the token back.
 * preparingCleanup keeps a second wait from starting, while skipWaiting() and cancelQuit() can end
 * the current one between checks.
 */
#include "SorvelApp/Home/Logic/QuitAndClean/HomeQuitController.h"

#include "SorvelApp/Home/Logic/Scan/HomeJunkScanController.h"
#include "SorvelScanner/Cleanup/CleanupEngine.h"

#include <algorithm>

namespace sorvel {

namespace {

std::vector<std::string> sortedNames(const std::vector<CleanupRunningApp>& apps) {
    std::vector<std::string> names;
    for (const auto& app : apps) names.push_back(app.name);
    std::sort(names.begin(), names.end());
    // unique() removes only neighbouring duplicates, so the sort has to come first. Two processes
    // with the same name are then listed once.
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const auto& name : names) text += (text.empty() ? "" : ", ") + name;
    return text;
}

std::set<std::string> united(std::set<std::string> a, const std::set<std::string>& b) {
    a.insert(b.begin(), b.end());
    return a;
}

}  // namespace

// One wait for apps to quit, before a rescan or before a cleanup.
struct HomeQuitController::QuitWait {
    // The quittable identifiers the wait is about, fixed when it starts.
    std::set<std::string> identifiers = {};
    bool forCleanup = false;
    // Held from the start of the wait to its end, or until the controller is destroyed.
    std::optional<OperationLock::Token> token = {};
    // Checks after the first one.
    int checks = 0;
    // Set by a cancel and also by a skip that covers all open apps; skipWaitRequested_ tells the
    // two apart.
    bool cancelled = false;
    bool ended = false;
    // Process ids already asked, so that a process listed twice gets one quit request.
    std::set<std::int32_t> asked = {};
    // The last blocking apps found.
    std::vector<CleanupRunningApp> blocking = {};
    // Set for a cleanup only; a rescan wait has no one to answer.
    std::function<void(std::optional<CleanupQuitResult>)> done;
};

HomeQuitController::HomeQuitController(Services services) : services_(std::move(services)) {
    // Once the scan sets its results aside, the demand for a rescan and its message no longer
    // apply.
    resultsObservation_ = services_.scan.resultsSetAside.observeChanges([this](std::uint64_t) {
        needsRescan = false;
        quitMessage = std::nullopt;
    });
}

void HomeQuitController::requireRescan(std::string text) {
    quitMessage = std::move(text);
    needsRescan = true;
}

HomeQuitController::~HomeQuitController() {
    lifetime_.end();
    // A wait that ended has already left its member and given its token back, so what is found
    // here still holds one. The callback of an open cleanup wait is not called.
    for (const auto& wait : {quitTask_, cleanupQuitTask_}) {
        if (wait && wait->token) services_.cleanup.endExternalOperation(*wait->token);
    }
}

std::set<std::string> HomeQuitController::quittableIdentifiers(const std::set<std::string>& requested) const {
    std::set<std::string> owned;
    if (const auto& result = services_.scan.result.get()) {
        for (const auto& candidate : result->candidates) {
            owned.insert(candidate.runningOwnerBundleIDs.begin(), candidate.runningOwnerBundleIDs.end());
            owned.insert(candidate.appsToQuit.begin(), candidate.appsToQuit.end());
        }
    }
    std::set<std::string> quittable;
    // Both inputs must be sorted, which std::set ensures. Asked for {a, b} when the scan's
    // candidates name only b and c, the answer is {b}: an app that no candidate names is not asked
    // to quit.
    std::set_intersection(owned.begin(), owned.end(), requested.begin(), requested.end(),
                          std::inserter(quittable, quittable.end()));
    return quittable;
}

std::vector<CleanupRunningApp> HomeQuitController::blockingApps(const QuitWait& wait) const {
    const CleanupRunningApp::Provider provider = [this] { return services_.scan.runningApps(); };
    if (!wait.forCleanup) return CleanupRunningApp::blocking(provider, wait.identifiers, {});
    // Skipped apps stop counting from the check after the skip.
    const CleanupRunningApp::SetAside skipped = [this] { return skippedDuringQuit.get(); };
    return CleanupRunningApp::blocking(provider, wait.identifiers, skipped, {});
}

void HomeQuitController::quitAppsAndRescan(const std::set<std::string>& identifiers) {
    const HomeJunkScanController& scan = services_.scan;
    // Every refusal comes before the first published change, so a call that cannot go ahead leaves
    // the state as it was.
    if (scan.scanning.get() || preparingCleanup.get() || needsRescan.get() || !scan.result->has_value()) return;
    const std::set<std::string> quittable = quittableIdentifiers(identifiers);
    if (quittable.empty()) return;
    const auto token = services_.cleanup.beginExternalOperation();
    if (!token) return;
    preparingCleanup = true;
    waitingForApps = std::vector<std::string>{};
    quitMessage = std::string("Asking applications to quit. Save any work if prompted…");
    auto wait = std::make_shared<QuitWait>();
    wait->identifiers = quittable;
    wait->token = token;
    // The member is set before the wait starts, because startQuitWait() may end it at once. Set
    // afterwards, it would keep an ended wait whose token the destructor would give back a second
    // time.
    quitTask_ = wait;
    startQuitWait(wait);
}

void HomeQuitController::prepareCleanup(const std::set<std::string>& identifiers,
                                        std::function<void(std::optional<CleanupQuitResult>)> done) {
    const HomeJunkScanController& scan = services_.scan;
    // Each refusal answers `done` with no result within this call, so the caller must be ready for
    // the answer before prepareCleanup() returns.
    if (scan.scanning.get() || preparingCleanup.get() || !scan.result->has_value()) return done(std::nullopt);
    const std::set<std::string> quittable = quittableIdentifiers(identifiers);
    if (quittable.empty()) return done(std::nullopt);
    const auto token = services_.cleanup.beginExternalOperation();
    if (!token) return done(std::nullopt);
    preparingCleanup = true;
    waitingForApps = std::vector<std::string>{};
    // Both start with all quittable identifiers. openDuringQuit shrinks as checks find apps gone,
    // while activeQuitIDs_ stays the fixed list that skips are checked against.
    openDuringQuit = quittable;
    activeQuitIDs_ = quittable;
    skippedDuringQuit = std::set<std::string>{};
    skipWaitRequested_ = false;
    quitCancellationRequested_ = false;
    quitMessage = std::nullopt;
    auto wait = std::make_shared<QuitWait>();
    wait->identifiers = quittable;
    wait->forCleanup = true;
    wait->token = token;
    wait->done = std::move(done);
    cleanupQuitTask_ = wait;
    startQuitWait(wait);
}

void HomeQuitController::skipWaiting(const std::set<std::string>& identifiers) {
    if (!preparingCleanup.get() || quitCancellationRequested_) return;
    std::set<std::string> skipped = skippedDuringQuit.get();
    for (const auto& identifier : identifiers) {
        if (activeQuitIDs_.count(identifier) != 0) skipped.insert(identifier);
    }
    skippedDuringQuit = skipped;
    const auto& open = openDuringQuit.get();
    // With a and b open, skipping a lets the wait go on; skipping b as well covers both and ends
    // it now instead of at the next check.
    if (std::includes(skipped.begin(), skipped.end(), open.begin(), open.end())) {
        // Has to be set before the wait ends: endCleanupPreparation() reads it to tell this skip
        // from a cancel, and would otherwise answer with no result.
        skipWaitRequested_ = true;
        if (const auto wait = cleanupQuitTask_) {
            wait->cancelled = true;
            endQuitWait(*wait, cancelledAnswer(*wait));
        }
    }
}

void HomeQuitController::cancelQuit() {
    if (!preparingCleanup.get()) return;
    quitCancellationRequested_ = true;
    // The list holds copies of the pointers, which keep a wait alive while ending it resets the
    // member it came from.
    for (const auto& wait : {quitTask_, cleanupQuitTask_}) {
        if (!wait || wait->ended) continue;
        wait->cancelled = true;
        endQuitWait(*wait, cancelledAnswer(*wait));
    }
}

void HomeQuitController::startQuitWait(std::shared_ptr<QuitWait> wait) {
    if (wait->identifiers.empty()) return endQuitWait(*wait, {true, "No applications need to close.", {}});
    wait->blocking = blockingApps(*wait);
    if (wait->blocking.empty()) {
        return endQuitWait(*wait, {true, "The selected applications are already closed. Scanning again…", {}});
    }
    for (const auto& app : wait->blocking) {
        if (!app.canRequestQuit || !wait->asked.insert(app.processID).second) continue;
        if (services_.requestQuit) services_.requestQuit(app);
    }
    checkQuitWait(wait);
}

void HomeQuitController::checkQuitWait(std::shared_ptr<QuitWait> wait) {
    if (wait->ended) return;
    // Looked up afresh on each check, so apps that quit, and for a cleanup those skipped, drop
    // out.
    wait->blocking = blockingApps(*wait);
    // The first check runs at once with `checks` at 0. With a limit of 3, further checks follow
    // after one, two and three intervals, and the one at 3 ends the wait whatever it finds.
    if (wait->checks >= quitCheckLimit) {
        if (wait->blocking.empty()) {
            return endQuitWait(*wait, {true, "Applications closed. Scanning again before cleanup…", {}});
        }
        std::set<std::string> still = CleanupRunningApp::stillRunning(wait->identifiers, wait->blocking);
        if (wait->forCleanup) still = united(still, skippedDuringQuit.get());
        return endQuitWait(*wait, {false,
                                   "Still running: " + joined(sortedNames(wait->blocking)) +
                                       ". Save your work or finish quitting, then scan again. No files were removed.",
                                   still});
    }
    if (wait->blocking.empty()) {
        if (!wait->forCleanup) return endQuitWait(*wait, {true, "Ready to continue with the selected files.", {}});
        const auto& skipped = skippedDuringQuit.get();
        // Nothing blocks any more, but a skipped app may still be open, so all count as stopped
        // only when none was skipped.
        return endQuitWait(*wait, {skipped.empty(), "Ready to continue with the selected files.", skipped});
    }
    waitingForApps = sortedNames(wait->blocking);
    if (wait->forCleanup) openDuringQuit = CleanupRunningApp::stillRunning(wait->identifiers, wait->blocking);
    // The timer keeps the wait alive but cannot be withdrawn here, so one that fires after a skip
    // or cancel finds `ended` set and does nothing.
    services_.scan.clock().after(quitCheckInterval, lifetime_.guard([this, wait] {
        if (wait->ended) return;
        ++wait->checks;
        checkQuitWait(wait);
    }));
}

CleanupQuitResult HomeQuitController::cancelledAnswer(const QuitWait& wait) const {
    return {false, "Waiting cancelled. Apps that were asked to quit may still close. No files were removed.",
            CleanupRunningApp::stillRunning(wait.identifiers, blockingApps(wait))};
}

void HomeQuitController::endQuitWait(QuitWait& wait, CleanupQuitResult answer) {
    if (wait.ended) return;
    // Set before the handlers run, because they call out to the scan or the cleanup's callback; a
    // later attempt to end this wait then returns at the top.
    wait.ended = true;
    if (wait.forCleanup) {
        endCleanupPreparation(wait, answer);
    } else {
        endQuitAndRescan(wait, answer);
    }
}

void HomeQuitController::endQuitAndRescan(QuitWait& wait, const CleanupQuitResult& answer) {
    quitTask_.reset();
    waitingForApps = std::vector<std::string>{};
    quitMessage = answer.message;
    preparingCleanup = false;
    services_.cleanup.endExternalOperation(*wait.token);
    if (answer.allStopped) {
        services_.scan.startScan(std::nullopt);
        // Set after startScan(): if starting the scan sets the old results aside, the observer
        // from the constructor clears the message, and one set earlier would be lost.
        quitMessage = std::string("Applications closed. Review the fresh scan results before cleaning.");
    }
}

void HomeQuitController::endCleanupPreparation(QuitWait& wait, const CleanupQuitResult& answer) {
    cleanupQuitTask_.reset();
    waitingForApps = std::vector<std::string>{};
    openDuringQuit = answer.allStopped ? std::set<std::string>{} : answer.stillRunning;
    preparingCleanup = false;
    // The token goes back and preparingCleanup is cleared before `done` is called, because the
    // callback may start cleaning with the same engine.
    services_.cleanup.endExternalOperation(*wait.token);
    const auto done = std::move(wait.done);
    // A cancel wins over a skip: the answer is then no result, which ends the cleanup without
    // deleting.
    if (quitCancellationRequested_ || (wait.cancelled && !skipWaitRequested_)) {
        openDuringQuit = std::set<std::string>{};
        quitMessage =
            std::string("Cleanup cancelled. No files were deleted. Apps already asked to quit may still close.");
        if (done) done(std::nullopt);
        return;
    }
    // The skipped apps are added again because the answer may lack them. If a was skipped and the
    // last check found nothing blocking, the answer says all stopped with an empty set; the
    // callback gets allStopped false and {a}.
    const std::set<std::string> still = united(answer.stillRunning, skippedDuringQuit.get());
    if (done) done(CleanupQuitResult{answer.allStopped && still.empty(), answer.message, still});
}

}  // namespace sorvel
