// What a moved item's row under Moved items shows and offers, and the texts of the dialogs its buttons open:
// plain values worked out from the record the controller last loaded.
#pragma once

#include "SorvelApp/Relocation/Logic/RelocationRecord.h"

#include <optional>
#include <string>
#include <vector>

namespace sorvel::RelocationRecordRules {

// The label's colours, which the view picks: quiet, something to look at, a stopped move, safely on the drive.
enum class StatusTone { muted, attention, stopped, onDrive };

struct StatusLabel {
    std::string text;
    StatusTone tone = StatusTone::muted;
};

// What a record button does when pressed.
enum class Command {
    fix,
    details,
    confirmRemoveOriginal,
    open,
    undo,
    confirmMoveBack,
    confirmStopTracking,
    finishMove,
    cancelSwitch,  // the same controller operation as fix
    confirmRemoveOldOriginal,
    confirmRemoveDriveCopy,
    keepAndHide,
};
enum class ButtonStyle { primary, secondary, link };

struct Button {
    std::string title;
    ButtonStyle style = ButtonStyle::secondary;
    Command command = Command::details;
    std::string tooltip;
    bool enabled = true;  // false: it needs the record's drive, which is not connected
    bool operator==(const Button&) const = default;
};

StatusLabel statusLabel(const RelocationRecord& record);
// The row's explanation and buttons follow the record's drive: a step that needs the drive waits for it, and the
// refusal a step met while the drive was away is not shown once it is back.
std::optional<std::string> problemText(const RelocationRecord& record);
std::vector<Button> buttons(const RelocationRecord& record);
// The context menu's reveal entry for the copy on the drive.
std::string revealDriveCopyTitle(const RelocationJournal& journal);

// A confirmation before a record operation.
struct Dialog {
    std::string title;
    std::optional<std::string> summary;
    std::string message;
    // The file concerned, when the dialog lists one: its name and path.
    std::optional<std::pair<std::string, std::string>> item;
    std::string action;
    bool destructive = false;
};

Dialog removeOriginal(const RelocationJournal& journal);
Dialog moveBack(const RelocationJournal& journal);
Dialog stopTracking(const RelocationJournal& journal);
// A leftover after a move back: the copy on the drive, or the original from before the move.
Dialog removeDriveCopy(const RelocationJournal& journal);
Dialog removeOldOriginal(const RelocationJournal& journal);
Dialog keepDriveChanges(const RelocationJournal& journal);

}  // namespace sorvel::RelocationRecordRules
