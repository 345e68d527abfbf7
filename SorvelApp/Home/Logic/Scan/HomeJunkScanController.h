// The controller behind the Home scan: it runs a scan of the user's account for temporary files (and, in a Full
// scan, app storage), publishes its progress, partial and final results and how it ended, rechecks one found
// location, and brings its result up to date after a cleanup. Quitting apps is HomeQuitController's.
//
// Main thread only: every member is read and written there. A scan or recheck runs on a worker and reports back
// through the executor; whatever arrives for an older generation changes nothing. The recheck holds the cleanup
// engine's one-operation lock for its whole run and gives it back on every path.
#pragma once

#include "SorvelApp/Home/Logic/Scan/HomeHistorySaves.h"
#include "SorvelApp/Home/Logic/Scan/HomeResultChanges.h"
#include "SorvelApp/Home/Logic/Scan/HomeResultReading.h"
#include "SorvelApp/Home/Logic/Common/HomeLentLocations.h"
#include "SorvelApp/Home/Logic/Scan/HomeScanClock.h"
#include "SorvelApp/Home/Logic/Common/HomeResultFigures.h"
#include "SorvelApp/Home/Logic/Common/HomeScanEnd.h"
#include "SorvelApp/Home/Logic/Scan/HomeScanOperations.h"
#include "SorvelApp/Home/Logic/Scan/HomeScanRun.h"
#include "SorvelApp/Home/Logic/Scan/HomeScanTask.h"
#include "SorvelApp/Home/Logic/Common/ScanTimeEstimate.h"
#include "SorvelApp/Home/Logic/Common/HomeScanActivity.h"
#include "SorvelScanner/Applications/InstalledApplication.h"
#include "SorvelScanner/Cleanup/CleanupEngine.h"
#include "SorvelScanner/Cleanup/CleanupOutcome.h"
#include "SorvelScanner/Cleanup/CleanupRunningApp.h"
#include "SorvelApp/Home/Logic/Common/HomeLeftAloneApp.h"
#include "SorvelScanner/Cleanup/InspectedStorageScan.h"
#include "SorvelScanner/Cleanup/OperationLock.h"
#include "SorvelScanner/Junk/JunkCategory.h"
#include "SorvelScanner/Junk/JunkScanMode.h"
#include "SorvelScanner/Junk/JunkScanPreview.h"
#include "SorvelScanner/Junk/JunkScanResult.h"
#include "SorvelScanner/Junk/ScanStageProgress.h"
#include "SorvelScanner/Policy/PathMatcher.h"
#include "SorvelScanner/Storage/StorageScanSnapshot.h"
#include "SorvelScanner/Storage/StorageSizeChange.h"
#include "platform/BackgroundRunner.h"
#include "platform/FileURL.h"
#include "platform/Lifetime.h"
#include "platform/Published.h"
#include "platform/Subscription.h"
#include "platform/Uuid.h"
#include "platform/WorkerThreads.h"

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace sorvel {

class CleanupCoordinator;
class MainThreadExecutor;
class SkippedFolders;

class HomeJunkScanController : public HomeScanActivity {
public:
    // How the last scan ended when it did not complete.
    using TerminalState = HomeScanEnd;

    struct Services {
        MainThreadExecutor& executor;
        HomeScanClock& clock;
        // The one-operation lock of the recheck; told of what every completed scan inspected.
        CleanupCoordinator& cleanup;
        // The user's exclusions, read at the start of every scan and recheck.
        const SkippedFolders& skippedFolders;
        FileURL home;
        HomeScanOperations operations = HomeScanOperations::system();
        // Where the deep scans' comparison history is kept; none keeps it in memory only.
        std::optional<FileURL> historyDirectory = std::nullopt;
        // Whether a scan or recheck may start now; each holds what it uses weakly.
        std::function<bool()> canStartScan = [] { return true; };
        // The leftovers step after a scan of every category; `done` gets its failure, or null. `stop` is the
        // scan's own: cancelling the scan ends the step with a cancellation. None: the step is skipped.
        std::function<void(std::stop_token stop, std::function<void(std::exception_ptr)> done)> scanLeftovers = {};
        // Whether the result still matches the running apps (the quit flow's say); a recheck waits for a new scan
        // otherwise. None: it always does.
        std::function<bool()> resultCurrent = {};
        // Where results the screens no longer show are freed and the comparison history is saved, off the main
        // thread: freeing tens of thousands of locations takes it a good part of a second. None: on the main thread.
        BackgroundRunner background = {};
    };

    explicit HomeJunkScanController(Services services);
    ~HomeJunkScanController() override;
    HomeJunkScanController(const HomeJunkScanController&) = delete;
    HomeJunkScanController& operator=(const HomeJunkScanController&) = delete;

    // Published state; `scanning` is HomeScanActivity's.
    Published<std::optional<JunkScanResult>> result;
    Published<std::optional<JunkScanPreview>> preview;
    Published<bool> cancellationRequested{false};
    Published<std::string> progress;
    Published<ScanTimeEstimate> timeEstimate;
    Published<ScanStageProgress> stageProgress;
    Published<std::optional<std::string>> message;
    Published<TerminalState> terminal;
    Published<JunkScanMode> scanMode{JunkScanMode::quick};
    Published<std::optional<JunkCategory>> scanningCategory;
    Published<std::optional<std::string>> recheckingID;
    Published<bool> checkingLeftovers{false};
    Published<std::vector<FileURL>> additionalRoots;
    Published<std::vector<InstalledApplication>> installedApplications;
    Published<std::vector<ConfiguredStorageLocation>> configuredLocations;
    // Size changes of the last deep scan against the newest comparable one before it.
    Published<std::vector<StorageSizeChange>> storageChanges;

    // How many times the result was set aside for a new scan or on request; what was said about the old one goes
    // with it.
    Published<std::uint64_t> resultsSetAside{0};
    // How many scans ran to their end and published their result (`result`), told before `scanning` turns off.
    Published<std::uint64_t> completedScans{0};

    const FileURL& home() const { return home_; }
    // A scan of every category ends with the leftovers step.
    bool scansLeftovers() const { return static_cast<bool>(scanLeftovers_); }
    const std::vector<FileURL>& applicationRoots() const { return applicationRoots_; }
    double scanStartedAt() const { return scanStartedAt_; }
    const Uuid& generation() const { return generation_; }
    // A scan or recheck runs (or is still ending after a stop).
    bool hasTask() const { return task_ != nullptr; }
    // The running apps, for the Home screen's quit plan.
    std::vector<CleanupRunningApp> runningApps() const;
    HomeScanClock& clock() const { return clock_; }
    // The deep scans' snapshots, newest first, at most 20.
    const std::vector<StorageScanSnapshot>& storageHistory() const { return *storageHistory_; }
    // False once the history on disk could not be read, or saving it failed: it is then never written again.
    bool historyWritable() const { return historyWritable_; }

    // The default selection of the current result when its scan made it on the worker, handed over once; none
    // when it was handed over already or the result has changed since.
    std::optional<std::set<std::string>> takeDefaultSelection();
    // The figures of the current result its scan's worker made, handed over once the same way.
    std::shared_ptr<const HomeResultFigures> takeResultFigures();
    // The review list's copy of the current result's found locations its scan's worker made, handed over once the
    // same way.
    std::optional<std::vector<JunkCandidate>> takeReviewCopies();
    // Those figures, while they wait to be handed over; null otherwise.
    const HomeResultFigures* preparedFigures() const;
    // Frees `value` on the background runner, or here without one; while a scan starts, on that scan's worker.
    template <class T>
    void letGo(T value) {
        if (releasingIntoRun_) {
            releasingIntoRun_->push_back(std::make_shared<T>(std::move(value)));
        } else if (background_) {
            background_([held = std::make_shared<T>(std::move(value))]() mutable { held.reset(); });
        }
    }

    // HomeScanActivity
    HomeScanTerminalState terminalState() const override { return terminal->kind; }
    std::optional<std::int64_t> resultCandidateCount() const override;
    void startScan() override { startScan(std::nullopt); }

    // A scan of every category (none) or of one; refused silently while a task runs or the start check says no
    // (the application's says no while the cleanup engine is busy, also while apps quit before a cleanup).
    void startScan(std::optional<JunkCategory> category);
    void clearResult();
    void clearResultIfEmpty();

    // The scope of the next scan; changes only while no scan runs.
    void setScanMode(JunkScanMode mode);
    void setAdditionalRoots(std::vector<FileURL> roots);
    // The status line, from whoever acts on the scan (the command-line report).
    void showMessage(std::string text);

    // Measures one found location again and merges it into the result.
    void recheck(const JunkCandidate& candidate);
    // Asks the running scan or recheck to stop; it ends on its own.
    void cancel();
    // Deleted locations leave the result; touched ones are invalidated until checked again. Every cleanup the
    // engine announces comes here, and the folders of every tool command it ran as touched ones.
    void applyCleanupOutcome(const CleanupOutcome& outcome);
    // Lends `chosen`, which point into `result`, to a cleanup's worker; they are copied before the controller
    // changes the result (`result` changed from outside the controller does not wait for them).
    std::shared_ptr<HomeLentLocations> lend(std::vector<const JunkCandidate*> chosen);

private:
    // The scan run
    void runScan(std::shared_ptr<HomeScanRun> run);
    JunkScanCallbacks callbacks(const Uuid& generation);
    void applyTiming(const ScanTimingProgress& event);
    void scannerFinished(std::shared_ptr<HomeScanRun> run);
    void leftoversFinished(std::shared_ptr<HomeScanRun> run, std::exception_ptr failure);
    void publish(HomeScanRun& run);
    void updateStorageHistory(HomeScanRun& run);
    // The history with `snapshot` first, and its size changes against the newest before it.
    static std::pair<HomeStorageHistory, std::vector<StorageSizeChange>>
    nextStorageHistory(const std::vector<StorageScanSnapshot>& history, const StorageScanSnapshot& snapshot);
    void scanFailed(const Uuid& generation, bool taskCancelled, std::exception_ptr error);
    void finishRun(const Uuid& generation);
    std::vector<std::string> exclusions() const;
    std::stop_source startWorker(std::function<void(std::stop_token)> work);
    void saveStorageHistory();

    // The recheck
    void recheckFinished(const Uuid& generation, const std::shared_ptr<HomeScanTask>& task, const std::string& location,
                         const std::optional<JunkScanResult>& fresh, std::exception_ptr error,
                         OperationLock::Token token);
    void finishRecheck(const Uuid& generation, OperationLock::Token token);
    // `verdicts` worked out already for the result as it stands, or none.
    void applyChanges(const HomeResultChanges& changes, std::vector<HomeResultChanges::Verdict> verdicts = {});
    bool changedDuringScan() const;
    // Before the result changes: what is lent of it is copied, and its readings end.
    void settleLoans();
    // The engine's worker works out a finishing run's verdicts over the result, for its announcement.
    CleanupEngine::OutcomeWork verdictsOfOutcome();

    MainThreadExecutor& executor_;
    HomeScanClock& clock_;
    CleanupCoordinator& cleanup_;
    const SkippedFolders& skippedFolders_;
    FileURL home_ = {};
    HomeScanOperations operations_;
    std::function<bool()> canStartScan_;
    std::function<bool()> resultCurrent_;
    std::function<void(std::stop_token, std::function<void(std::exception_ptr)>)> scanLeftovers_;
    BackgroundRunner background_;
    // Set while a scan starts: where what is let go of meanwhile waits for the run's worker.
    std::vector<std::shared_ptr<void>>* releasingIntoRun_ = nullptr;
    std::vector<FileURL> applicationRoots_ = {};
    std::optional<FileURL> historyDirectory_ = {};
    HomeStorageHistory storageHistory_ = std::make_shared<const std::vector<StorageScanSnapshot>>();
    struct PreparedSelection {
        std::chrono::system_clock::time_point date;  // the result's it belongs to
        std::optional<std::set<std::string>> paths;
        std::shared_ptr<const HomeResultFigures> figures;
        std::optional<std::vector<JunkCandidate>> reviewCopies;
    };
    // What the worker made no longer matches a result changed since: let go of off this thread.
    void forgetPrepared();
    std::optional<PreparedSelection> preparedSelection_ = {};
    std::vector<std::weak_ptr<HomeLentLocations>> loans_ = {};
    std::vector<std::weak_ptr<HomeResultReading>> readings_ = {};
    // A finishing run's verdicts, worked out on the engine's worker over the result its reading read; good for the
    // announcement that follows while that reading has not ended.
    struct PreparedVerdicts {
        std::shared_ptr<HomeResultReading> reading;
        std::size_t entries = 0;  // the run's entries they were worked out from
        HomeResultChanges changes;  // what those entries changed
        std::vector<HomeResultChanges::Verdict> verdicts;
    };
    std::optional<PreparedVerdicts> preparedVerdicts_ = {};
    bool historyWritable_ = true;
    // The saves in order: a save that finds a later one written already writes nothing.
    std::shared_ptr<HomeHistorySaves> historySaves_;
    double scanStartedAt_ = 0;
    Uuid generation_ = Uuid::random();
    std::shared_ptr<HomeScanTask> task_ = {};
    // What a cleanup deleted and what it or a tool's command changed while the running scan measured.
    PathMatcher deletedDuringScan_ = {};
    PathMatcher touchedDuringScan_ = {};
    // A scan runs on a thread of its own, as long as it takes, and is stopped and joined when the controller goes.
    std::unique_ptr<WorkerThreads> workers_ = {};
    // Ended first in the destructor: answers posted back run only while the controller lives.
    Lifetime lifetime_;
    Subscription outcomeObservation_;
    Subscription toolCommandObservation_;
};

// What a result tells the cleanup engine about the storage it measured but may only inspect.
InspectedStorageScan inspectedStorageScan(const JunkScanResult& result);

}  // namespace sorvel
