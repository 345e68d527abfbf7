// A move in progress on "Move to SSD": moving the ticked items to the picked drive, moving one back, the record
// actions (undo, fix, finish, open), freeing what a move left behind and stopping the tracking of a move, with the
// task the task sheet shows.
//
// Main thread only: every published member, every call and every callback. Each operation that touches files
// (move, move back, undo, fix, finish, the task sheet's undo) runs alone: it begins only while no operation and no
// cleanup runs and the records are readable, holds the engine's one-operation lock by its token, runs the engine
// on its own workers and ends on the main thread by giving the lock back and reloading drives and records, on every
// path. Released while an operation runs, it stops it, joins its engine work and gives the lock back itself.
// Freeing leftovers goes through the cleanup engine, which takes the lock for its own run; it never deletes a file.
#pragma once

#include "SorvelApp/Relocation/Logic/RelocationEnvironment.h"
#include "SorvelApp/Relocation/Logic/RelocationMotion.h"
#include "SorvelApp/Relocation/Logic/RelocationTask.h"
#include "SorvelScanner/Cleanup/CleanupOutcome.h"
#include "SorvelScanner/Cleanup/OperationLock.h"
#include "SorvelScanner/Relocation/RelocationJournal.h"
#include "SorvelScanner/Relocation/RelocationLauncherSource.h"
#include "SorvelScanner/RelocationEngine/RelocationProgress.h"
#include "platform/Lifetime.h"
#include "platform/Published.h"
#include "platform/WorkerThreads.h"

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

class RelocationCandidates;
class RelocationRecords;

class RelocationOperations {
public:
    static constexpr std::string_view busyText = "Another operation is still running. Try again when it finishes.";
    // After "“name” didn't open. ", when the drive is there and only a program for folders is missing.
    static constexpr std::string_view noFolderProgramText = "No program on this computer opens folders.";
    // After that: where the folder is and the way to free it without the open, from the task sheet (Decide later,
    // then Moved items) or from Moved items itself.
    static std::string lookAnotherWay(const RelocationJournal& journal, bool fromTaskSheet);
    static constexpr std::string_view somethingChangedText =
        "Something changed since the move. Check the item in Moved items.";
    static constexpr std::string_view preparingMoveLabel = "Preparing Move to SSD\u2026";
    static constexpr std::string_view preparingMoveBackLabel = "Preparing to copy back\u2026";

    // The records and the candidates must outlive it.
    RelocationOperations(const RelocationServices& services, RelocationRecords& records,
                         RelocationCandidates& candidates);
    ~RelocationOperations();
    RelocationOperations(const RelocationOperations&) = delete;
    RelocationOperations& operator=(const RelocationOperations&) = delete;

    // Published state, written only here (the screen lets go of `task` through closeTask()).
    Published<std::optional<RelocationTask>> task;
    Published<bool> busy{false};

    void closeTask() { task = std::nullopt; }
    // Stop: sets the running move's or move back's cancel flag.
    void stop();

    // The operation frame: true when the operation may start, with `busy` set and the lock held.
    bool beginOperation(std::string_view label);
    // `ended`: the journal the operation's engine returned, the item it may have brought back.
    void endOperation(std::optional<RelocationJournal> ended = std::nullopt);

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
    // `completion` runs on the main thread, and only while this lives.
    void removeKept(const std::vector<std::pair<RelocationJournal, FileURL>>& leftovers, FreeCompletion completion);
    void stopTracking(RelocationJournal journal);

private:
    struct Move;
    using Work = std::function<RelocationJournal()>;

    template <typename Result>
    void detach(std::function<Result()> work, std::function<void(std::optional<Result>, std::exception_ptr)> done);
    const FileURL& journals() const;
    void setBusy(bool value);
    void publishTask(RelocationTask value);
    template <typename Change>
    void changeTask(Change&& change) {
        if (!task.get()) return;
        auto value = *task.get();
        change(value);
        task = std::move(value);
    }
    bool ours(const Uuid& taskID) const { return task.get() && task.get()->id == taskID; }
    void track(std::string_view action);
    void startOperation(std::string_view operation);
    void finishOperation(std::string_view status);
    bool anythingRunning() const;

    void moveItem(const std::shared_ptr<Move>& move, std::size_t position);
    void moveEnded(const Uuid& taskID);
    void publishMoveProgress(const RelocationProgress& progress, const std::string& name, const Uuid& taskID,
                             bool back);
    // Hands each report of the engine's thread to the main thread, tagged with the task it belongs to.
    RelocationProgressHandler progressFor(const std::string& name, const Uuid& taskID, bool back);
    // The launcher an app gets in its place, with its icon; none without a launcher program.
    std::optional<RelocationLauncherSource> launcherFor(const std::optional<FileURL>& executable, const FileURL& item,
                                                        RelocationKind kind) const;
    void runRecordTask(Work work, std::function<bool(std::exception_ptr)> handleError, std::function<void()> onSuccess);
    void folderOpenEnded(const RelocationJournal& journal, std::optional<Uuid> taskID, bool opened);
    void recordOpenResult(const Uuid& id, std::optional<Uuid> taskID, std::optional<std::string> text);
    void finishRetirement(const CleanupOutcome& outcome, const FreeCompletion& completion);
    void applyFreeResult(const CleanupOutcome& outcome, const std::optional<std::string>& text, const Uuid& taskID);

    CleanupCoordinator& cleanup_;
    MainThreadExecutor& executor_;
    RelocationEnvironment environment_;
    RelocationRecords& records_;
    RelocationCandidates& candidates_;
    std::optional<OperationLock::Token> operation_;
    // What the running work changes, which the records read at every reload.
    RelocationMotion motion_;
    std::optional<Uuid> usage_;
    std::shared_ptr<RelocationCancellation> cancellation_;
    Lifetime lifetime_;
    // Joined before the lock is given back, so that it is given back only once nothing moves any more.
    std::optional<WorkerThreads> workers_{std::in_place};
};

}  // namespace sorvel
