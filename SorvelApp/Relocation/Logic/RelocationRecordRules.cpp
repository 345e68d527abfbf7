/*
 * Turns one move record into what its row shows (a label, an explanation and a list of buttons)
 * and words the dialogs about a record. Nothing is stored or performed here: each function reads
 * the record or journal it is given and returns plain values. statusLabel, problemText and buttons
 * each switch on the same status kind, so a new kind needs an answer in all three, and what the
 * explanation promises has to match the buttons offered. The dialogs read only the journal, whose
 * recorded names, paths and size fill the texts.
 */
#include "SorvelApp/Relocation/Logic/RelocationRecordRules.h"

#include "SorvelApp/Relocation/Logic/RelocationWording.h"
#include "SorvelScanner/Relocation/Relocation.h"

namespace sorvel::RelocationRecordRules {

namespace Wording = RelocationWording;

namespace {

using StatusKind = RelocationStatus::Kind;

std::string size(const RelocationJournal& journal) { return Wording::bytes(journal.bytes); }
// The drive's name as the journal recorded it, which after a rename differs from
// status.currentName. The reference points into the journal, so it is valid only while that
// journal lives.
const std::string& drive(const RelocationJournal& journal) { return journal.destinationVolumeName; }

// The journal's last failure, unless it was only that the drive was away and the drive is back.
std::optional<std::string> lastError(const RelocationRecord& record) {
    const auto& error = record.journal.error;
    // Errors are kept as text, so the "drive away" failure is recognised by building the same
    // sentence again for this journal. If the wording of notConnectedText changes, an error stored
    // with the old wording no longer matches and stays visible after the drive is back.
    if (error && record.driveConnected && *error == Relocation::notConnectedText(record.journal)) return std::nullopt;
    return error;
}

// A button that acts on the copy on the drive: usable only while the drive is connected.
Button needingDrive(Button button, const RelocationRecord& record) {
    // The button came in by value, so only this copy changes. The reason replaces whatever tooltip
    // it had; with the drive connected it goes back untouched.
    if (!record.driveConnected) {
        button.enabled = false;
        button.tooltip = Relocation::notConnectedText(record.journal);
    }
    return button;
}

StatusLabel amberLabel(std::string text) { return {std::move(text), StatusTone::attention}; }
StatusLabel mutedLabel(std::string text) { return {std::move(text), StatusTone::muted}; }

// Shared by the two dialogs for leftovers. The title is spliced from the pieces, so `what` needs
// its own article and `location` its own preposition: "the copy" and "on this Mac" read as "Remove
// the copy of … on this Mac?". The message says the item is already back, so this fits only a
// record that has been moved back.
Dialog removeLeftover(const RelocationJournal& journal, const std::string& what, const std::string& location,
                      const FileURL& url) {
    return {
        .title = "Remove " + what + " of " + Wording::quoted(journal.name) + " " + location + "?",
        .summary = "About " + size(journal),
        .message = Wording::quoted(journal.name) +
                   " is back at its original place on this Mac. This permanently deletes the extra copy, bypasses "
                   "Trash and can't be undone.",
        .item = std::pair{journal.name, url.path},
        .action = "Remove copy",
        .destructive = true,
    };
}

}  // namespace

StatusLabel statusLabel(const RelocationRecord& record) {
    const auto& journal = record.journal;
    // There is no default case, so a compiler that checks switches over enums can point out a kind
    // added later.
    switch (record.status.kind) {
    case StatusKind::backOnMac: return mutedLabel("Back on this Mac");
    case StatusKind::driveRenamed: return amberLabel("Drive renamed to " + Wording::quoted(record.status.currentName));
    case StatusKind::needsRecovery: return {"Stopped part-way", StatusTone::stopped};
    // The amount is the journal's recorded size, the same figure the confirm button and the
    // removal dialog show.
    case StatusKind::readyToConfirm: return amberLabel("Check it works, then free " + size(journal));
    case StatusKind::onDrive: return {"On " + Wording::quoted(drive(journal)), StatusTone::onDrive};
    case StatusKind::driveMissing: return mutedLabel(Wording::quoted(drive(journal)) + " isn't connected");
    case StatusKind::linkReplaced:
        return amberLabel(journal.kind == RelocationKind::app ? "A new copy is on this Mac"
                                                              : "The original location changed");
    case StatusKind::readyToSwitch: return amberLabel("Copied, not switched yet");
    case StatusKind::cancelled: return mutedLabel("Cancelled");
    }
    // Reached only if the kind holds a value outside the cases above; the row then gets an empty,
    // quiet label.
    return mutedLabel("");
}

std::optional<std::string> problemText(const RelocationRecord& record) {
    const auto& journal = record.journal;
    const auto& status = record.status;
    switch (status.kind) {
    case StatusKind::backOnMac:
        // With both leftovers present only the original is explained, as this test comes first;
        // buttons still offers to remove each of them.
        if (status.outdatedOriginal)
            return "The original from before the move is still on this Mac, next to the version you brought back.";
        // The hint to connect appears under the same condition that makes needingDrive disable the
        // removal button.
        if (status.copyOnDrive)
            return "A copy is still on " + Wording::quoted(drive(journal)) + "." +
                   (record.driveConnected ? "" : " Connect it to remove the copy.");
        return std::nullopt;
    case StatusKind::driveRenamed:
        // Both names are needed: a drive recorded as "Work" and now called "Work 2" gives "Rename
        // Work 2 back to Work", each name quoted.
        return "Links still use the name " + Wording::quoted(drive(journal)) + ". Rename " +
               Wording::quoted(status.currentName) + " back to " + Wording::quoted(drive(journal)) + " in Finder.";
    case StatusKind::needsRecovery:
        // A recorded failure takes the place of the general sentence. If that failure was only the
        // missing drive and the drive is back, lastError returns nothing and the general sentence
        // shows.
        return lastError(record).value_or("A step was interrupted. Fix puts everything back safely.");
    case StatusKind::readyToConfirm:
        return "Open it from its usual place to make sure it works. The original is still on this Mac until you "
               "confirm.";
    case StatusKind::driveMissing:
        // The sentence about Undo depends on the same phase test that makes buttons offer Undo;
        // change the two together, or the row mentions a button it doesn't have.
        return "Connect " + Wording::quoted(drive(journal)) + " to open it." +
               (journal.phase == RelocationPhase::active ? " Undo works without the drive." : "");
    case StatusKind::linkReplaced:
        if (journal.kind == RelocationKind::app)
            return "The app probably reinstalled itself during an update. The copy on " +
                   Wording::quoted(drive(journal)) + " is older.";
        return "Something else is now at the original location, so Sorvel leaves it alone.";
    case StatusKind::readyToSwitch:
        // Tested before the last error, so while the drive is away the row gives the same reason
        // as the tooltip of the disabled "Finish move", not an older failure.
        if (!record.driveConnected) return Relocation::notConnectedText(journal);
        return lastError(record).value_or("Finish to start using the copy on the drive, or cancel to remove it.");
    case StatusKind::onDrive:
    case StatusKind::cancelled: return std::nullopt;
    }
    return std::nullopt;
}

// Buttons are listed in the order given here and filled by position: title, style, command,
// tooltip. Reordering the fields of Button would therefore break these lists. `enabled` keeps its
// default of true unless needingDrive clears it.
std::vector<Button> buttons(const RelocationRecord& record) {
    const auto& journal = record.journal;
    const auto& status = record.status;
    using enum ButtonStyle;
    switch (status.kind) {
    case StatusKind::needsRecovery:
        return {{"Fix", primary, Command::fix, {}}, {"Details", link, Command::details, {}}};
    case StatusKind::readyToConfirm:
        return {{"It works \u2014 free " + size(journal), primary, Command::confirmRemoveOriginal, {}},
                {"Open", secondary, Command::open,
                 "Open " + Wording::quoted(journal.name) + " from its usual place to check that it works."},
                {"Undo", secondary, Command::undo, {}}};
    case StatusKind::onDrive: return {{"Move back", secondary, Command::confirmMoveBack, {}}};
    case StatusKind::driveRenamed:
    case StatusKind::driveMissing:
        // Undo isn't wrapped in needingDrive because it is offered here just when the drive is
        // missing or renamed. In another phase the row has no buttons, only its explanation.
        if (journal.phase == RelocationPhase::active) return {{"Undo", secondary, Command::undo, {}}};
        return {};
    case StatusKind::linkReplaced:
        return {{"Details", secondary, Command::details, {}},
                {"Stop tracking", link, Command::confirmStopTracking, {}}};
    case StatusKind::readyToSwitch:
        // Only finishing waits for the drive; Cancel stays enabled, so a stopped switch can be
        // given up while the drive is away.
        return {needingDrive({"Finish move", primary, Command::finishMove, {}}, record),
                {"Cancel", secondary, Command::cancelSwitch, {}}};
    case StatusKind::cancelled: return {};
    case StatusKind::backOnMac: {
        // The two flags are independent, so the list has one to three buttons. With both set and
        // the drive away it is "Remove old original" enabled, "Remove copy from drive" disabled
        // with the reason as tooltip, then "Keep and hide".
        std::vector<Button> result;
        if (status.outdatedOriginal)
            result.push_back({"Remove old original", secondary, Command::confirmRemoveOldOriginal, {}});
        if (status.copyOnDrive)
            result.push_back(
                needingDrive({"Remove copy from drive", secondary, Command::confirmRemoveDriveCopy, {}}, record));
        result.push_back({"Keep and hide", link, Command::keepAndHide, {}});
        return result;
    }
    }
    return {};
}

std::string revealDriveCopyTitle(const RelocationJournal& journal) {
    return "Show on " + Wording::quoted(drive(journal));
}

// The item listed is the backup path, where the original is kept after the move, not the usual
// place, from which the moved item is still opened.
Dialog removeOriginal(const RelocationJournal& journal) {
    return {
        .title = "Remove the original of " + Wording::quoted(journal.name) + " from this Mac?",
        .summary = "About " + size(journal) + " of originals",
        .message = "Sorvel will recheck the copy on " + Wording::quoted(drive(journal)) +
                   " before removing this original permanently. It won't go to Trash. Keep the drive connected to "
                   "use the moved item. You can copy it back later; removal itself cannot be undone.",
        .item = std::pair{journal.name, journal.backup.path},
        .action = "Remove original",
        .destructive = true,
    };
}

// Not marked destructive and lists no file, as the copy on the drive stays until it is removed
// through a dialog of its own.
Dialog moveBack(const RelocationJournal& journal) {
    return {
        .title = "Move " + Wording::quoted(journal.name) + " back to this Mac?",
        .summary = "About " + size(journal),
        .message = "Sorvel copies it from " + Wording::quoted(drive(journal)) +
                   ", checks the copy, then puts it back in its original place. The copy on the drive stays until "
                   "you remove it.",
        .item = std::nullopt,
        .action = "Move back",
        .destructive = false,
    };
}

Dialog stopTracking(const RelocationJournal& journal) {
    std::string message =
        "Nothing is deleted. The copy on " + Wording::quoted(drive(journal)) + " stays at " + journal.destination.path;
    // The sentence so far ends without a full stop, so either branch has to supply it. The kept
    // original's path is named only while the backup still exists.
    message += journal.backupRemoved ? "." : ", and the original kept for undo stays at " + journal.backup.path + ".";
    message += " Remove them in Finder if you don't need them.";
    return {
        .title = "Stop tracking " + Wording::quoted(journal.name) + "?",
        .summary = std::nullopt,
        .message = std::move(message),
        .item = std::nullopt,
        .action = "Stop tracking",
        .destructive = false,
    };
}

// Lists the destination path, the copy on the drive; the original on this Mac is not concerned.
Dialog removeDriveCopy(const RelocationJournal& journal) {
    return removeLeftover(journal, "the copy", "on " + Wording::quoted(drive(journal)), journal.destination);
}

// Lists the same backup path as removeOriginal, but for an item already back on this Mac, hence
// the different message.
Dialog removeOldOriginal(const RelocationJournal& journal) {
    return removeLeftover(journal, "the original from before the move", "on this Mac", journal.backup);
}

// Unlike the other five dialogs here, this one has no Command of its own. Its action is a move
// back that keeps both versions, so it isn't marked destructive.
Dialog keepDriveChanges(const RelocationJournal& journal) {
    return {
        .title = "Keep the changes made on the drive?",
        .summary = std::nullopt,
        .message = Wording::quoted(journal.name) + " changed since it moved to " + Wording::quoted(drive(journal)) +
                   ". Move back copies the current version to this Mac. The original from before the move is kept "
                   "so you can compare, then remove it.",
        .item = std::nullopt,
        .action = "Move back",
        .destructive = false,
    };
}

}  // namespace sorvel::RelocationRecordRules
