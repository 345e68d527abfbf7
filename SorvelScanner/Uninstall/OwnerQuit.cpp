/*
 * Asks the apps that block an uninstall to quit, then polls until they are gone, the limit is
 * reached or a stop arrives. `quitOwners` turns a channel into an operation that creates one wait
 * object per call. Its `begin` sends the requests, after which `watch` and `woke` take turns
 * through the channel's sleep, and `finish` delivers the result.
 */
#include "OwnerQuit.h"

#include <algorithm>
#include <set>
#include <utility>

namespace sorvel {

namespace {

// Must be created through a shared pointer. `quitOwners` drops its own pointer when `begin`
// returns, so the pending wake callback is what keeps the wait alive between polls.
class OwnerQuitWait : public std::enable_shared_from_this<OwnerQuitWait> {
public:
    OwnerQuitWait(OwnerQuitChannel channel, const std::string& bundleID, FileURL bundle, OwnerQuitProgress progress,
                  std::stop_token stop, OwnerQuitDone done)
        : channel_(std::move(channel)),
          identifiers_{bundleID},
          paths_{bundle.path},
          bundle_(std::move(bundle)),
          progress_(std::move(progress)),
          stop_(std::move(stop)),
          done_(std::move(done)) {}

    void begin() {
        const auto first = blocking();
        if (first.empty()) return finish(true, "The selected applications are already closed. Scanning again…");
        std::set<std::int32_t> asked;
        for (const auto& app : first) {
            // An app that cannot be asked is skipped here but still watched below. A process
            // listed twice is asked once: ids 41, 41 and 57 give two requests.
            if (!app.canRequestQuit || !asked.insert(app.processID).second) continue;
            if (stop_.stop_requested())
                return finish(false, "Quit preparation cancelled. No files were removed.", first);
            if (channel_.requestQuit) channel_.requestQuit(app);
        }
        // Lists the apps again, as some may have closed while the others were being asked.
        watch(blocking());
    }

private:
    std::vector<CleanupRunningApp> listing() const {
        return channel_.running ? channel_.running(bundle_) : std::vector<CleanupRunningApp>{};
    }
    std::vector<CleanupRunningApp> blocking() const {
        return CleanupRunningApp::blocking([this] { return listing(); }, identifiers_, paths_);
    }

    // No blocker left: ready; otherwise say who is awaited and sleep once more.
    void watch(const std::vector<CleanupRunningApp>& blockers) {
        if (blockers.empty()) return finish(true, "Ready to continue with the selected files.");
        if (progress_) progress_(names(blockers));
        channel_.sleep(ownerQuitPollInterval, stop_, [self = shared_from_this()] { self->woke(); });
    }

    void woke() {
        // Checked before the poll count, because a stop ends the sleep early and such a wake is no
        // regular poll.
        if (stop_.stop_requested())
            return finish(false,
                          "Waiting cancelled. Apps that were asked to quit may still close. No files were removed.",
                          listing());
        // With 250 ms and a limit of 80, wakes 1 to 79 go on watching and the 80th looks one last
        // time, about 20 seconds after the first sleep began.
        if (++polls_ < ownerQuitPollLimit) return watch(blocking());
        const auto last = blocking();
        if (last.empty()) return finish(true, "Applications closed. Scanning again before cleanup…");
        finish(false,
               "Still running: " + joinedNames(last) +
                   ". Save your work or finish quitting, then scan again. No files were removed.",
               last);
    }

    void finish(bool allStopped, std::string message, const std::vector<CleanupRunningApp>& carriers = {}) {
        CleanupQuitResult result{allStopped, std::move(message), {}};
        if (!allStopped) result.stillRunning = CleanupRunningApp::stillRunning(identifiers_, carriers);
        // Empties `done_` before the call, so a second finish could not report again.
        if (auto done = std::exchange(done_, nullptr)) done(result);
    }

    static std::vector<std::string> names(const std::vector<CleanupRunningApp>& apps) {
        // The set sorts the names and merges equal ones: two processes called "Tool" are shown
        // once.
        std::set<std::string> unique;
        for (const auto& app : apps) unique.insert(app.name);
        return {unique.begin(), unique.end()};
    }
    static std::string joinedNames(const std::vector<CleanupRunningApp>& apps) {
        std::string text;
        for (const auto& name : names(apps)) text += (text.empty() ? "" : ", ") + name;
        return text;
    }

    OwnerQuitChannel channel_;
    std::set<std::string> identifiers_;
    // Has to stay declared before `bundle_`: members are initialised in declaration order, and the
    // constructor copies `bundle.path` here before it moves `bundle` away.
    std::set<std::string> paths_;
    FileURL bundle_;
    OwnerQuitProgress progress_;
    std::stop_token stop_;
    OwnerQuitDone done_;
    int polls_ = 0;
};

}  // namespace

OwnerQuitChannel standardOwnerQuitChannel(MainThreadTimer& timer) {
    OwnerQuitChannel channel;
    channel.running = [](const FileURL& bundle) { return CleanupRunningApp::running(bundle); };
    channel.sleep = [&timer](std::chrono::milliseconds delay, std::stop_token stop, std::function<void()> wake) {
        timer.after(delay, std::move(stop), std::move(wake));
    };
    return channel;
}

OwnerQuit quitOwners(OwnerQuitChannel channel) {
    return [channel = std::move(channel)](const std::string& bundleID, const FileURL& bundle,
                                          OwnerQuitProgress progress, std::stop_token stop, OwnerQuitDone done) {
        // Each wait gets its own copy of the channel, so the operation can be called repeatedly.
        std::make_shared<OwnerQuitWait>(channel, bundleID, bundle, std::move(progress), std::move(stop),
                                        std::move(done))
            ->begin();
    };
}

}  // namespace sorvel
