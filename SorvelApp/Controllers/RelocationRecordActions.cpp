// Undo, fix and finish of one move record, the task sheet's undo, and opening a moved item.
#include "RelocationController.h"

#include "SorvelScanner/Relocation/RelocationNeedsCopyBack.h"
#include "SorvelScanner/RelocationEngine/RelocationEngine.h"
#include "platform/PathComponents.h"

#include <unistd.h>

#include <utility>

namespace sorvel {

namespace {

std::optional<RelocationJournal> journalOf(const std::vector<RelocationRecord>& records, const Uuid& id) {
    for (const auto& record : records)
        if (record.journal.id == id) return record.journal;
    return std::nullopt;
}

}  // namespace

void RelocationController::runRecordTask(Work work, std::function<bool(std::exception_ptr)> handleError,
                                         std::function<void()> onSuccess) {
    detach<RelocationJournal>(std::move(work),
                              [this, handleError = std::move(handleError), onSuccess = std::move(onSuccess)](
                                  std::optional<RelocationJournal> journal, std::exception_ptr error) {
                                  finishOperation(journal ? "succeeded" : "failed");
                                  endOperation();
                                  if (journal) {
                                      if (onSuccess) onSuccess();
                                  } else if (!handleError || !handleError(error)) {
                                      message = describe(error);
                                  }
                              });
}

void RelocationController::undo(const RelocationJournal& journal, std::function<void()> changedCopy) {
    if (!beginOperation(preparingMoveLabel)) return;
    message = std::nullopt;
    inMotion_.insert(journal.id);
    startOperation("relocation_rollback");
    runRecordTask([journal, directory = journals()] { return Relocation::rollback(journal, directory); },
                  [changedCopy = std::move(changedCopy)](std::exception_ptr error) {
                      if (!isError<RelocationNeedsCopyBack>(error)) return false;
                      if (changedCopy) changedCopy();
                      return true;
                  },
                  {});
}

void RelocationController::fix(const RelocationJournal& journal) {
    track("recovery");
    if (!beginOperation(preparingMoveLabel)) return;
    message = std::nullopt;
    inMotion_.insert(journal.id);
    startOperation("relocation_rollback");
    runRecordTask([journal, directory = journals()] { return Relocation::recover(journal, directory); }, {}, {});
}

void RelocationController::finishMove(const RelocationJournal& journal) {
    std::optional<RelocationLauncherSource> launcher;
    if (auto executable = environment_.launcherExecutable ? environment_.launcherExecutable() : std::nullopt) {
        launcher = RelocationLauncherSource{*executable, std::nullopt};
        if (journal.kind == RelocationKind::app && environment_.launcherIcon)
            launcher->icon = environment_.launcherIcon(journal.source);
    }
    const std::string path = PathComponents::standardized(journal.source.path);
    if (!beginOperation(preparingMoveLabel)) return;
    message = std::nullopt;
    inMotion_.insert(journal.id);
    startOperation("relocation_activate");
    runRecordTask(
        [journal, launcher, path, running = environment_.runningApplications, directory = journals()] {
            return Relocation::activate(journal, directory, launcher,
                                        [&] { refuseIfRunning(running(), path, journal.bundleID, journal.name); });
        },
        {}, {});
}

void RelocationController::cancelMove(const Uuid& id, std::function<void()> changedCopy) {
    const auto journal = journalOf(records.get(), id);
    if (!journal || !task.get()) return;
    const Uuid taskID = task.get()->id;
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
    message = std::nullopt;
    inMotion_.insert(id);
    startOperation("relocation_rollback");
    const auto ours = [this, taskID] { return task.get() && task.get()->id == taskID; };
    runRecordTask([journal = *journal, directory = journals()] { return Relocation::rollback(journal, directory); },
                  [this, ours, changedCopy = std::move(changedCopy)](std::exception_ptr error) {
                      if (!ours()) return false;
                      const bool changed = isError<RelocationNeedsCopyBack>(error);
                      changeTask([&](RelocationTask& value) {
                          value.after = RelocationTask::After::of(RelocationTask::After::Kind::check);
                          if (!changed) value.notice = describe(error);
                      });
                      if (changed && changedCopy) changedCopy();
                      return true;
                  },
                  [this, ours] {
                      if (ours())
                          changeTask([](RelocationTask& value) {
                              value.after = RelocationTask::After::of(RelocationTask::After::Kind::undone);
                          });
                  });
}

void RelocationController::open(const Uuid& id) {
    const auto journal = journalOf(records.get(), id);
    if (!journal) return;
    track("open");
    const std::optional<Uuid> taskID = task.get() ? std::optional(task.get()->id) : std::nullopt;
    const std::string quoted = "\u201C" + journal->name + "\u201D didn't open. ";
    if (journal->kind == RelocationKind::app) {
        if (!environment_.openApplication) return recordOpenResult(id, taskID, quoted + "Nothing can open apps here.");
        environment_.openApplication(journal->source, [post = steps_->mainThread(), this, id, taskID,
                                                       quoted](std::optional<std::string> failure) {
            std::optional<std::string> text;
            if (failure) text = quoted + *failure;
            post([this, id, taskID, text] { recordOpenResult(id, taskID, text); });
        });
        return;
    }
    const bool opened = environment_.openURL && environment_.openURL(journal->source);
    std::optional<std::string> text;
    // The link leads to the folder on the drive: when it can be followed the drive is there, and what is missing is
    // a program that opens folders.
    if (!opened && ::access(journal->source.path.c_str(), F_OK) == 0)
        text = quoted + std::string(noFolderProgramText);
    else if (!opened)
        text = quoted + "Check that \u201C" + journal->destinationVolumeName + "\u201D is connected.";
    recordOpenResult(id, taskID, text);
}

void RelocationController::recordOpenResult(const Uuid& id, std::optional<Uuid> taskID,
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
    if (text) message = std::move(text);
}

}  // namespace sorvel
