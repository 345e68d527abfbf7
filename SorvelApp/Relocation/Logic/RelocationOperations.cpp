/*
 * Carries items to the drive and back, undoes or finishes recorded moves, and frees what moves
 * leave behind. Engine work follows one path: beginOperation takes the lock, detach runs the
 * engine call on a worker, and its journal or exception returns through the main-thread executor
 * to a callback that calls endOperation, directly or after the last item of a move. Freeing skips
 * that frame and hands requests to the cleanup coordinator. The state shared between the steps is
 * the published task, the cancel flag and motion_, which the records read through a pointer.
 * Callbacks can outlast the task they began with, so they compare its id before they write to it.
 */
#include "RelocationOperations.h"

#include "SorvelApp/Relocation/Logic/RelocationCandidates.h"
#include "SorvelApp/Relocation/Logic/RelocationRecords.h"
#include "SorvelApp/Relocation/Logic/RelocationSteps.h"
#include "SorvelApp/Relocation/Logic/RelocationWording.h"
#include "platform/WorkerThreads.h"
#include "SorvelScanner/Cleanup/CleanupCoordinator.h"
#include "SorvelScanner/Relocation/RelocationNeedsCopyBack.h"
#include "SorvelScanner/RelocationEngine/RelocationEngine.h"
#include "platform/PathComponents.h"
#include "platform/SharedFormatters.h"
#include "platform/SorvelError.h"

#include <unistd.h>

#include <algorithm>
#include <utility>

