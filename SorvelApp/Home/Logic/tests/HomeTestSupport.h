// The Home scan controller under test: a virtual clock, workers the test runs by hand, the test's own junk
// scan, recheck and running apps, and a real cleanup engine for the one-operation lock.
#pragma once

#include "SorvelApp/Controllers/SkippedFolders.h"
#include "SorvelApp/Home/Logic/Common/HomeFacts.h"
#include "SorvelApp/Home/Logic/QuitAndClean/HomeCleanupRun.h"
#include "SorvelApp/Home/Logic/Scan/HomeJunkScanController.h"
#include "SorvelApp/Home/Logic/QuitAndClean/HomeQuitController.h"
#include "SorvelScanner/Cleanup/CleanupCoordinator.h"
#include "platform/MainThreadExecutor.h"
#include "platform/SharedFormatters.h"
#include "platform/UserDefaults.h"
#include "platform/tests/ScratchFolder.h"

#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <stop_token>
#include <utility>
#include <vector>

namespace sorvel::home_testing {

// Time stands still except inside advance(). Timers are keyed by absolute due time, and the
// multimap keeps timers with equal due times in the order they were added.
class VirtualClock : public HomeScanClock {
public:
    double uptime() const override { return now_; }
    void after(double seconds, std::function<void()> work) override {
        timers_.emplace(now_ + seconds, std::move(work));
    }
    // Moves time on, running every timer that falls due on the way, in order.
    void advance(double seconds) {
        const double target = now_ + seconds;
        // The first timer is looked up afresh on each pass because the work just run may have
        // added one that is also due. From 1000, advance(10) with a timer that re-arms itself
        // every 4 seconds runs it at 1004 and 1008 and leaves 1012 pending. The 1e-9 lets a timer
        // run when rounding in the sums puts it a hair past the target.
        while (!timers_.empty() && timers_.begin()->first <= target + 1e-9) {
            auto due = timers_.begin();
            // The clock shows the timer's own due time while its work runs, so a delay set from
            // inside counts from there and not from the target.
            now_ = due->first;
            auto work = std::move(due->second);
            // The entry goes before the call, so the work can add timers freely and
            // pendingTimers() no longer counts the one running.
            timers_.erase(due);
            work();
        }
        now_ = target;
    }
    std::size_t pendingTimers() const { return timers_.size(); }

private:
    double now_ = 1000;
    std::multimap<double, std::function<void()>> timers_;
};

// Work waiting for the window's frame runs at once, or, once the test holds frames, when the test draws one.
struct FrameExecutor : QueuedExecutor {
    void afterFrame(Work work) override {
        if (holdsFrames)
            frameWork.push_back(std::move(work));
        else
            work();
    }
    void drawFrame() {
        // The list is emptied before the first call. Work that asks for another frame while frames
        // are held lands in the new list and waits for the next draw, and the loop's own vector
        // doesn't change under it. Clearing holdsFrames alone doesn't release work already
        // waiting.
        for (auto& work : std::exchange(frameWork, {})) work();
    }
    bool holdsFrames = false;
    std::vector<Work> frameWork;
};

// Worker jobs run when the test says so, on the test's thread.
class ManualWorkers {
public:
    // The returned source and the queued one share one stop state, so a stop requested before the
    // job runs is already visible in the token it receives.
    std::stop_source start(std::function<void(std::stop_token)> work) {
        std::stop_source stop;
        jobs_.push_back({std::move(work), stop});
        return stop;
    }
    // Runs the oldest job and returns false when there is none. The job leaves the queue first, so
    // it may start another. A stopped job is still run and has to look at its token itself.
    bool runNext() {
        if (jobs_.empty()) return false;
        auto job = std::move(jobs_.front());
        jobs_.pop_front();
        job.first(job.second.get_token());
        return true;
    }
    std::size_t pending() const { return jobs_.size(); }

private:
    std::deque<std::pair<std::function<void(std::stop_token)>, std::stop_source>> jobs_;
};

inline JunkCandidate candidate(std::string path, std::int64_t bytes,
                               JunkCategory category = JunkCategory::applications) {
    JunkCandidate made;
    made.url = FileURL(std::move(path), true);
    made.bytes = bytes;
    made.category = category;
    made.canReview = true;
    made.recognizedJunk = true;
    // Built from made.url because path has been moved from by now; the recheck target therefore
    // names the same location as the candidate.
    made.recheckTarget = JunkScanTarget(made.url, category, "App", {}, {}, "Cache folder", std::nullopt, true);
    return made;
}

inline HomeLeftAloneApp leftAloneApp(std::string name, std::int64_t bytes, bool skipped, bool canRetry) {
    HomeLeftAloneApp made;
    made.name = std::move(name);
    made.bytes = bytes;
    made.skipped = skipped;
    made.canRetry = canRetry;
    return made;
}

inline JunkScanResult resultWith(std::vector<JunkCandidate> candidates) {
    JunkScanResult result;
    result.candidates = std::move(candidates);
    // A fixed date keeps results made at different moments comparable.
    result.date = std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000));
    return result;
}

