// Moving the selected items to the picked drive, one after another, and moving one item back.
#include "RelocationController.h"

#include "SorvelScanner/Cleanup/CleanupCoordinator.h"
#include "SorvelScanner/Policy/ReviewFailure.h"
#include "SorvelScanner/RelocationEngine/RelocationEngine.h"
#include "platform/PathComponents.h"

#include <algorithm>
#include <utility>

namespace sorvel {

struct RelocationController::Move {
    std::vector<RelocationItem> items;
    FileURL destination;
    FilePolicy policy;
    std::optional<FileURL> executable;
    std::shared_ptr<RelocationCancellation> cancellation;
    Uuid taskID;
};

namespace {

RelocationMovedItem movedItem(const RelocationJournal& journal) {
    return {journal.id, journal.name, journal.kind, journal.bytes, journal.source, journal.destinationVolumeName};
}

RelocationTask newTask(RelocationTask::Kind kind, std::string drive) {
    RelocationTask task;
    task.kind = kind;
    task.drive = std::move(drive);
    return task;
}

}  // namespace

void RelocationController::refuseIfRunning(const std::vector<RunningApplication>& running, const std::string& path,
                                           const std::optional<std::string>& bundleID, const std::string& name) {
    for (const auto& app : running) {
        const bool samePlace = app.bundleURL && PathComponents::standardized(app.bundleURL->path) == path;
        const bool sameApp = bundleID && app.bundleIdentifier == bundleID;
        if (samePlace || sameApp) throw ReviewFailure("\u201C" + name + "\u201D is open. Quit it, then try again.");
    }
}

RelocationProgressHandler RelocationController::progressFor(const std::string& name, const Uuid& taskID, bool back) {
    return [post = steps_->mainThread(), this, name, taskID, back](const RelocationProgress& progress) {
        post([this, progress, name, taskID, back] { publishMoveProgress(progress, name, taskID, back); });
    };
}

void RelocationController::publishMoveProgress(const RelocationProgress& progress, const std::string& name,
                                               const Uuid& taskID, bool back) {
    // A report of an earlier task never lands on a later one; a move's late report never on its finished task.
    if (!task.get() || task.get()->id != taskID || (!back && task.get()->finished)) return;
    changeTask([&](RelocationTask& value) {
        value.progress = progress;
        if (progress.stage == RelocationProgress::Stage::switching) value.cancellable = false;
    });
    updateLabel(progress.stage, name, back);
}

void RelocationController::moveSelected() {
    const auto drive = selectedDrive();
    if (!drive) return;
    if (!beginOperation(preparingMoveLabel)) return;
    auto move = std::make_shared<Move>(
        Move{selectedItems(), drive->url.appending(Relocation::destinationFolderName, true), cleanup_.currentPolicy(),
             environment_.launcherExecutable ? environment_.launcherExecutable() : std::nullopt, nullptr, Uuid()});
    RelocationTask value = newTask(RelocationTask::Kind::move, drive->name);
    for (const auto& item : move->items) {
        value.names.push_back(item.candidate.name);
        value.kinds.push_back(item.candidate.kind);
    }
    move->taskID = value.id;
    publishTask(std::move(value));
    move->cancellation = cancellation_;
    steps_->mainThread()([this, move] { moveItem(move, 0); });
}

void RelocationController::moveItem(const std::shared_ptr<Move>& move, std::size_t position) {
    const auto appendOutcome = [this, move](const std::string& name, RelocationTask::Outcome outcome) {
        if (task.get() && task.get()->id == move->taskID)
            changeTask([&](RelocationTask& value) { value.outcomes.push_back({name, std::move(outcome)}); });
    };
    while (position < move->items.size() && move->cancellation->isCancelled())
        appendOutcome(move->items[position++].candidate.name, RelocationTask::Cancelled{});
    if (position == move->items.size()) return moveEnded(move->taskID);

    const RelocationItem item = move->items[position];
    const std::string name = item.candidate.name;
    movingSource_ = item.url.path;
    if (task.get() && task.get()->id == move->taskID)
        changeTask([&](RelocationTask& value) {
            value.index = position;
            value.cancellable = true;
            value.progress = {RelocationProgress::Stage::checking, 0, 0, name};
        });
    std::optional<RelocationLauncherSource> launcher;
    if (move->executable) {
        launcher = RelocationLauncherSource{*move->executable, std::nullopt};
        if (item.candidate.kind == RelocationKind::app && environment_.launcherIcon)
            launcher->icon = environment_.launcherIcon(item.url);
    }
    startOperation("relocation_copy");
    std::function<RelocationJournal()> worker =
        [source = item.url, move, progress = progressFor(name, move->taskID, false), name, launcher,
         path = PathComponents::standardized(item.url.path), bundleID = item.candidate.bundleID,
         running = environment_.runningApplications, directory = journals(), own = environment_.ownBundleID] {
            const RelocationJournal planned =
                Relocation::plan(source, move->destination, move->policy, move->cancellation.get(), own);
            RelocationJournal copied = Relocation::copy(planned, directory, move->cancellation.get(), progress);
            if (move->cancellation->isCancelled()) {
                // A rollback that fails is the item's failure: what it left is not a clean cancel.
                Relocation::rollback(copied, directory);
                throw RelocationCancelled();
            }
            progress({RelocationProgress::Stage::switching, planned.bytes, planned.bytes, name});
            return Relocation::activate(std::move(copied), directory, launcher,
                                        [&] { refuseIfRunning(running(), path, bundleID, name); });
        };
    detach<RelocationJournal>(std::move(worker),
                              [this, move, position, name, appendOutcome](std::optional<RelocationJournal> journal,
                                                                          std::exception_ptr error) {
                                  movingSource_.reset();
                                  auto [status, outcome] = moveResult(journal, error);
                                  finishOperation(status);
                                  appendOutcome(name, std::move(outcome));
                                  if (journal) {
                                      auto remaining = selection.get();
                                      if (remaining.erase(move->items[position].url.path) != 0)
                                          selection = std::move(remaining);
                                  }
                                  moveItem(move, position + 1);
                              });
}

std::pair<std::string_view, RelocationTask::Outcome>
RelocationController::moveResult(const std::optional<RelocationJournal>& journal, const std::exception_ptr& error) {
    if (journal && journal->phase == RelocationPhase::active)
        return {"succeeded", RelocationTask::Moved{movedItem(*journal)}};
    if (journal) return {"failed", RelocationTask::Failed{journal->error.value_or("The move didn't finish.")}};
    if (isError<RelocationCancelled>(error)) return {"cancelled", RelocationTask::Cancelled{}};
    return {"failed", RelocationTask::Failed{describe(error)}};
}

void RelocationController::moveEnded(const Uuid& taskID) {
    if (task.get() && task.get()->id == taskID) changeTask([](RelocationTask& value) { value.finished = true; });
    cancellation_.reset();
    endOperation();
}

void RelocationController::moveBack(const RelocationJournal& journal) {
    if (!beginOperation(preparingMoveBackLabel)) return;
    RelocationTask value = newTask(RelocationTask::Kind::moveBack, journal.destinationVolumeName);
    value.names = {journal.name};
    value.kinds = {journal.kind};
    const Uuid taskID = value.id;
    publishTask(std::move(value));
    inMotion_.insert(journal.id);
    startOperation("relocation_rollback");
    std::function<RelocationJournal()> worker = [journal, cancellation = cancellation_, directory = journals(),
                                                 progress = progressFor(journal.name, taskID, true)] {
        return Relocation::moveBack(journal, directory, cancellation.get(), progress);
    };
    detach<RelocationJournal>(std::move(worker), [this, journal, taskID](std::optional<RelocationJournal> returned,
                                                                         std::exception_ptr error) {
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
        if (task.get() && task.get()->id == taskID)
            changeTask([&](RelocationTask& current) {
                current.outcomes.push_back({journal.name, std::move(outcome)});
                current.finished = true;
            });
        cancellation_.reset();
        endOperation();
    });
}

}  // namespace sorvel
