// A developer storage controller on a real cleanup engine and lock, driven headless: scans and rechecks are the
// test's own, run on the controller's workers, and main-thread work waits until the test drains the executor. The
// engine's own steps run on its threads; the harness lets a held tool command go before the engine joins them.
#pragma once

#include "SorvelApp/Controllers/SkippedFolders.h"
#include "SorvelApp/Developer/Logic/DeveloperCleanerController.h"
#include "SorvelApp/Telemetry/Logic/SorvelTelemetry.h"
#include "SorvelApp/Telemetry/Logic/tests/TelemetryTestSupport.h"
#include "SorvelScanner/Cleanup/CleanupCoordinator.h"
#include "SorvelScanner/Cleanup/OperationLock.h"
#include "platform/MainThreadExecutor.h"
#include "platform/UserDefaults.h"
#include "platform/tests/ScratchFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace sorvel::developer_testing {

// A finding of `bytes` under the test's home; ready and removable unless made otherwise.
inline DeveloperFinding finding(const std::string& path, std::int64_t bytes, std::optional<DeveloperTool> tool,
                                DeveloperStorageKind kind = DeveloperStorageKind::rebuilds,
                                std::optional<std::string> project = std::nullopt) {
    DeveloperFinding f;
    f.url = FileURL(path, true);
    f.tool = tool;
    f.kind = kind;
    f.projectID = std::move(project);
    f.name = f.url.lastPathComponent();
    f.title = f.name;
    f.bytes = bytes;
    JunkCandidate part;
    part.url = f.url;
    part.bytes = bytes;
    part.canReview = true;
    f.parts = {part};
    f.readiness = kind == DeveloperStorageKind::managed ? DeveloperFinding::Readiness::lookOnly()
                                                        : DeveloperFinding::Readiness::ready();
    f.recheckCandidate = part;
    return f;
}

inline DeveloperFinding blocked(DeveloperFinding f, std::string reason) {
    f.readiness = DeveloperFinding::Readiness::blocked(std::move(reason));
    return f;
}

inline DeveloperProject project(const std::string& path) {
    DeveloperProject p;
    p.url = FileURL(path, true);
    p.name = p.url.lastPathComponent();
    return p;
}

inline DeveloperCommandAvailability command(std::string id, DeveloperTool tool) {
    DeveloperCommandAvailability available;
    available.command.id = std::move(id);
    available.command.tool = tool;
    available.command.displayCommand = "tool prune";
    available.executable = FileURL("/usr/bin/true");
    return available;
}