inline CleanupRunningApp runningApp(std::int32_t processID, std::string name, std::string identifier,
                                    bool canRequestQuit = true) {
    return CleanupRunningApp{processID, std::move(name), {std::move(identifier)}, canRequestQuit, std::nullopt};
}

struct ControllerHarness {
    using Scanner = std::function<JunkScanResult(const JunkScanRequest&, const JunkScanCallbacks&, std::stop_token)>;

    using LeftoversStep = std::function<void(std::stop_token, std::function<void(std::exception_ptr)>)>;

    // With `deferredBackground` what the controller gives its background runner waits in `backgroundJobs`.
    explicit ControllerHarness(LeftoversStep leftovers = {}, bool deferredBackground = false) {
        HomeScanOperations operations;
        operations.inventory = [](const std::vector<FileURL>&, const std::vector<std::string>&, std::stop_token) {
            return ApplicationInventoryResult{};
        };
        operations.junkScan = [this](const JunkScanRequest& request, const JunkScanCallbacks& callbacks,
                                     std::stop_token stop) {
            // The request is recorded before the scan runs, so it is there even if the scanner
            // throws. `scanner` is looked up at each call, which lets a test swap it between
            // scans.
            requests.push_back(request);
            return scanner(request, callbacks, stop);
        };
        operations.recheck = [this](const JunkCandidate& location, const FileURL&, const std::set<std::string>&,
                                    const std::vector<std::string>&,
                                    std::stop_token stop) { return rechecker(location, stop); };
        // This set stays empty even when `running` lists apps; the two are not linked.
        operations.runningBundleIDs = [] { return std::set<std::string>{}; };
        // Returns a copy of the list as it is at the time of the call, so a test makes an app
        // appear or quit by editing `running`.
        operations.runningApps = [this] { return running; };
        operations.configuredLocations = [](const FileURL&) { return std::vector<ConfiguredStorageLocation>{}; };
        operations.startWorker = [this](std::function<void(std::stop_token)> work) {
            return workers.start(std::move(work));
        };
        // A scan may start only when the test allows it and the cleanup engine is idle. `quit` is
        // created after the controller that holds `resultCurrent`, so the null check makes a
        // result count as current until then.
        HomeJunkScanController::Services services{
            .executor = executor,
            .clock = clock,
            .cleanup = *cleanup,
            .skippedFolders = skippedFolders,
            .home = FileURL(scratch.path() + "/home", true),
            .operations = std::move(operations),
            .canStartScan = [this] { return startAllowed && !cleanup->busy.get(); },
            .scanLeftovers = std::move(leftovers),
            .resultCurrent = [this] { return !quit || !quit->needsRescan.get(); },
        };
        // Must be set before `services` is moved into the controller. Jobs collected here run only
        // when the test calls them.
        if (deferredBackground)
            services.background = [this](std::function<void()> job) { backgroundJobs.push_back(std::move(job)); };
        controller = std::make_unique<HomeJunkScanController>(std::move(services));
        // Asking an app to quit just notes its process ID. The app stays in `running` until the
        // test removes it.
        quit = std::make_unique<HomeQuitController>(HomeQuitController::Services{
            .scan = *controller,
            .cleanup = *cleanup,
            .requestQuit = [this](const CleanupRunningApp& app) { quitRequests.push_back(app.processID); },
        });
        // Created last because it refers to both controllers above.
        run = std::make_unique<HomeCleanupRun>(
            HomeCleanupRun::Services{.scan = *controller, .quit = *quit, .cleanup = *cleanup});
    }

