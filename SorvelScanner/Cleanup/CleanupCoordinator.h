// The cleanup engine: the one object every screen deletes through. It holds the application's one-operation
// lock for each run, orders and checks the requests, revalidates their manifests off the main thread, removes
// item by item and delivers one outcome. Lives on the main thread; background steps post back through the
// executor.
#pragma once

#include "CleanupEngine.h"
#include "CleanupOutcome.h"
#include "CleanupProgress.h"
#include "CleanupRequest.h"
#include "CleanupRunSteps.h"
#include "InspectedStorageScan.h"
#include "ObservedOwnerApp.h"
#include "OperationLock.h"
#include "ToolCommandRun.h"
#include "SorvelScanner/Applications/InstalledApplication.h"
#include "SorvelScanner/Applications/ProtectedUninstallResult.h"
#include "SorvelScanner/Applications/SystemJunkKind.h"
#include "SorvelScanner/Developer/DeveloperCommandAvailability.h"
#include "SorvelScanner/Developer/DeveloperCommandResult.h"
#include "SorvelScanner/Developer/DeveloperFinding.h"
#include "SorvelScanner/Developer/DeveloperProcessSnapshot.h"
#include "SorvelScanner/Duplicates/DuplicateGroup.h"
#include "SorvelScanner/Junk/JunkCandidate.h"
#include "SorvelScanner/Policy/FilePolicy.h"
#include "SorvelScanner/Relocation/RelocationJournal.h"
#include "SorvelScanner/ReviewedDeletion/CleanupWork.h"
#include "SorvelScanner/ReviewedDeletion/ReviewedItem.h"
#include "SorvelScanner/RunningApps/RunningApplication.h"
#include "SorvelScanner/RunningApps/RunningProcessSnapshot.h"
#include "model/CleanupRecord.h"
#include "platform/FileURL.h"
#include "platform/Event.h"
#include "platform/Lifetime.h"
#include "platform/MainThreadExecutor.h"
#include "platform/Published.h"
#include "platform/WorkerThreads.h"

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sorvel {

class CleanupCoordinator final : public CleanupEngine {
public:
    // Posts an application-wide notification by name ("Sorvel.storageChanged"), without an object.
    using Post = std::function<void(std::string_view name)>;
    using Clock = std::chrono::steady_clock;

    static constexpr std::string_view storageChangedNotification = "Sorvel.storageChanged";
    static constexpr std::string_view historyUnreadableText =
        "Cleanup history could not be read and will not be overwritten: ";
    static constexpr std::string_view historyNotSavedText = "Cleanup history was not saved: ";
    // Manifests revalidated at once.
    static constexpr std::size_t revalidationWindow = 6;

    // The administrator helper's functions, which the application frame hands in. `remove` and
    // `removeSystem` block until the helper answers and are called off the main thread; once the request went
    // out, a lost or unreadable answer must be ProtectedUninstall::OutcomeUnknown (the item may be gone).
    struct PrivilegedRemoval {
        std::function<bool()> isReady;  // main thread; true only while the helper is on
        std::function<ProtectedUninstall::Result(const ReviewedItem& item, const std::string& bundleID)> remove;
        std::function<ProtectedUninstall::Result(const ReviewedItem& item, SystemJunk::Kind kind)> removeSystem;
        FileURL applications{"/Applications", true};
        FileURL library{"/Library", true};
        std::uint32_t rootOwner = 0;
        std::uint32_t runningAccount = ::getuid();  // the account Sorvel runs as; a bundle it owns needs no helper
    };

    // Where the engine looks at the world; an empty member gets the system's own source.
    struct Providers {
        // Main thread; may throw RunningApplicationsUnreadable, which stops the run before anything is removed.
        std::function<std::vector<RunningApplication>()> runningApplications;
        std::function<RunningProcessSnapshot()> runningProcesses;
        std::function<DeveloperProcessSnapshot()> developerProcesses;
        // Makes the three above read the processes afresh next time, where they keep a listing: the system's own
        // serve one listing on while it holds (ProcessObservation).
        std::function<void()> forgetProcesses;
        // The user's excluded paths, read at the start of each run; none when empty. The application hands in its
        // setting: the library reads no user defaults of its own.
        std::function<std::vector<std::string>()> exclusions;
        // Off the main thread: the applications under one folder (an uninstall's bundle); one that cannot be read
        // is not among them. A thrown error fails the uninstall with its text.
        std::function<std::vector<InstalledApplication>(const FileURL& root)> installedApplications;
        // Replaces the reviewed deletion of one item (off the main thread); the application never sets it.
        std::function<void(const ReviewedItem& item, const FilePolicy& policy)> remove;
        // Replaces the manifest preparation of one checked request (off the main thread); the application
        // never sets it.
        std::function<ReviewedItem(const CleanupRequest& request, const FilePolicy& policy)> manifest;
        // Replaces a tool command's run (off the main thread); the application never sets it.
        std::function<DeveloperCommandResult(const DeveloperCommandAvailability& availability, const FileURL& home,
                                             const std::function<RunningProcessSnapshot()>& processes,
                                             const std::function<void(const std::string&)>& output,
                                             std::stop_token stop)>
            toolCommand;
        DeveloperRecognizer developerRecognizer;
        std::function<Clock::time_point()> now;
        // How often the stall watcher samples a run; zero leaves sampling to sampleProgress() calls.
        std::chrono::milliseconds watchInterval{200};
        // The administrator helper's removals; none refuses what only the helper may remove.
        std::optional<PrivilegedRemoval> privilegedRemoval;
    };

    // `journalsDirectory` holds the relocation journals; without `historyDirectory` no cleanup history is
    // kept. The lock and the executor must outlive the coordinator.
    CleanupCoordinator(FileURL home, FileURL journalsDirectory, std::optional<FileURL> historyDirectory,
                       Providers providers, OperationLock& lock, MainThreadExecutor& executor, Post post);
    ~CleanupCoordinator() override;

    // Runs a person started as one (several apps uninstalled one after another): while the series is open a
    // run's outcome reaches only its caller and collects, with the entries added from outside the engine, in the
    // order they came; ending the series publishes and announces them as one outcome, which it hands back.
    void beginSeries();
    void addToSeries(const std::vector<CleanupEntryOutcome>& entries);
    CleanupOutcome endSeries(const std::vector<CleanupEntryOutcome>& entries);

    const FileURL& home() const override { return home_; }
    const FileURL& journalsDirectory() const { return journalsDirectory_; }
    const std::optional<FileURL>& historyDirectory() const { return historyDirectory_; }
    const FilePolicy::Keepers& keepers() const { return keepers_; }
    const std::set<std::string>& inspectedStorageRoots() const { return inspectedStorageRoots_; }
    const PathMatcher& inspectedStorageMatcher() const { return inspectedStorageMatcher_; }
    // Owner bundle identifier to the paths of this run's requests that name it.
    const std::map<std::string, PathMatcher>& requiredOwnerPaths() const { return requiredOwnerPaths_; }

    using CleanupEngine::beginExternalOperation;
    std::optional<OperationLock::Token> beginExternalOperation(std::optional<std::string> label) override;
    void endExternalOperation(const OperationLock::Token& token) override;
    // Replaces the label of a running external operation; nothing during a cleanup run.
    void updateExternalLabel(std::string label);
    // The lock for a holder that keeps no token (the administrator helper sets itself up and turns itself off
    // under it): `begin` takes it under the label when free; `end` gives back only what that holder's last
    // `begin` took. Both do nothing once the coordinator is gone.
    struct TokenlessOperation {
        std::function<bool(std::string label)> begin;
        std::function<void()> end;
    };
    TokenlessOperation tokenlessOperation();
    // Re-reads the lock after another component took or gave it back.
    void syncWithLock();

    void report(std::optional<CleanupProgress> progress);
    bool canCancel() const override;
    void cancel() override;
    std::string statusText() const override;

    void clean(std::vector<CleanupRequest> requests, std::optional<FileURL> application,
               Completion completion) override;
    using CleanupEngine::cleanJunk;
    void cleanJunk(JunkCandidates candidates, bool quitToCleanAllowed, std::vector<CleanupRequest> including,
                   Completion completion) override;
    void cleanDeveloperFindings(std::vector<DeveloperFinding> findings, Deselect deselect,
                                Completion completion) override;

    // Keepers, inspected storage and history.
    FilePolicy currentPolicy() const;
    void recordInspectedStorage(const InspectedStorageScan& scan);
    bool updateKeepers(const std::vector<DuplicateGroup>& groups);
    // Call with the token beginExternalOperation() handed back; always ends that operation.
    void changeKeeper(const DuplicateGroup& group, std::string path, std::function<void(const DuplicateGroup&)> update,
                      OperationLock::Token token);
    void appendHistory(const CleanupRecord& record);
    void recordToolCleanup(std::int64_t bytes);

    // Runs `work` on a thread of its own, then `done` on the main thread unless the coordinator is gone; the
    // coordinator joins the thread when it goes. The thread steps back for the interface unless `stepBack` is false
    // (the removals, which a person waits on and which mostly wait on the disk).
    void background(std::function<void()> work, std::function<void()> done, bool stepBack = true);
    // Where the engine looks at the world, as handed in.
    const Providers& providers() const { return providers_; }

    // One pass of the stall watcher: activity texts and the waiting flag from the run's work object.
    void sampleProgress();

    // Path depth as the entry orders requests: "/" is 1, "/Users" 2.
    static std::size_t depth(std::string_view path);

private:
    using Run = CleanupRun;

    // `refused`: entries the entry turned down before the run, reported after the run's own.
    void cleanWith(std::vector<CleanupRequest> requests, std::optional<FileURL> application,
                   std::vector<CleanupEntryOutcome> refused, Completion completion);
    // What a run needs that depends on its requests alone: made before the lock is taken, off the main thread
    // for a large hand-over.
    struct PreparedRun;
    static PreparedRun prepareRun(std::vector<CleanupRequest> requests, std::optional<FileURL> application,
                                  std::vector<CleanupEntryOutcome> refused);
    // Takes the lock, unless `taken` holds it already, and starts the prepared run, or refuses it.
    void beginPrepared(std::shared_ptr<PreparedRun> prepared, Completion completion,
                       std::optional<OperationLock::Token> taken = std::nullopt);
    // Gives back the lock when the token holds it, without the storage notice of an operation's end (a run that
    // never started changed nothing); true when it did.
    bool giveBack(const OperationLock::Token& token);
    // Publishes and announces a run's outcome, or adds it to the open series.
    void announce(const CleanupOutcome& outcome);
    // The same with the copy the last outcome keeps, made already.
    void announce(const CleanupOutcome& outcome, CleanupOutcome published);
    void finish(std::shared_ptr<Run> run);
    struct FinishedList;
    static FinishedList finishedList(const Run& run);
    // Completes and delivers the outcome of a run whose list was made.
    void deliver(const std::shared_ptr<Run>& run, FinishedList list, std::function<void()> beforeAnnouncing);
    void startWatcher();
    void stopWatcher();

    Clock::time_point now() const;
    // Keeps the damaged archive as it is for the engine's life, and says so.
    void keepDamagedHistory(const std::string& damage);

    FileURL home_;
    FileURL journalsDirectory_;
    std::optional<FileURL> historyDirectory_;
    bool historyWritable_ = true;
    Providers providers_;
    OperationLock& lock_;
    MainThreadExecutor& executor_;
    Post post_;

    // The operation this coordinator began and that still holds the lock: its label is the coordinator's to
    // change. Never used to end anything.
    std::optional<OperationLock::Token> held_;
    FilePolicy::Keepers keepers_;
    std::set<std::string> inspectedStorageRoots_;
    PathMatcher inspectedStorageMatcher_;
    std::map<std::string, PathMatcher> requiredOwnerPaths_;
    std::shared_ptr<CleanupWork> work_;
    std::shared_ptr<Run> run_;
    Clock::time_point cleanupStartedAt_;
    Clock::time_point lastProgressAt_;

    // Background steps and the stall watcher, stopped and joined first thing when the coordinator goes.
    std::optional<WorkerThreads> workers_;
    std::stop_source watcher_{std::nostopstate};
    std::optional<CleanupOutcome> series_;
    // Work that may end after the coordinator reaches it only through this, on the main thread.
    Lifetime lifetime_;
    CleanupRunSteps steps_{
        *this,
        {.finish = [this](std::shared_ptr<Run> run) { finish(std::move(run)); }, .post = lifetime_.poster(executor_)}};
};

}  // namespace sorvel