namespace sorvel {

using namespace RelocationSteps;

// What all items of one move share, held jointly by the posted steps, the worker and the
// completions. It is filled before the first step is posted and not reassigned after that, so the
// worker reads it without a lock; only the cancel flag inside changes.
struct RelocationOperations::Move {
    std::vector<RelocationItem> items;
    FileURL destination;
    // The policy as it was when the move began, so every item of the move is planned under the
    // same rules.
    FilePolicy policy;
    // Without a value the items are activated with no launcher.
    std::optional<FileURL> executable;
    // The same flag as cancellation_, so stop() reaches the worker through it.
    std::shared_ptr<RelocationCancellation> cancellation;
    Uuid taskID;
};

namespace {

// A caller that needs the task's id later copies it before publishTask(), which takes the task by
// move.
RelocationTask newTask(RelocationTask::Kind kind, std::string drive) {
    RelocationTask task;
    task.kind = kind;
    task.drive = std::move(drive);
    return task;
}

// Answers with a copy, so the journal stays valid when a reload replaces the records. No value
// means that the record has gone since the caller got its id.
std::optional<RelocationJournal> journalOf(const std::vector<RelocationRecord>& records, const Uuid& id) {
    for (const auto& record : records)
        if (record.journal.id == id) return record.journal;
    return std::nullopt;
}

}  // namespace

RelocationOperations::RelocationOperations(const RelocationServices& services, RelocationRecords& records,
                                           RelocationCandidates& candidates)
    : cleanup_(services.cleanup),
      executor_(services.executor),
      environment_(services.environment),
      records_(records),
      candidates_(candidates) {
    // The records keep this pointer and read through it at every reload, so the destructor has to
    // take it back.
    records_.follow(&motion_);
}

// The order matters. Ending the lifetime first keeps posted callbacks from reaching a
// half-destroyed object, which also means that no completion will call endOperation any more; the
// last line does that part of its work. The records let go of motion_ before it is destroyed.
RelocationOperations::~RelocationOperations() {
    lifetime_.end();
    records_.follow(nullptr);
    // Set before the join below, which would otherwise wait for a whole copy to finish. Undo, fix
    // and finish take no flag, so those are waited for to their end.
    if (cancellation_) cancellation_->cancel();
    // Waits for the engine work still running, so the lock is given back only once nothing moves any more.
    workers_.reset();
    // Still set only when an operation was cut short here, since endOperation empties it.
    if (operation_) cleanup_.endExternalOperation(*operation_);
}

// Runs `work` on a worker and `done` through the executor, with either a result or the exception
// that `work` threw. `work` must hold copies of what it needs and leave the members alone, because
// the main thread goes on using them.
template <typename Result>
void RelocationOperations::detach(std::function<Result()> work,
                                  std::function<void(std::optional<Result>, std::exception_ptr)> done) {
    runOffMainThread<Result>(*workers_, lifetime_.poster(executor_), std::move(work), std::move(done));
}

const FileURL& RelocationOperations::journals() const { return records_.journals(); }

// Unreadable records count as running too: without them nobody can tell which journals an
// operation would touch, so whoever asks here is refused with the same answer as for a real
// operation.
bool RelocationOperations::anythingRunning() const {
    return busy.get() || cleanup_.busy.get() || records_.corrupt.get();
}

// The motion is updated before `busy` is published, so anything that reacts to `busy` by reading
// the records already finds the matching state.
void RelocationOperations::setBusy(bool value) {
    motion_.operating = value;
    busy = value;
}

// Asks twice: the flags first, then the lock itself, which can still refuse. A false answer leaves
// nothing set, so the caller simply returns; after true, every path has to reach endOperation.
bool RelocationOperations::beginOperation(std::string_view label) {
    if (anythingRunning()) return false;
    auto token = cleanup_.beginExternalOperation(std::string(label));
    if (!token) return false;
    operation_ = *token;
    setBusy(true);
    return true;
}

// Everything is released before the drives and records are read again, and the candidates come
// last, so they work from the fresh state.
void RelocationOperations::endOperation(std::optional<RelocationJournal> ended) {
    setBusy(false);
    // The exchange empties operation_, so neither a second call nor the destructor can give the
    // same token back twice.
    if (auto token = std::exchange(operation_, std::nullopt)) cleanup_.endExternalOperation(*token);
    // Cleared before the refresh: a journal still listed here would keep the row it had from
    // before the operation.
    motion_.journals.clear();
    motion_.movingSource.reset();
    records_.refreshDrives();
    // From the engine's answer, not the records: a move stopped part-way and put back leaves no record to read.
    if (ended) candidates_.welcomeBack(*ended);
}

// Only raises the flag; the worker ends when it next looks at it. With no move or move back
// running there is no flag, and nothing happens.
void RelocationOperations::stop() {
    if (cancellation_) cancellation_->cancel();
}

// Each task gets a flag of its own, so an earlier Stop cannot end a later task. Callers copy
// cancellation_ only after this call, or they would hold the previous flag or none.
void RelocationOperations::publishTask(RelocationTask value) {
    task = std::move(value);
    cancellation_ = std::make_shared<RelocationCancellation>();
}

void RelocationOperations::track(std::string_view action) {
    if (environment_.telemetry.trackAction) environment_.telemetry.trackAction(action);
}

void RelocationOperations::startOperation(std::string_view operation) {
    usage_ = environment_.telemetry.startOperation ? environment_.telemetry.startOperation(operation) : std::nullopt;
}

// The exchange makes each started operation be reported as finished at most once; when the start
// gave no id, nothing is reported.
void RelocationOperations::finishOperation(std::string_view status) {
    auto operation = std::exchange(usage_, std::nullopt);
    if (operation && environment_.telemetry.finishOperation) environment_.telemetry.finishOperation(operation, status);
}

std::optional<RelocationLauncherSource> RelocationOperations::launcherFor(const std::optional<FileURL>& executable,
                                                                          const FileURL& item,
                                                                          RelocationKind kind) const {
    if (!executable) return std::nullopt;
    RelocationLauncherSource launcher{*executable, std::nullopt};
    // Other kinds still get the launcher, only without an icon.
    if (kind == RelocationKind::app && environment_.launcherIcon) launcher.icon = environment_.launcherIcon(item);
    return launcher;
}

// The handler runs on the engine's thread. It copies the report and touches `this` only inside the
// posted step, which the lifetime drops once the object is gone.
RelocationProgressHandler RelocationOperations::progressFor(const std::string& name, const Uuid& taskID, bool back) {
    return [post = lifetime_.poster(executor_), this, name, taskID, back](const RelocationProgress& progress) {
        post([this, progress, name, taskID, back] { publishMoveProgress(progress, name, taskID, back); });
    };
}

void RelocationOperations::publishMoveProgress(const RelocationProgress& progress, const std::string& name,
                                               const Uuid& taskID, bool back) {
    // A report of an earlier task never lands on a later one; a move's late report never on its finished task.
    if (!task.get() || task.get()->id != taskID || (!back && task.get()->finished)) return;
    // From the switching stage on Stop is no longer offered, because activation does not look at
    // the cancel flag. moveItem turns it on again for the next item.
    changeTask([&](RelocationTask& value) {
        value.progress = progress;
        if (progress.stage == RelocationProgress::Stage::switching) value.cancellable = false;
    });
    // Replaces the label given to beginOperation, so whoever shows the coordinator's label sees
    // the current stage.
    cleanup_.updateExternalLabel(label(progress.stage, name, back));
}

// Drive, selection and policy are read once here, so ticking other items or picking another drive
// during the move does not alter it. An empty selection still runs through: moveItem finds
// position 0 equal to the size 0 and ends the operation.
void RelocationOperations::moveSelected() {
    const auto drive = records_.selectedDrive();
    if (!drive) return;
    if (!beginOperation(preparingMoveLabel)) return;
    auto move = std::make_shared<Move>(
        Move{candidates_.selectedItems(), drive->url.appending(Relocation::destinationFolderName, true),
             cleanup_.currentPolicy(),
             environment_.launcherExecutable ? environment_.launcherExecutable() : std::nullopt, nullptr, Uuid()});
    RelocationTask value = newTask(RelocationTask::Kind::move, drive->name);
    for (const auto& item : move->items) {
        value.names.push_back(item.candidate.name);
        value.kinds.push_back(item.candidate.kind);
    }
    move->taskID = value.id;
    publishTask(std::move(value));
    // Only now does the flag for this task exist; publishTask made it.
    move->cancellation = cancellation_;
    lifetime_.poster(executor_)([this, move] { moveItem(move, 0); });
}

// Moves one item, and its completion calls this again with the next position. With three items and
// a Stop while the second is copied, the first stays moved, the second is rolled back and ends as
// cancelled, and the loop marks the third as cancelled without starting it; position 3 then equals
// the size and the move ends.
void RelocationOperations::moveItem(const std::shared_ptr<Move>& move, std::size_t position) {
    const auto appendOutcome = [this, move](const std::string& name, RelocationTask::Outcome outcome) {
        if (ours(move->taskID))
            changeTask([&](RelocationTask& value) { value.outcomes.push_back({name, std::move(outcome)}); });
    };
    // Items not yet begun get an outcome as well, so the sheet has one for each name.
    while (position < move->items.size() && move->cancellation->isCancelled())
        appendOutcome(move->items[position++].candidate.name, RelocationTask::Cancelled{});
    if (position == move->items.size()) return moveEnded(move->taskID);

    const RelocationItem item = move->items[position];
    const std::string name = item.candidate.name;
    // The journal is only made on the worker, so its id is unknown here and the records recognise
    // it by its source path.
    motion_.movingSource = item.url.path;
    if (ours(move->taskID))
        changeTask([&](RelocationTask& value) {
            value.index = position;
            // The previous item may have turned this off when it reached its switching stage.
            value.cancellable = true;
            value.progress = {RelocationProgress::Stage::checking, 0, 0, name};
        });
    const auto launcher = launcherFor(move->executable, item.url, item.candidate.kind);
    startOperation("relocation_copy");
    // Captures copies and the shared move but not `this`, so the worker reads no member while the
    // main thread changes them.
    std::function<RelocationJournal()> worker =
        [source = item.url, move, progress = progressFor(name, move->taskID, false), name, launcher,
         path = PathComponents::standardized(item.url.path), bundleID = item.candidate.bundleID,
         running = environment_.runningApplications, directory = journals(), own = environment_.ownBundleID] {
            const RelocationJournal planned =
                Relocation::plan(source, move->destination, move->policy, move->cancellation.get(), own, directory);
            RelocationJournal copied = Relocation::copy(planned, directory, move->cancellation.get(), progress);
            // The last look at Stop for this item. Up to here the original is in place and the
            // copy can be withdrawn; a Stop that comes later lets this item finish and takes
            // effect before the next one.
            if (move->cancellation->isCancelled()) {
                // A rollback that fails is the item's failure: what it left is not a clean cancel.
                Relocation::rollback(copied, directory);
                // Thrown so that the completion gets an error and no journal, which tells it that
                // the item was not moved.
                throw RelocationCancelled();
            }
            progress({RelocationProgress::Stage::switching, planned.bytes, planned.bytes, name});
            // The check for a running app is handed to activation and not made before the copy,
            // because a long copy leaves time to start the app.
            return Relocation::activate(std::move(copied), directory, launcher,
                                        [&] { refuseIfRunning(running(), path, bundleID, name); });
        };
    detach<RelocationJournal>(std::move(worker),
                              [this, move, position, name, appendOutcome](std::optional<RelocationJournal> journal,
                                                                          std::exception_ptr error) {
                                  // Cleared between items, so a reload no longer holds back the
                                  // row of an item that is done.
                                  motion_.movingSource.reset();
                                  auto [status, outcome] = moveResult(journal, error);
                                  finishOperation(status);
                                  appendOutcome(name, std::move(outcome));
                                  // Only a moved item loses its tick; a failed or cancelled one
                                  // stays selected for another try.
                                  if (journal) candidates_.deselect(move->items[position].url.path);
                                  moveItem(move, position + 1);
                              });
}

// Runs even when the sheet was closed during the move: the task is then left alone, but the lock
// must still be given back. Finished says only that no item is left, not that all succeeded.
void RelocationOperations::moveEnded(const Uuid& taskID) {
    if (ours(taskID)) changeTask([](RelocationTask& value) { value.finished = true; });
    cancellation_.reset();
    endOperation();
}

// Unlike a move, it handles one journal that already exists, so motion_ names it by id from the
// start.
void RelocationOperations::moveBack(const RelocationJournal& journal) {
    if (!beginOperation(preparingMoveBackLabel)) return;
    RelocationTask value = newTask(RelocationTask::Kind::moveBack, journal.destinationVolumeName);
    value.names = {journal.name};
    value.kinds = {journal.kind};
    const Uuid taskID = value.id;
    publishTask(std::move(value));
    motion_.journals.insert(journal.id);
    startOperation("relocation_rollback");
    std::function<RelocationJournal()> worker = [journal, cancellation = cancellation_, directory = journals(),
                                                 progress = progressFor(journal.name, taskID, true)] {
        return Relocation::moveBack(journal, directory, cancellation.get(), progress);
    };
    detach<RelocationJournal>(std::move(worker), [this, journal, taskID](std::optional<RelocationJournal> returned,
                                                                         std::exception_ptr error) {
        // Starts as cancelled, so the branch for RelocationCancelled has only the telemetry to
        // report.
        RelocationTask::Outcome outcome = RelocationTask::Cancelled{};
        if (returned) {
            finishOperation("succeeded");
            outcome = RelocationTask::Moved{movedItem(journal)};
        } else if (isError<RelocationCancelled>(error)) {
            finishOperation("cancelled");
        } else {
            finishOperation("failed");
            outcome = RelocationTask::Failed{describe(error)};
        }
        if (ours(taskID))
            changeTask([&](RelocationTask& current) {
                current.outcomes.push_back({journal.name, std::move(outcome)});
                current.finished = true;
            });
        cancellation_.reset();
        // Carries a journal only on success, so the item is offered as a candidate again only when
        // it really came back.
        endOperation(std::move(returned));
    });
}

// The shared end of undo, fix, finish and the sheet's undo. The caller has already begun the
// operation, listed the journal in motion_ and started the telemetry. `handleError` answers true
// when it has dealt with the error; with false, or without a handler, the error's text goes to the
// records.
void RelocationOperations::runRecordTask(Work work, std::function<bool(std::exception_ptr)> handleError,
                                         std::function<void()> onSuccess) {
    detach<RelocationJournal>(std::move(work),
                              [this, handleError = std::move(handleError), onSuccess = std::move(onSuccess)](
                                  std::optional<RelocationJournal> journal, std::exception_ptr error) {
                                  finishOperation(journal ? "succeeded" : "failed");
                                  // Comes before both handlers, so they find the lock free and the
                                  // records reloaded, and may begin another operation themselves.
                                  endOperation(journal);
                                  if (journal) {
                                      if (onSuccess) onSuccess();
                                  } else if (!handleError || !handleError(error)) {
                                      records_.say(describe(error));
                                  }
                              });
}

// `changedCopy` is called in place of a message when the engine refuses a plain rollback with
// RelocationNeedsCopyBack, so the caller can offer the way that copies the files back.
void RelocationOperations::undo(const RelocationJournal& journal, std::function<void()> changedCopy) {
    if (!beginOperation(preparingMoveLabel)) return;
    records_.say(std::nullopt);
    motion_.journals.insert(journal.id);
    startOperation("relocation_rollback");
    runRecordTask([journal, directory = journals()] { return Relocation::rollback(journal, directory); },
                  [changedCopy = std::move(changedCopy)](std::exception_ptr error) {
                      if (!isError<RelocationNeedsCopyBack>(error)) return false;
                      if (changedCopy) changedCopy();
                      return true;
                  },
                  {});
}

void RelocationOperations::fix(const RelocationJournal& journal) {
    // Counted before the lock is asked for, so a try that is refused as busy counts as well.
    track("recovery");
    if (!beginOperation(preparingMoveLabel)) return;
    records_.say(std::nullopt);
    motion_.journals.insert(journal.id);
    startOperation("relocation_rollback");
    runRecordTask([journal, directory = journals()] { return Relocation::recover(journal, directory); }, {}, {});
}

// Does the last step of a move for a journal that already exists: the same activation as in
// moveItem, with the same check for a running app. Launcher and path are worked out before the
// lock is taken, on the main thread.
void RelocationOperations::finishMove(const RelocationJournal& journal) {
    const auto launcher =
        launcherFor(environment_.launcherExecutable ? environment_.launcherExecutable() : std::nullopt, journal.source,
                    journal.kind);
    const std::string path = PathComponents::standardized(journal.source.path);
    if (!beginOperation(preparingMoveLabel)) return;
    records_.say(std::nullopt);
    motion_.journals.insert(journal.id);
    startOperation("relocation_activate");
    runRecordTask(
        [journal, launcher, path, running = environment_.runningApplications, directory = journals()] {
            return Relocation::activate(journal, directory, launcher,
                                        [&] { refuseIfRunning(running(), path, journal.bundleID, journal.name); });
        },
        {}, {});
}

// The undo offered on the task sheet. It works like undo(), but its progress and errors go to the
// sheet as long as that still shows the same task.
void RelocationOperations::cancelMove(const Uuid& id, std::function<void()> changedCopy) {
    const auto journal = journalOf(records_.records.get(), id);
    if (!journal || !task.get()) return;
    const Uuid taskID = task.get()->id;
    // Shown before the lock is asked for; a refusal below puts the sheet back to its question,
    // with the reason as notice.
    changeTask([](RelocationTask& value) {
        value.notice = std::nullopt;
        value.after = RelocationTask::After::of(RelocationTask::After::Kind::undoing);
    });
    if (!beginOperation(preparingMoveLabel)) {
        changeTask([](RelocationTask& value) {
            value.after = RelocationTask::After::of(RelocationTask::After::Kind::check);
            value.notice = std::string(busyText);
        });
        return;
    }
    records_.say(std::nullopt);
    motion_.journals.insert(id);
    startOperation("relocation_rollback");
    runRecordTask([journal = *journal, directory = journals()] { return Relocation::rollback(journal, directory); },
                  [this, taskID, changedCopy = std::move(changedCopy)](std::exception_ptr error) {
                      // The sheet was closed or shows another task: false makes runRecordTask say
                      // the error in the records, so it is not lost.
                      if (!ours(taskID)) return false;
                      const bool changed = isError<RelocationNeedsCopyBack>(error);
                      changeTask([&](RelocationTask& value) {
                          value.after = RelocationTask::After::of(RelocationTask::After::Kind::check);
                          // A changed copy gets no notice, since changedCopy takes over from
                          // there.
                          if (!changed) value.notice = describe(error);
                      });
                      if (changed && changedCopy) changedCopy();
                      return true;
                  },
                  [this, taskID] {
                      if (ours(taskID))
                          changeTask([](RelocationTask& value) {
                              value.after = RelocationTask::After::of(RelocationTask::After::Kind::undone);
                          });
                  });
}

// The task id is noted before the open starts, because the answer can come much later; it decides
// whether the result belongs on the sheet or in the records.
void RelocationOperations::open(const Uuid& id) {
    const auto journal = journalOf(records_.records.get(), id);
    if (!journal) return;
    track("open");
    const std::optional<Uuid> taskID = task.get() ? std::optional(task.get()->id) : std::nullopt;
    const std::string quoted = "\u201C" + journal->name + "\u201D didn't open. ";
    if (journal->kind == RelocationKind::app) {
        if (!environment_.openApplication) return recordOpenResult(id, taskID, quoted + "Nothing can open apps here.");
        environment_.openApplication(journal->source, [post = lifetime_.poster(executor_), this, id, taskID,
                                                       quoted](std::optional<std::string> failure) {
            std::optional<std::string> text;
            if (failure) text = quoted + *failure;
            post([this, id, taskID, text] { recordOpenResult(id, taskID, text); });
        });
        return;
    }
    // Without a way to open folders this counts as a failed open, so the person still gets a text
    // that fits whether the drive is there.
    if (!environment_.openURL) return folderOpenEnded(*journal, taskID, false);
    environment_.openURL(journal->source, lifetime_.guard([this, journal = *journal, taskID](bool opened) {
        folderOpenEnded(journal, taskID, opened);
    }));
}

void RelocationOperations::folderOpenEnded(const RelocationJournal& journal, std::optional<Uuid> taskID, bool opened) {
    // Stays empty when the folder opened, which recordOpenResult reads as success.
    std::optional<std::string> text;
    const std::string quoted = "\u201C" + journal.name + "\u201D didn't open. ";
    // The link leads to the folder on the drive: when it can be followed the drive is there, and what is missing is
    // a program that opens folders. The person can still look another way and confirm where confirming needs no
    // open: in Moved items.
    if (!opened && ::access(journal.source.path.c_str(), F_OK) == 0)
        text = quoted + std::string(noFolderProgramText) + " " +
               lookAnotherWay(journal, taskID.has_value() && task.get() && task.get()->id == *taskID);
    else if (!opened)
        text = quoted + "Check that \u201C" + journal.destinationVolumeName + "\u201D is connected.";
    recordOpenResult(journal.id, taskID, text);
}

std::string RelocationOperations::lookAnotherWay(const RelocationJournal& journal, bool fromTaskSheet) {
    const std::string look = "Look inside " + journal.source.path + " another way; when your files are there, choose ";
    if (fromTaskSheet) return look + "Decide later and free it in Moved items.";
    return look + "\u201CIt works \u2014 free " + RelocationWording::bytes(journal.bytes) + "\u201D.";
}

// No text means that it opened. On the sheet that marks the item as opened and clears an older
// notice; outside it, success says nothing and only a failure is shown. A sheet closed while the
// open was under way sends the failure to the records.
void RelocationOperations::recordOpenResult(const Uuid& id, std::optional<Uuid> taskID,
                                            std::optional<std::string> text) {
    if (taskID && task.get() && task.get()->id == *taskID) {
        changeTask([&](RelocationTask& value) {
            if (text) {
                value.notice = text;
            } else {
                value.opened.insert(id);
                value.notice = std::nullopt;
            }
        });
        return;
    }
    if (text) records_.say(std::move(text));
}

// Does not call beginOperation, because the cleanup takes the lock for its own run. With an empty
// list `completion` is not called at all; on a refusal it is called before this returns, so the
// caller's state must be ready by then.
void RelocationOperations::removeKept(const std::vector<std::pair<RelocationJournal, FileURL>>& leftovers,
                                      FreeCompletion completion) {
    if (leftovers.empty()) return;
    if (anythingRunning()) return completion(CleanupOutcome{}, std::string(busyText));
    track("retire_backup");
    std::vector<CleanupRequest> requests;
    for (const auto& [journal, url] : leftovers) {
        // All requests are built before the first is carried out, so one missing leftover stops
        // the whole freeing with nothing removed.
        try {
            requests.push_back(retirementRequest(journal, url));
        } catch (const std::exception& error) {
            return completion(CleanupOutcome{},
                              "\u201C" + url.lastPathComponent() + "\u201D is no longer there. " + error.what());
        }
    }
    records_.say(std::nullopt);
    // Set only after the last early return, since finishRetirement is what clears it again.
    for (const auto& [journal, url] : leftovers) motion_.journals.insert(journal.id);
    cleanup_.clean(std::move(requests), std::nullopt,
                   lifetime_.guard([this, completion = std::move(completion)](const CleanupOutcome& outcome) {
                       finishRetirement(outcome, completion);
                   }));
}

void RelocationOperations::finishRetirement(const CleanupOutcome& outcome, const FreeCompletion& completion) {
    // Has to come before the refresh, or the rows of the freed journals would be held as they
    // were.
    motion_.journals.clear();
    // A removed drive copy frees space on the drive: its figures are read again with the records.
    records_.refreshDrives();
    completion(outcome, freeingText(outcome));
}

void RelocationOperations::removeKept(const std::vector<std::pair<RelocationJournal, FileURL>>& leftovers) {
    removeKept(leftovers, [this](const CleanupOutcome&, std::optional<std::string> text) {
        if (text) records_.say(std::move(text));
    });
}

// Stores the confirmation first, then frees the backup. When saving fails, nothing is removed;
// when the removal fails, the journal stays marked as tested.
void RelocationOperations::confirmWorks(RelocationJournal journal) {
    if (anythingRunning()) return;
    track("confirm_tested");
    // What was saved is what is stored: the journals are not read again here, on the window's thread, and the
    // cleanup engine checks the request against the stored journal before it removes anything.
    RelocationJournal tested = journal;
    tested.userTested = true;
    try {
        Relocation::save(tested, journals());
    } catch (const std::exception& error) {
        records_.say(std::string(error.what()));
        return;
    }
    records_.reloadRecords();
    // Copied out first, because the next line moves `tested` away.
    const FileURL backup = tested.backup;
    removeKept({{std::move(tested), backup}});
}

// Frees all the given items or none. With three ids of which one is gone or no longer ready to
// confirm, `ready` holds 2, which differs from 3, and the sheet says that something changed. The
// ids must be distinct, as a repeated one would make the counts differ too.
void RelocationOperations::removeOriginals(const std::vector<Uuid>& ids) {
    if (!task.get() || ids.empty()) return;
    const Uuid taskID = task.get()->id;
    const auto notice = [this](std::string text) {
        changeTask([&](RelocationTask& value) { value.notice = std::move(text); });
    };
    if (anythingRunning()) return notice(std::string(busyText));
    const std::set<Uuid> wanted(ids.begin(), ids.end());
    std::vector<RelocationJournal> ready;
    for (const auto& record : records_.records.get())
        if (wanted.count(record.journal.id) && record.status.kind == RelocationStatus::Kind::readyToConfirm)
            ready.push_back(record.journal);
    if (ready.size() != ids.size()) return notice(std::string(somethingChangedText));
    track("confirm_tested");
    // As saved, not read again on the window's thread: the cleanup engine checks each against the stored journal,
    // and one gone by then comes back as not removed, which ends the freeing with its text.
    std::vector<std::pair<RelocationJournal, FileURL>> leftovers;
    try {
        for (auto journal : ready) {
            journal.userTested = true;
            Relocation::save(journal, journals());
            const FileURL backup = journal.backup;
            leftovers.emplace_back(std::move(journal), backup);
        }
    } catch (const std::exception& error) {
        // Journals saved before the failing one are already marked as tested, so the records are
        // read again although nothing is freed.
        records_.reloadRecords();
        return notice(error.what());
    }
    records_.reloadRecords();
    // Set before removeKept, whose completion may run at once with a refusal; set afterwards, it
    // would cover that answer.
    changeTask([](RelocationTask& value) {
        value.notice = std::nullopt;
        value.after = RelocationTask::After::of(RelocationTask::After::Kind::freeing);
    });
    removeKept(leftovers, [this, taskID](const CleanupOutcome& outcome, std::optional<std::string> text) {
        applyFreeResult(outcome, text, taskID);
    });
}

// No text means that everything was freed. When two of three were removed, the notice starts with
// the bytes freed and then gives the reason for the rest; when none was, it gives the reason
// alone. Either way the sheet returns to its question.
void RelocationOperations::applyFreeResult(const CleanupOutcome& outcome, const std::optional<std::string>& text,
                                           const Uuid& taskID) {
    if (ours(taskID)) {
        changeTask([&](RelocationTask& value) {
            if (!text) {
                value.after = RelocationTask::After::freed(outcome.deletedBytes());
                return;
            }
            value.after = RelocationTask::After::of(RelocationTask::After::Kind::check);
            value.notice =
                outcome.deletedCount() < 1 ? *text : "Freed " + byteCountText(outcome.deletedBytes()) + ". " + *text;
        });
        return;
    }
    // The sheet is gone, so only a problem is worth saying; the reloaded records already show a
    // success.
    if (text) records_.say(*text);
}

// Archives the record and nothing else: no file of the item is touched. The flag is set on the
// caller's copy, so a failed save leaves the shown record as it was.
void RelocationOperations::stopTracking(RelocationJournal journal) {
    // The engine or a running operation may be writing this very journal; an archive now could undo its record.
    if (busy.get() || cleanup_.busy.get()) {
        records_.say(std::string(busyText));
        return;
    }
    journal.archived = true;
    try {
        Relocation::save(journal, journals());
    } catch (const std::exception& error) {
        records_.say(std::string(error.what()));
        return;
    }
    records_.reloadRecords();
}

}  // namespace sorvel