    // Runs the next worker job and what it posted back.
    void finishWork() {
        // Runs one job at most, then delivers posted work even if no job was waiting. A job
        // started by that posted work stays queued until the next call.
        workers.runNext();
        executor.runPending();
    }

    // A finished scan with these candidates.
    void scanTo(std::vector<JunkCandidate> candidates) {
        // The candidates are copied into the scanner, which stays in place for later scans too. As
        // finishWork() takes the oldest job, a job left over from earlier would run instead of
        // this scan.
        scanner = [candidates](const JunkScanRequest&, const JunkScanCallbacks&, std::stop_token) {
            return resultWith(candidates);
        };
        controller->startScan();
        finishWork();
    }

    // The order of these members matters: each is built from ones above it, as `defaults` is from
    // `scratch` and `cleanup` from `lock` and `executor`. Destruction goes the other way, so `run`
    // goes before `quit`, and `quit` before `controller`, which they refer to.
    testing::ScratchFolder scratch;
    UserDefaults defaults{"local.sorvel.home-tests", FileURL(scratch.path() + "/Preferences", true)};
    FrameExecutor executor;
    SkippedFolders skippedFolders{defaults, executor};
    VirtualClock clock;
    ManualWorkers workers;
    OperationLock lock{[](std::string_view) {}};
    // Uses the same home folder under the scratch folder as the scan controller is given.
    std::unique_ptr<CleanupCoordinator> cleanup = std::make_unique<CleanupCoordinator>(
        FileURL(scratch.path() + "/home", true), FileURL(scratch.path() + "/Relocations", true), std::nullopt,
        CleanupCoordinator::Providers{}, lock, executor, [](std::string_view) {});
    std::vector<JunkScanRequest> requests;
    std::vector<std::function<void()>> backgroundJobs;
    Scanner scanner = [](const JunkScanRequest&, const JunkScanCallbacks&, std::stop_token) { return resultWith({}); };
    std::function<JunkScanResult(const JunkCandidate&, std::stop_token)> rechecker =
        [](const JunkCandidate&, std::stop_token) { return resultWith({}); };
    std::vector<CleanupRunningApp> running;
    std::vector<std::int32_t> quitRequests;
    std::unique_ptr<HomeJunkScanController> controller;
    std::unique_ptr<HomeQuitController> quit;  // quitting apps for `controller`
    bool startAllowed = true;  // besides the engine being idle
    std::unique_ptr<HomeCleanupRun> run;  // the Home cleanup run over both
};

// Expected texts go through the shared formatters, so they agree with the code under test whatever
// number format those use.
inline std::string sizeText(std::int64_t count) { return sharedByteCountFormatter().string(count); }
inline std::string groupedDigits(std::int64_t count) { return sharedNumberFormatter().stringOrPlainDigits(count); }

// A result of these candidates under /home/ann, and nothing else.
inline HomeFacts detailsFacts(std::vector<JunkCandidate> candidates) {
    HomeFacts facts;
    facts.home = FileURL("/home/ann", true);
    facts.result = resultWith(std::move(candidates));
    return facts;
}

// Waits for these apps to quit.
inline JunkCandidate waitingFor(JunkCandidate made, std::set<std::string> apps) {
    made.canReview = false;
    made.appsToQuit = std::move(apps);
    // Copied from the member because `apps` was moved from on the line above. recognizedJunk is
    // left as it was, which is what sets this apart from lookOnly().
    made.runningOwnerBundleIDs = made.appsToQuit;
    return made;
}

// Shown only: not recognised junk.
inline JunkCandidate lookOnly(JunkCandidate made) {
    made.canReview = false;
    made.recognizedJunk = false;
    return made;
}

}  // namespace sorvel::home_testing
