/*
 * Runs the sheets for confirming a move, following its task and showing a record's details, and
 * turns record commands into calls on the operations. An accepted confirmation sets a flag, its
 * sheet ends, and the end handler then starts the move; updateTaskSheet() shows, refreshes or ends
 * the task sheet to match the current task. The window pointers double as the state of what is up:
 * end handlers clear them, and the presenting methods check them to avoid a second sheet.
 * Callbacks that may outlive this object go through `lifetime_`.
 */
#include "SorvelApp/Relocation/RelocationSheets.h"

#include "SorvelApp/Relocation/RelocationConfirmSheet.h"
#include "SorvelApp/Relocation/RelocationDetails.h"
#include "SorvelApp/Relocation/RelocationTaskSheet.h"
#include "SorvelApp/Telemetry/Logic/SorvelTelemetry.h"
#include "SorvelApp/Toolkit/Sheets.h"
#include "model/ScanHistory.h"

#include <QtWidgets/QWidget>

#include <algorithm>
#include <set>

namespace sorvel {

namespace Record = RelocationRecordRules;

RelocationSheets::RelocationSheets(Services services) : services_(std::move(services)) {}

RelocationSheets::~RelocationSheets() {
    // The sheets' buttons act on this screen: they go with it.
    lifetime_.end();
    // With the lifetime already ended, the guarded end handlers no longer run, so ending the task
    // sheet here closes its window without calling closeTask().
    for (SheetWindow* sheet : {confirmWindow_, taskWindow_, detailsWindow_})
        if (sheet) Sheets::end(sheet, 0);
}

QWidget* RelocationSheets::dialogParent() const {
    // While the task sheet is up, a record dialog goes on it, never behind it.
    return taskWindow_ ? static_cast<QWidget*>(taskWindow_) : nullptr;
}

// The acknowledgement is cleared before the sheet is built, so a tick given for an earlier move
// does not carry over.
void RelocationSheets::openMoveConfirmation() {
    acknowledged_ = false;
    confirming_ = true;
    presentConfirmation();
}

void RelocationSheets::cancelMoveConfirmation() {
    confirming_ = false;
    if (confirmWindow_) Sheets::end(confirmWindow_, 0);
}

// Does nothing until the user has acknowledged. `startAfterConfirm_` must be set before the sheet
// is ended, because the end handler reads it to tell acceptance from cancelling.
void RelocationSheets::acceptMoveConfirmation() {
    if (!acknowledged_) return;
    services_.telemetry.trackFeatureAction(SorvelFeature::ssd, TelemetryAction::chooseSource);
    startAfterConfirm_ = true;
    confirming_ = false;
    if (confirmWindow_) Sheets::end(confirmWindow_, 1);
}

// The value is held here and pushed to the sheet, so what the user sees ticked and what
// acceptMoveConfirmation() checks are the same.
void RelocationSheets::toggleAcknowledged() {
    acknowledged_ = !acknowledged_;
    if (confirmSheet_) confirmSheet_->setAcknowledged(acknowledged_);
}

void RelocationSheets::presentConfirmation() {
    if (confirmWindow_) return;
    RelocationRecords& r = services_.records;
    RelocationCandidates& m = services_.candidates;
    std::vector<RelocationConfirmItem> items;
    // An item whose size is not known is passed on as 0 bytes.
    for (const auto& item : m.selectedItems())
        items.push_back(
            {item.id(), item.candidate.name, item.candidate.kind, item.bytes.value_or(0), item.candidate.warnings});
    RelocationConfirmDrive drive;
    if (const auto selected = r.selectedDrive()) drive = {selected->name, selected->available, selected->total};
    auto* sheet = new RelocationConfirmSheet(items, drive, acknowledged_,
                                             {.toggle = [this] { toggleAcknowledged(); },
                                              .cancel = [this] { cancelMoveConfirmation(); },
                                              .move = [this] { acceptMoveConfirmation(); }});
    confirmSheet_ = sheet;
    // The window pointer must be cleared before the move starts: updateTaskSheet() opens no task
    // sheet while `confirmWindow_` is set. The same handler serves cancelling, where the start
    // flag is unset and nothing is moved.
    confirmWindow_ = Sheets::present(services_.host->window(), sheet, lifetime_.guard([this](int) {
        confirmWindow_ = nullptr;
        confirmSheet_ = nullptr;
        confirming_ = false;
        startMoveAfterConfirm();
    }));
    // If no window came up, the state is reset here so that a later request can present again.
    if (!confirmWindow_) {
        confirmSheet_ = nullptr;
        confirming_ = false;
    }
}

// The move starts only once the confirmation has gone, so the two sheets never stand together.
void RelocationSheets::startMoveAfterConfirm() {
    if (!startAfterConfirm_) return;
    // Cleared before the move starts, so cancelling a later confirmation cannot start a move on an
    // old acceptance.
    startAfterConfirm_ = false;
    services_.operations.moveSelected();
}

// Has three outcomes: without a task an open sheet is ended, with a task and no sheet one is
// presented, and an open sheet is refreshed in place. While the confirmation is still up no task
// sheet is made, so another call is needed after it has gone.
void RelocationSheets::updateTaskSheet() {
    const auto& task = services_.operations.task.get();
    if (!task) {
        if (taskWindow_) Sheets::end(taskWindow_, 0);
        return;
    }
    // Collected anew on each call, since records can become ready while the sheet is up.
    std::set<Uuid> ready;
    for (const auto& record : services_.records.records.get())
        if (record.status.kind == RelocationStatus::Kind::readyToConfirm) ready.insert(record.id());
    if (!taskWindow_ && !confirmWindow_) {
        RelocationOperations& operations = services_.operations;
        RelocationSheetActions actions{
            .stop = lifetime_.guard([&operations] { operations.stop(); }),
            .open = lifetime_.guard([&operations](const RelocationMovedItem& item) { operations.open(item.id); }),
            .free = lifetime_.guard([&operations](const std::vector<Uuid>& ids) { operations.removeOriginals(ids); }),
            .undo = lifetime_.guard([this](const RelocationMovedItem& item) {
                // The record is looked up at the click because the list may have changed since the
                // sheet was built; if it is gone, nothing happens.
                const auto& records = services_.records.records.get();
                const auto found = std::find_if(records.begin(), records.end(),
                                                [&](const RelocationRecord& record) { return record.id() == item.id; });
                if (found == records.end()) return;
                // `found` points into the records list, which the operation may change, so the
                // journal is copied before cancelMove() and for the question that may follow.
                const RelocationJournal journal = found->journal;
                services_.operations.cancelMove(item.id,
                                                lifetime_.guard([this, journal] { confirmKeepDriveChanges(journal); }));
            }),
            .close = lifetime_.guard([&operations] { operations.closeTask(); }),
            .moveSomethingElse = lifetime_.guard([&operations] { operations.closeTask(); }),
        };
        taskSheet_ = new RelocationTaskSheet(std::move(actions), services_.presentDialog);
        // Filled before it is presented, so the sheet does not first appear without its task.
        taskSheet_->update(*task, ready, services_.busy());
        // The pointers are cleared before closeTask(), so a call that leads back to
        // updateTaskSheet() does not try to end this window again. A task still present means the
        // sheet was dismissed by the user; if the task went first, there is nothing left to close.
        taskWindow_ = Sheets::present(services_.host->window(), taskSheet_, lifetime_.guard([this](int) {
            taskWindow_ = nullptr;
            taskSheet_ = nullptr;
            if (services_.operations.task.get()) services_.operations.closeTask();
        }));
        if (!taskWindow_) {
            taskSheet_ = nullptr;
            return;
        }
        // The window manager's close is a dismissal like Escape: never while the task runs, frees or undoes.
        taskWindow_->mayClose = [ask = lifetime_.guard([this](bool& closable) {
            closable = !taskSheet_ || RelocationTaskRules::dismissable(taskSheet_->task());
        })]() mutable {
            // Starts as true so that the window can still close once the guard has ended and `ask`
            // no longer sets a value.
            bool closable = true;
            ask(closable);
            return closable;
        };
        return;
    }
    if (taskSheet_) taskSheet_->update(*task, ready, services_.busy());
}

void RelocationSheets::showDetails(const RelocationJournal& journal) {
    details_ = journal;
    presentDetails();
}

void RelocationSheets::closeDetails() {
    details_.reset();
    if (detailsWindow_) Sheets::end(detailsWindow_, 0);
}

// Needs `details_` to be set and no details sheet to be up. The content is built from the journal
// right here, so resetting `details_` later does not disturb the sheet.
void RelocationSheets::presentDetails() {
    if (detailsWindow_ || !details_) return;
    auto* content = relocationRecordDetails(
        *details_, services_.records.drives.get(),
        [this] { services_.reveal(ScanHistory::directory().appending("Relocations", true)); },
        [this] { closeDetails(); });
    detailsWindow_ = Sheets::present(services_.host->window(), content, lifetime_.guard([this](int) {
        detailsWindow_ = nullptr;
        details_.reset();
    }));
    if (!detailsWindow_) details_.reset();
}

// The parent is chosen at the moment of asking, and the guard drops a yes that arrives after this
// object has gone.
void RelocationSheets::confirmRecord(const Record::Dialog& dialog,
                                     const std::vector<std::pair<std::string, std::string>>& items,
                                     std::function<void()> confirmed) {
    services_.presentDialog(dialog, items, dialogParent(), lifetime_.guard(std::move(confirmed)));
}

// A yes moves the item back through moveBack(); both undo paths, from the task sheet and from a
// record, can end here.
void RelocationSheets::confirmKeepDriveChanges(const RelocationJournal& journal) {
    confirmRecord(Record::keepDriveChanges(journal), {}, [this, journal] { services_.operations.moveBack(journal); });
}

void RelocationSheets::undoRecord(const RelocationJournal& journal) {
    services_.operations.undo(journal, lifetime_.guard([this, journal] { confirmKeepDriveChanges(journal); }));
}

// Some commands run at once, while those named confirm... ask first and act in the callback. The
// journal is copied because `record` may belong to a row that the command itself causes to be
// updated, and because the callbacks run later.
void RelocationSheets::runCommand(const RelocationRecord& record, Record::Command command) {
    const RelocationJournal journal = record.journal;
    // Turns the dialog's optional item into the list the presenter takes: one entry, or none.
    auto single = [](const Record::Dialog& dialog) {
        std::vector<std::pair<std::string, std::string>> items;
        if (dialog.item) items.push_back(*dialog.item);
        return items;
    };
    switch (command) {
    case Record::Command::fix:
    case Record::Command::cancelSwitch: services_.operations.fix(journal); break;
    case Record::Command::finishMove: services_.operations.finishMove(journal); break;
    case Record::Command::details: showDetails(journal); break;
    case Record::Command::open: services_.operations.open(journal.id); break;
    case Record::Command::undo: undoRecord(journal); break;
    // Reaches the same stopTracking() as confirmStopTracking below, but without a question.
    case Record::Command::keepAndHide: services_.operations.stopTracking(journal); break;
    case Record::Command::confirmRemoveOriginal: {
        const auto dialog = Record::removeOriginal(journal);
        confirmRecord(dialog, single(dialog), [this, journal] { services_.operations.confirmWorks(journal); });
        break;
    }
    case Record::Command::confirmMoveBack:
        confirmRecord(Record::moveBack(journal), {}, [this, journal] { services_.operations.moveBack(journal); });
        break;
    case Record::Command::confirmStopTracking:
        confirmRecord(Record::stopTracking(journal), {},
                      [this, journal] { services_.operations.stopTracking(journal); });
        break;
    case Record::Command::confirmRemoveDriveCopy: {
        const auto dialog = Record::removeDriveCopy(journal);
        confirmRecord(dialog, single(dialog), [this, journal] {
            // The location passed along decides what is removed: here the copy at the destination,
            // in the next case the backup of the original.
            services_.operations.removeKept({{journal, journal.destination}});
        });
        break;
    }
    case Record::Command::confirmRemoveOldOriginal: {
        const auto dialog = Record::removeOldOriginal(journal);
        confirmRecord(dialog, single(dialog), [this, journal] {
            services_.operations.removeKept({{journal, journal.backup}});
        });
        break;
    }
    }
}

}  // namespace sorvel
