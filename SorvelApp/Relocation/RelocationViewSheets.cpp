// The screen's sheets and the record commands that ask first: the move confirmation, the task sheet that follows
// the operations' task, the record details, and the record dialogs.
#include "SorvelApp/Relocation/RelocationView.h"

#include "SorvelApp/Relocation/RelocationConfirmSheet.h"
#include "SorvelApp/Relocation/RelocationDetails.h"
#include "SorvelApp/Relocation/RelocationTaskSheet.h"
#include "SorvelApp/Telemetry/Logic/SorvelTelemetry.h"
#include "SorvelApp/Toolkit/Sheets.h"
#include "model/ScanHistory.h"

#include <QtCore/QPointer>

namespace sorvel {

namespace Record = RelocationRecordRules;

QWidget* RelocationView::dialogParent() const {
    // While the task sheet is up, a record dialog goes on it, never behind it.
    return taskWindow_ ? static_cast<QWidget*>(taskWindow_) : nullptr;
}

void RelocationView::refreshDrivesAndRecords() { records().refreshDrives(); }

// The acknowledgement is cleared on each opening, so consent given for an earlier move does not
// carry over to this one.
void RelocationView::openMoveConfirmation() {
    acknowledged_ = false;
    confirming_ = true;
    presentConfirmation();
}

// Ending the window leads to the callback set in presentConfirmation(), which clears the pointers.
// That callback ignores the result code: startAfterConfirm_ is what tells a confirmed move from a
// cancelled one.
void RelocationView::cancelMoveConfirmation() {
    confirming_ = false;
    if (confirmWindow_) Sheets::end(confirmWindow_, 0);
}

void RelocationView::acceptMoveConfirmation() {
    // The move is refused here as well as in the sheet, because this method can also be called
    // from outside it.
    if (!acknowledged_) return;
    services_.telemetry.trackFeatureAction(SorvelFeature::ssd, TelemetryAction::chooseSource);
    // Must be set before the window is ended, because the closing callback reads it to decide
    // whether to start the move.
    startAfterConfirm_ = true;
    confirming_ = false;
    if (confirmWindow_) Sheets::end(confirmWindow_, 1);
}

void RelocationView::toggleAcknowledged() {
    acknowledged_ = !acknowledged_;
    // The view holds the value and the sheet only displays it, so each change has to be passed on.
    if (confirmSheet_) confirmSheet_->setAcknowledged(acknowledged_);
}

void RelocationView::presentConfirmation() {
    // A second request while the sheet is up leaves the open one in place.
    if (confirmWindow_) return;
    RelocationRecords& r = records();
    RelocationCandidates& m = moveCandidates();
    std::vector<RelocationConfirmItem> items;
    // The rows are copied when the sheet opens and do not follow later changes. An item whose size
    // is not known goes in as 0 bytes.
    for (const auto& item : m.selectedItems())
        items.push_back(
            {item.id(), item.candidate.name, item.candidate.kind, item.bytes.value_or(0), item.candidate.warnings});
    RelocationConfirmDrive drive;
    if (const auto selected = r.selectedDrive()) drive = {selected->name, selected->available, selected->total};
    // The callback may run after the view has gone, so it holds a weak reference to a shared cell
    // containing the view's pointer. Both an expired cell and a null pointer in it mean that there
    // is no view left to touch.
    const auto self = std::weak_ptr<RelocationView*>(self_);
    auto* sheet = new RelocationConfirmSheet(items, drive, acknowledged_,
                                             {.toggle = [this] { toggleAcknowledged(); },
                                              .cancel = [this] { cancelMoveConfirmation(); },
                                              .move = [this] { acceptMoveConfirmation(); }});
    confirmSheet_ = sheet;
    confirmWindow_ = Sheets::present(window(), sheet, [self](int) {
        auto view = self.lock();
        if (!view || !*view) return;
        (*view)->confirmWindow_ = nullptr;
        (*view)->confirmSheet_ = nullptr;
        (*view)->confirming_ = false;
        (*view)->startMoveAfterConfirm();
    });
    // No window was presented, so the state is put back as if the confirmation had never opened.
    if (!confirmWindow_) {
        confirmSheet_ = nullptr;
        confirming_ = false;
    }
}

// The move starts only once the confirmation has gone, so the two sheets never stand together.
void RelocationView::startMoveAfterConfirm() {
    if (!startAfterConfirm_) return;
    // The flag is used up before the move starts, so one confirmation starts at most one move.
    startAfterConfirm_ = false;
    operations().moveSelected();
}

// Brings the sheet in line with the published task. No task closes it, a task without a window
// opens one, and otherwise the existing sheet is updated in place. It can be called on each
// redraw.
void RelocationView::updateTaskSheet() {
    const auto& task = operations().task.get();
    if (!task) {
        // The closing callback clears the pointers. As the task is already empty by then, it does
        // not ask the operations to close it again.
        if (taskWindow_) Sheets::end(taskWindow_, 0);
        return;
    }
    // Collects the records whose move waits for confirmation, so the sheet can tell those items
    // from the rest of the task.
    std::set<Uuid> ready;
    for (const auto& record : records().records.get())
        if (record.status.kind == RelocationStatus::Kind::readyToConfirm) ready.insert(record.id());
    // While the confirmation is still up the task sheet is not created, and a later call opens it.
    if (!taskWindow_ && !confirmWindow_) {
        const auto self = std::weak_ptr<RelocationView*>(self_);
        // Wraps an action so that it does nothing once the view has gone. The action receives the
        // view as an argument instead of capturing it, and the generic parameters let one wrapper
        // serve actions with and without arguments.
        auto alive = [self](auto act) {
            return [self, act](auto&&... arguments) {
                if (auto view = self.lock(); view && *view) act(**view, arguments...);
            };
        };
        RelocationSheetActions actions{
            .stop = alive([](RelocationView& view) { view.operations().stop(); }),
            .open =
                alive([](RelocationView& view, const RelocationMovedItem& item) { view.operations().open(item.id); }),
            .free = alive(
                [](RelocationView& view, const std::vector<Uuid>& ids) { view.operations().removeOriginals(ids); }),
            .undo = alive([](RelocationView& view, const RelocationMovedItem& item) {
                const auto& records = view.records().records.get();
                // The record is looked up by ID at the time of the click, because the list may
                // have changed since the sheet was drawn. A record that is no longer there ends
                // the action quietly.
                const auto found = std::find_if(records.begin(), records.end(),
                                                [&](const RelocationRecord& record) { return record.id() == item.id; });
                if (found == records.end()) return;
                // Copied because the callback below may run after the records list has been
                // replaced, which would leave found dangling.
                const RelocationJournal journal = found->journal;
                const auto weak = std::weak_ptr<RelocationView*>(view.self_);
                view.operations().cancelMove(item.id, [weak, journal] {
                    if (auto alive = weak.lock(); alive && *alive) (*alive)->confirmKeepDriveChanges(journal);
                });
            }),
            .close = alive([](RelocationView& view) { view.operations().closeTask(); }),
            .moveSomethingElse = alive([](RelocationView& view) { view.operations().closeTask(); }),
        };
        taskSheet_ = new RelocationTaskSheet(std::move(actions), services_.presentDialog);
        // The sheet is filled before it is presented, so it appears with the task's content.
        taskSheet_->update(*task, ready, isBusy());
        taskWindow_ = Sheets::present(window(), taskSheet_, [self](int) {
            auto view = self.lock();
            if (!view || !*view) return;
            (*view)->taskWindow_ = nullptr;
            (*view)->taskSheet_ = nullptr;
            // A sheet dismissed by the user leaves the task published, and the next update would
            // open it again unless the task is closed here. The pointers are cleared first, so an
            // update caused by closing finds no stale window.
            if ((*view)->operations().task.get()) (*view)->operations().closeTask();
        });
        if (!taskWindow_) {
            taskSheet_ = nullptr;
            return;
        }
        // The window manager's close is a dismissal like Escape: never while the task runs, frees or undoes.
        taskWindow_->mayClose = [self] {
            // With the view or the sheet gone there is nothing left to protect, so closing is
            // allowed. Otherwise the task shown in the sheet decides.
            auto view = self.lock();
            return !view || !*view || !(*view)->taskSheet_ ||
                   RelocationTaskRules::dismissable((*view)->taskSheet_->task());
        };
        return;
    }
    if (taskSheet_) taskSheet_->update(*task, ready, isBusy());
}

void RelocationView::showDetails(const RelocationJournal& journal) {
    details_ = journal;
    presentDetails();
}

void RelocationView::closeDetails() {
    details_.reset();
    if (detailsWindow_) Sheets::end(detailsWindow_, 0);
}

void RelocationView::presentDetails() {
    if (detailsWindow_ || !details_) return;
    const auto self = std::weak_ptr<RelocationView*>(self_);
    // The details are built from the journal and the drives as they are now, and the open sheet
    // does not follow later changes.
    auto* content = relocationRecordDetails(
        *details_, records().drives.get(), [this] { reveal(ScanHistory::directory().appending("Relocations", true)); },
        [this] { closeDetails(); });
    detailsWindow_ = Sheets::present(window(), content, [self](int) {
        auto view = self.lock();
        if (!view || !*view) return;
        (*view)->detailsWindow_ = nullptr;
        (*view)->details_.reset();
    });
    if (!detailsWindow_) details_.reset();
}

// Shows a dialog and runs the action only if it is confirmed. The callers' actions capture this
// directly, so the check made here is what keeps them from running on a destroyed view.
void RelocationView::confirmRecord(const Record::Dialog& dialog,
                                   const std::vector<std::pair<std::string, std::string>>& items,
                                   std::function<void()> confirmed) {
    const auto self = std::weak_ptr<RelocationView*>(self_);
    services_.presentDialog(dialog, items, dialogParent(), [self, confirmed] {
        if (auto view = self.lock(); view && *view) confirmed();
    });
}

void RelocationView::confirmKeepDriveChanges(const RelocationJournal& journal) {
    confirmRecord(Record::keepDriveChanges(journal), {}, [this, journal] { operations().moveBack(journal); });
}

// The callback covers the case where the operations need an answer about changes on the drive. It
// asks first, and moveBack() runs only once that dialog is confirmed.
void RelocationView::undoRecord(const RelocationJournal& journal) {
    const auto self = std::weak_ptr<RelocationView*>(self_);
    operations().undo(journal, [self, journal] {
        if (auto view = self.lock(); view && *view) (*view)->confirmKeepDriveChanges(journal);
    });
}

void RelocationView::runCommand(const RelocationRecord& record, Record::Command command) {
    // A copy is taken because record may refer into the published list, while the dialogs' actions
    // run later and need a journal of their own.
    const RelocationJournal journal = record.journal;
    // Turns the dialog's optional item into the list confirmRecord() expects: one entry when it is
    // present, none otherwise.
    auto single = [](const Record::Dialog& dialog) {
        std::vector<std::pair<std::string, std::string>> items;
        if (dialog.item) items.push_back(*dialog.item);
        return items;
    };
    switch (command) {
    case Record::Command::fix:
    case Record::Command::cancelSwitch: operations().fix(journal); break;
    case Record::Command::finishMove: operations().finishMove(journal); break;
    case Record::Command::details: showDetails(journal); break;
    case Record::Command::open: operations().open(journal.id); break;
    case Record::Command::undo: undoRecord(journal); break;
    // Stops tracking at once, whereas confirmStopTracking below reaches the same operation only
    // after a dialog.
    case Record::Command::keepAndHide: operations().stopTracking(journal); break;
    case Record::Command::confirmRemoveOriginal: {
        const auto dialog = Record::removeOriginal(journal);
        confirmRecord(dialog, single(dialog), [this, journal] { operations().confirmWorks(journal); });
        break;
    }
    case Record::Command::confirmMoveBack:
        confirmRecord(Record::moveBack(journal), {}, [this, journal] { operations().moveBack(journal); });
        break;
    case Record::Command::confirmStopTracking:
        confirmRecord(Record::stopTracking(journal), {}, [this, journal] { operations().stopTracking(journal); });
        break;
    case Record::Command::confirmRemoveDriveCopy: {
        const auto dialog = Record::removeDriveCopy(journal);
        confirmRecord(dialog, single(dialog), [this, journal] {
            // The journal is paired with the path to remove, here the copy at the move's
            // destination.
            operations().removeKept({{journal, journal.destination}});
        });
        break;
    }
    case Record::Command::confirmRemoveOldOriginal: {
        const auto dialog = Record::removeOldOriginal(journal);
        confirmRecord(dialog, single(dialog), [this, journal] {
            // The same operation as for the drive copy, but given the backup path, so the old
            // original is removed and not the destination.
            operations().removeKept({{journal, journal.backup}});
        });
        break;
    }
    }
}

}  // namespace sorvel
