// The model behind "Move to SSD": the mounted external drives and the one picked, the move records read from the
// journals, the app and folder candidates with the user's selection, and the task of a running move or move back.
//
// Main thread only: every published member, every call and every callback. Each operation that touches files
// (move, move back, undo, fix, finish, the task sheet's undo) runs alone: it begins only while neither this
// controller nor the cleanup engine is busy and the records are readable, holds the engine's one-operation lock
// by its token, runs the engine off the main thread and ends on the main thread by giving the lock back and
// reloading drives and records, on every path. A controller released while an operation runs stops it, waits
// for its engine work and gives the lock back itself. Freeing leftovers goes through the cleanup engine, which
// takes the lock for its own run; the controller never deletes a file.
#pragma once

#include "RelocationTask.h"
#include "SorvelScanner/Applications/InstalledApplication.h"
#include "SorvelScanner/Cleanup/CleanupOutcome.h"
#include "SorvelScanner/Cleanup/CleanupRequest.h"
#include "SorvelScanner/Cleanup/OperationLock.h"
#include "SorvelScanner/Policy/FilePolicy.h"
#include "SorvelScanner/Relocation/RelocationJournal.h"
#include "SorvelScanner/Relocation/RelocationLauncherSource.h"
#include "SorvelScanner/Relocation/RelocationStatus.h"
#include "SorvelScanner/RelocationEngine/RelocationCandidate.h"
#include "SorvelScanner/RelocationEngine/RelocationDrive.h"
#include "SorvelScanner/RunningApps/RunningApplication.h"
#include "SorvelApp/Controllers/MainThreadSteps.h"
#include "platform/MainThreadExecutor.h"
#include "platform/Published.h"

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sorvel {

class CleanupCoordinator;
class MountTableWatcher;
class RunningAppsWatcher;
class UserDefaults;

// One moved item under Moved items: its journal, the status worked out at the last reload, and whether the drive
// that holds its copy was connected then.
struct RelocationRecord {
    RelocationJournal journal;
    RelocationStatus status;
    bool driveConnected = false;

    const Uuid& id() const { return journal.id; }
    bool operator==(const RelocationRecord&) const = default;
};

// One app or folder that could move, identified by its path.
struct RelocationItem {
    FileURL url;
    RelocationCandidate candidate;
    std::optional<std::int64_t> bytes;  // nil until measured, and for ever for a blocked item
    bool running = false;  // apps only

    const std::string& id() const { return url.path; }
    bool operator==(const RelocationItem&) const = default;
};

class RelocationController {
public:
    enum class Tab { apps, folders };

    static constexpr std::string_view selectedDriveKey = "ssd.selectedDrive";
    static constexpr std::string_view addedFoldersKey = "ssd.addedFolders";
    static constexpr std::string_view recordsUnreadableText =
        "Sorvel's move records couldn't be read, so moving is paused until they're checked. ";
    static constexpr std::string_view busyText = "Another operation is still running. Try again when it finishes.";
    // After "“name” didn't open. ", when the drive is there and only a program for folders is missing.
    static constexpr std::string_view noFolderProgramText = "No program on this computer opens folders.";
    static constexpr std::string_view somethingChangedText =
        "Something changed since the move. Check the item in Moved items.";
    static constexpr std::string_view preparingMoveLabel = "Preparing Move to SSD\u2026";
    static constexpr std::string_view preparingMoveBackLabel = "Preparing to copy back\u2026";
    static constexpr std::int64_t largeFolderBytes = 500'000'000;

    // Usage reporting under the feature "ssd"; every member may be empty. Operations are "relocation_copy",
    // "relocation_activate" and "relocation_rollback"; statuses "succeeded", "failed" and "cancelled".
    struct Telemetry {
        std::function<std::optional<Uuid>(std::string_view operation)> startOperation;
        std::function<void(const std::optional<Uuid>& operation, std::string_view status)> finishOperation;
        std::function<void(std::string_view action)> trackAction;
    };

    // Where the controller looks at the world; an empty member gets the standard source.
    struct Environment {
        std::function<std::vector<RelocationDrive>()> drives;  // main thread
        // Any thread: the writer check reads it on the worker, so no worker ever waits for the main thread.
        std::function<std::vector<RunningApplication>()> runningApplications;
        std::function<std::optional<FileURL>()> launcherExecutable;  // none by default
        std::function<std::optional<std::string>(const FileURL& app)> launcherIcon;  // none by default
        // Opens an app through the launcher at its place; `done` gets the system's failure text or nothing, on any
        // thread. By default nothing opens.
        std::function<void(const FileURL& app, std::function<void(std::optional<std::string> failure)> done)>
            openApplication;
        // Opens a folder through its link; false when it did not open. By default nothing opens.
        std::function<bool(const FileURL& folder)> openURL;
        // Off the main thread: the installed apps under the roots, and one item's size; by default the size a move
        // of it records (Relocation::measure), so the figures before and after a move agree.
        std::function<std::vector<InstalledApplication>(const std::vector<FileURL>& roots,
                                                        const std::vector<std::string>& exclusions)>
            installedApps;
        std::function<std::int64_t(const FileURL& item, const std::vector<std::string>& exclusions)> measure;
        std::optional<std::string> ownBundleID;
        bool watchMounts = true;  // follow the mount table; tests refresh by hand
        // How often the running apps are listed again to follow apps starting and quitting; zero: not followed,
        // tests refresh by hand.
        std::chrono::milliseconds runningAppsInterval = std::chrono::seconds(2);
        Telemetry telemetry;
    };

    struct Services {
        CleanupCoordinator& cleanup;
        UserDefaults& defaults;
        MainThreadExecutor& executor;
        Environment environment = {};
    };

    // Reads the stored drive choice, lists the drives, loads the records and starts following mounts. The
    // engine and the defaults must outlive the controller.
    explicit RelocationController(Services services);
    ~RelocationController();
    RelocationController(const RelocationController&) = delete;
    RelocationController& operator=(const RelocationController&) = delete;

    // Published state, written by the controller only (the screen writes `task` only through closeTask()).
    Published<std::vector<RelocationDrive>> drives;
    Published<std::optional<std::string>> selectedDriveID;
    Published<std::vector<RelocationRecord>> records;
    Published<bool> corrupt{false};
    Published<std::optional<std::string>> message;
    Published<std::vector<RelocationItem>> apps;
    Published<std::vector<RelocationItem>> folders;
    Published<bool> loadingApps{false};
    Published<bool> loadingFolders{false};
    Published<Tab> tab{Tab::apps};
    Published<std::string> search;
    Published<std::set<std::string>> selection;
    Published<std::optional<RelocationTask>> task;
    Published<bool> busy{false};

    // The screen's inputs.
    void selectDrive(std::optional<std::string> volumeID);
    void setTab(Tab value) { tab = value; }
    void setSearch(std::string text) { search = std::move(text); }
    void select(std::set<std::string> paths) { selection = std::move(paths); }
    void dismissMessage() { message = std::nullopt; }
    void closeTask() { task = std::nullopt; }
    // Stop: sets the running move's or move back's cancel flag.
    void stop();

    // The picked drive when mounted and usable, else the first usable one, else none.
    std::optional<RelocationDrive> selectedDrive() const;
    // Lists the drives again, then reloads the records.
    void refreshDrives();
    void reloadRecords();

    // The operation frame: true when the operation may start, with `busy` set and the lock held.
    bool beginOperation(std::string_view label);
    void endOperation();

    // Candidates.
    void loadApps();
    void loadFolders();
    void addFolders(const std::vector<FileURL>& urls);
    void refreshRunningApps();
    std::vector<RelocationItem> visibleItems() const;
    std::optional<std::string> unavailableReason(const RelocationItem& item) const;
    std::vector<RelocationItem> selectedItems() const;
    std::int64_t selectedBytes() const;
    static const std::vector<std::string>& suggestedFolderRoots();
    // The background parts of the listings: the movable app bundles, sorted; the plain subfolders of the
    // suggested roots in the home.
    static std::vector<RelocationItem> listApps(const std::vector<InstalledApplication>& installed,
                                                const FilePolicy& policy,
                                                const std::optional<std::string>& ownBundleID);
    static std::vector<FileURL> suggestedFolders(const FileURL& home);

    // Operations.
    void moveSelected();
    void moveBack(const RelocationJournal& journal);
    void undo(const RelocationJournal& journal, std::function<void()> changedCopy);
    void fix(const RelocationJournal& journal);
    void finishMove(const RelocationJournal& journal);
    void cancelMove(const Uuid& id, std::function<void()> changedCopy);
    void open(const Uuid& id);

    // Freeing leftovers and stopping tracking.
    using FreeCompletion = std::function<void(const CleanupOutcome& outcome, std::optional<std::string> text)>;
    void removeOriginals(const std::vector<Uuid>& ids);
    // By value: the caller's journal is often a record's, which the reload inside replaces.
    void confirmWorks(RelocationJournal journal);
    void removeKept(const std::vector<std::pair<RelocationJournal, FileURL>>& leftovers);
    void removeKept(const std::vector<std::pair<RelocationJournal, FileURL>>& leftovers, FreeCompletion completion);
    void stopTracking(RelocationJournal journal);

    // The retirement request for one leftover; throws when its identity cannot be read.
    static CleanupRequest retirementRequest(const RelocationJournal& journal, const FileURL& url);
    // The writer check: throws ReviewFailure naming the item while a running application is it.
    static void refuseIfRunning(const std::vector<RunningApplication>& running, const std::string& path,
                                const std::optional<std::string>& bundleID, const std::string& name);

    // How one item of a move ended, as its usage status and its outcome: a journal returned active moved it; a
    // journal in any other phase failed with its error; Stop cancelled it; any other error failed with its text,
    // among them a rollback after Stop that failed, which is no clean cancel.
    static std::pair<std::string_view, RelocationTask::Outcome>
    moveResult(const std::optional<RelocationJournal>& journal, const std::exception_ptr& error);

private:
    struct Move;
    using Work = std::function<RelocationJournal()>;

    // Whether the error is one of type `Error`, and the user's text it carries.
    template <typename Error>
    static bool isError(const std::exception_ptr& error) {
        try {
            std::rethrow_exception(error);
        } catch (const Error&) {
            return true;
        } catch (...) {
            return false;
        }
    }
    static std::string describe(const std::exception_ptr& error);

    const FileURL& journals() const;
    // Runs `work` off the main thread and `done` back on it, while the controller lives.
    template <typename Result>
    void detach(std::function<Result()> work, std::function<void(std::optional<Result>, std::exception_ptr)> done) {
        steps_->detacher()([post = steps_->mainThread(), work = std::move(work), done = std::move(done)] {
            std::optional<Result> result;
            std::exception_ptr error;
            try {
                result = work();
            } catch (...) {
                error = std::current_exception();
            }
            post([done, result = std::move(result), error]() mutable { done(std::move(result), error); });
        });
    }
    void publishTask(RelocationTask value);
    template <typename Change>
    void changeTask(Change&& change) {
        if (!task.get()) return;
        auto value = *task.get();
        change(value);
        task = std::move(value);
    }
    void updateLabel(RelocationProgress::Stage stage, const std::string& name, bool back);
    void track(std::string_view action);
    void startOperation(std::string_view operation);
    void finishOperation(std::string_view status);

    void moveItem(const std::shared_ptr<Move>& move, std::size_t position);
    void moveEnded(const Uuid& taskID);
    void publishMoveProgress(const RelocationProgress& progress, const std::string& name, const Uuid& taskID,
                             bool back);
    // Hands each report of the engine's thread to the main thread, tagged with the task it belongs to.
    RelocationProgressHandler progressFor(const std::string& name, const Uuid& taskID, bool back);
    void runRecordTask(Work work, std::function<bool(std::exception_ptr)> handleError, std::function<void()> onSuccess);
    void recordOpenResult(const Uuid& id, std::optional<Uuid> taskID, std::optional<std::string> text);
    void finishRetirement(const CleanupOutcome& outcome, const FreeCompletion& completion);
    // The first message of an entry not deleted; "Nothing was removed." for an outcome without entries.
    static std::optional<std::string> textOf(const CleanupOutcome& outcome);
    void applyFreeResult(const CleanupOutcome& outcome, const std::optional<std::string>& text, const Uuid& taskID);
    bool anythingRunning() const;
    // A journal the running operation or freeing is changing; a reload shows it as it stood before.
    bool inMotion(const RelocationJournal& journal) const;
    // After an operation the candidate lists follow the records: an item moved away leaves them, and one the
    // operation brought back (the journals in `settled`) returns to them, to be measured again.
    void followRecords(const std::set<Uuid>& settled);

    // Measures the first unmeasured, unblocked item of the list, one at a time, until none is left. A measurement
    // that fails counts as 0 bytes, so the chain always moves on.
    void measureSizes(bool appsList);
    void foldersMeasured();
    std::vector<std::string> addedFolders() const;
    RelocationItem itemFor(const FileURL& url, const FilePolicy& policy) const;
    bool foldersListed_ = false;  // the folder listing waits for its sizes before it keeps the large ones

    CleanupCoordinator& cleanup_;
    UserDefaults& defaults_;
    Environment environment_;
    std::optional<OperationLock::Token> operation_;
    // What the running work changes: the journals of a record operation or a freeing, and the place of the item a
    // move is moving now (its journal is new).
    std::set<Uuid> inMotion_;
    std::optional<std::string> movingSource_;
    std::optional<Uuid> usage_;
    std::shared_ptr<RelocationCancellation> cancellation_;
    // Completions handed to the cleanup engine hold it weakly: once the controller is gone they change nothing.
    std::shared_ptr<RelocationController*> lifetime_;
    std::unique_ptr<MainThreadSteps> steps_;
    std::unique_ptr<MountTableWatcher> mounts_;
    std::unique_ptr<RunningAppsWatcher> runningApps_;
    bool measuringApps_ = false;
    bool measuringFolders_ = false;
};

}  // namespace sorvel