// A tool command run whose process the test releases; a stop request ends the wait as well, whenever it comes.
class CommandGate {
public:
    DeveloperCommandResult run(const std::function<void(const std::string&)>& report, std::stop_token stop,
                               DeveloperCommandResult result) {
        std::string text(10'000, 'x');
        text += "end";
        report(text);
        std::unique_lock lock(mutex_);
        ++running_;
        // Woken by the stop itself: a stop requested after the wait began is not missed.
        changed_.wait(lock, stop, [&] { return release_; });
        --running_;
        result.cancelled = stop.stop_requested();
        return result;
    }
    bool idle() {
        std::lock_guard lock(mutex_);
        return running_ == 0;
    }
    void open() {
        std::lock_guard lock(mutex_);
        release_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable_any changed_;
    bool release_ = false;
    int running_ = 0;
};

class Harness {
public:
    using ScanOperation = DeveloperCleanerController::ScanOperation;

    // `gate`: the one the providers' tool command waits at, opened before the engine joins its threads.
    explicit Harness(CleanupCoordinator::Providers providers = {}, std::shared_ptr<CommandGate> gate = {})
        : defaults("local.sorvel.developer-tests", FileURL(folder / "prefs", true)),
          telemetry(
              &analytics, nullptr, defaults, [] { return 1.0; }, [](std::string_view) {}),
          cleanup(FileURL(folder.path(), true), FileURL(folder / "journals", true),
                  FileURL(folder.folder("history"), true), std::move(providers), lock, executor,
                  [](std::string_view) {}),
          gate_(std::move(gate)) {
        telemetry.setConsent(true, false);
        analytics.events.clear();
    }
    // A test that stopped early may leave a command waiting: it is let go, and its end delivered while the
    // controller, the engine and the executor its results go to are all still here.
    ~Harness() {
        if (!gate_) return;
        gate_->open();
        (void)settle([this] { return gate_->idle(); });
    }
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    // Made on first use, so a test can set its operations and defaults first.
    DeveloperCleanerController& controller() {
        if (!controller_) {
            controller_ = DeveloperCleanerController::make(DeveloperCleanerController::Services{
                .cleanup = cleanup,
                .defaults = defaults,
                .skippedFolders = skippedFolders,
                .executor = executor,
                .telemetry = &telemetry,
                .home = FileURL(folder.path(), true),
                .scanOperation =
                    [this](const FileURL& home, const std::vector<FileURL>& roots,
                           const std::vector<std::string>& exclusions, const std::set<std::string>& bundleIDs,
                           const DeveloperScan::Progress& report, std::stop_token stop) {
                        ++scans;
                        scannedRoots = roots;
                        scannedExclusions = exclusions;
                        (void)home;
                        (void)bundleIDs;
                        if (scan) return scan(report, stop);
                        return DeveloperScanResult{};
                    },
                .recheckOperation =
                    [this](const DeveloperFinding& f, const FileURL&, const std::vector<std::string>&,
                           const std::set<std::string>&, std::stop_token stop) {
                        if (recheck) return recheck(f, stop);
                        return std::optional<DeveloperFinding>(f);
                    },
                .runningBundleIDs = [] { return std::set<std::string>{}; },
                .processes = [] { return RunningProcessSnapshot{}; },
            });
        }
        return *controller_;
    }
    std::shared_ptr<DeveloperCleanerController>& shared() {
        controller();
        return controller_;
    }

    // Drains the executor until the running scan or recheck has answered (at once when none runs or the
    // controller is gone, whose workers it joined).
    void awaitJobs() {
        ASSERT_TRUE(settle([this] { return !controller_ || !controller_->hasTask(); }))
            << "the scan or recheck did not answer";
    }

    // Drains the executor until `done` holds; the engine's own work runs on its threads. A test asserts the
    // answer, so it stops instead of reading a run that never finished.
    [[nodiscard]] ::testing::AssertionResult drainUntil(const std::function<bool()>& done) {
        if (settle(done)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the engine's work did not finish";
    }

    // Completes a scan that returns `result`.
    void scanTo(DeveloperScanResult result) {
        scan = [result](const DeveloperScan::Progress&, std::stop_token) { return result; };
        controller().startScan();
        awaitJobs();
    }

    std::vector<std::string> finishedStatuses() const {
        std::vector<std::string> statuses;
        for (const auto& event : analytics.events) {
            if (event.name != "operation_finished") continue;
            const auto found = event.properties.find("status");
            if (found != event.properties.end() && found->second.textValue())
                statuses.push_back(*found->second.textValue());
        }
        return statuses;
    }

    testing::ScratchFolder folder;
    UserDefaults defaults;
    telemetry_testing::RecordingAnalyticsClient analytics;
    SorvelTelemetry telemetry;
    QueuedExecutor executor;
    SkippedFolders skippedFolders{defaults, executor};
    OperationLock lock{[](std::string_view) {}};
    CleanupCoordinator cleanup;
    std::function<DeveloperScanResult(const DeveloperScan::Progress&, std::stop_token)> scan;
    std::function<std::optional<DeveloperFinding>(const DeveloperFinding&, std::stop_token)> recheck;
    int scans = 0;
    std::vector<FileURL> scannedRoots;
    std::vector<std::string> scannedExclusions;

private:
    bool settle(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            if (executor.runPending() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        executor.runPending();
        return done();
    }

    std::shared_ptr<CommandGate> gate_;
    std::shared_ptr<DeveloperCleanerController> controller_;
};

}  // namespace sorvel::developer_testing
