/*
 * Checks the words, tones, buttons and dialogs that the rules derive from a relocation record, and
 * the texts of its details view. Each test builds a record from fixed values with the helper
 * below, hands it or its journal to the rules and compares the result with literal strings. The
 * paths are plain values, so nothing is copied, linked or mounted. Status, phase, stored error and
 * drive connection are set independently, which lets a test change one of them and see what
 * follows from it. Tests share no state beyond the two helpers, so their order doesn't matter.
 */
#include "SorvelApp/Relocation/Logic/RelocationRecordRules.h"

#include "SorvelApp/Relocation/Logic/RelocationDetailsText.h"

#include "platform/SharedFormatters.h"

#include <gtest/gtest.h>

namespace sorvel {
namespace relocation_record_rules_tests {

namespace Rules = RelocationRecordRules;
using Kind = RelocationStatus::Kind;
using Rules::ButtonStyle;
using Rules::Command;

// Builds a record around one fixed journal; the defaults describe a folder that was moved without
// an error and whose drive is connected. The status is taken as given and not worked out from the
// phase or the drive, so a caller can pair values freely: the driveMissing rows below leave
// driveConnected true, and their expected text follows from the status alone.
RelocationRecord record(RelocationStatus status, RelocationKind kind = RelocationKind::folder,
                        RelocationPhase phase = RelocationPhase::active, std::optional<std::string> error = {},
                        bool driveConnected = true) {
    RelocationJournal journal;
    journal.id = Uuid::random();
    journal.kind = kind;
    // The name, drive name, paths and size reappear literally in the expected strings of the
    // tests, so a change here has to be made there too.
    journal.name = "Movies";
    journal.source = FileURL("/home/u/Movies");
    journal.destination = FileURL("/media/T7/Movies");
    journal.backup = FileURL("/home/u/.Movies.sorvel-backup");
    journal.destinationVolumeName = "T7";
    journal.bytes = 2'000'000'000;
    journal.phase = phase;
    journal.error = std::move(error);
    return {journal, std::move(status), driveConnected};
}

// Reduces buttons to their titles in order, so one vector comparison covers a missing, extra or
// reordered button as well as a wrong title.
std::vector<std::string> titles(const std::vector<Rules::Button>& buttons) {
    std::vector<std::string> result;
    for (const auto& button : buttons) result.push_back(button.title);
    return result;
}

TEST(RelocationRecordRules, EveryStatusHasItsLabelProblemAndButtons) {
    // Must be the same byte count as the journal's in record(). Going through the shared formatter
    // keeps the expected labels right however it writes two billion bytes.
    const std::string size = sharedByteCountFormatter().string(2'000'000'000);
    using S = RelocationStatus;
    // One row of the table: a record and everything its row should show. A problem of nullopt
    // means that no explanation may be given at all, which differs from an empty string.
    struct Case {
        RelocationRecord record;
        std::string label;
        Rules::StatusTone tone;
        std::optional<std::string> problem;
        std::vector<std::string> buttons;
    };
    // Several statuses appear more than once because something besides the kind decides the
    // result. A stored error such as "Disk full." replaces the general sentence, an app gets a
    // different linkReplaced text from a folder, and driveMissing in the returned phase loses both
    // the Undo button and the sentence about it. For backOnMac the first flag stands for a copy
    // left on the drive and the second for the old original; with both set, the problem text
    // speaks of the original, yet both remove buttons are offered.
    const std::vector<Case> cases = {
        {record(S::backOnMac(false, false)),
         "Back on this Mac",
         Rules::StatusTone::muted,
         std::nullopt,
         {"Keep and hide"}},
        {record(S::backOnMac(true, false)),
         "Back on this Mac",
         Rules::StatusTone::muted,
         "A copy is still on \u201CT7\u201D.",
         {"Remove copy from drive", "Keep and hide"}},
        {record(S::backOnMac(true, true)),
         "Back on this Mac",
         Rules::StatusTone::muted,
         "The original from before the move is still on this Mac, next to the version you brought back.",
         {"Remove old original", "Remove copy from drive", "Keep and hide"}},
        {record(S::driveRenamed("Backup")),
         "Drive renamed to \u201CBackup\u201D",
         Rules::StatusTone::attention,
         "Links still use the name \u201CT7\u201D. Rename \u201CBackup\u201D back to \u201CT7\u201D in Finder.",
         {"Undo"}},
        {record(S::of(Kind::needsRecovery)),
         "Stopped part-way",
         Rules::StatusTone::stopped,
         "A step was interrupted. Fix puts everything back safely.",
         {"Fix", "Details"}},
        {record(S::of(Kind::needsRecovery), RelocationKind::folder, RelocationPhase::copying, "Disk full."),
         "Stopped part-way",
         Rules::StatusTone::stopped,
         "Disk full.",
         {"Fix", "Details"}},
        {record(S::of(Kind::readyToConfirm)),
         "Check it works, then free " + size,
         Rules::StatusTone::attention,
         "Open it from its usual place to make sure it works. The original is still on this Mac until you confirm.",
         {"It works \u2014 free " + size, "Open", "Undo"}},
        {record(S::of(Kind::onDrive)), "On \u201CT7\u201D", Rules::StatusTone::onDrive, std::nullopt, {"Move back"}},
        {record(S::of(Kind::driveMissing)),
         "\u201CT7\u201D isn't connected",
         Rules::StatusTone::muted,
         "Connect \u201CT7\u201D to open it. Undo works without the drive.",
         {"Undo"}},
        {record(S::of(Kind::driveMissing), RelocationKind::folder, RelocationPhase::returned),
         "\u201CT7\u201D isn't connected",
         Rules::StatusTone::muted,
         "Connect \u201CT7\u201D to open it.",
         {}},
        {record(S::of(Kind::linkReplaced), RelocationKind::app),
         "A new copy is on this Mac",
         Rules::StatusTone::attention,
         "The app probably reinstalled itself during an update. The copy on \u201CT7\u201D is older.",
         {"Details", "Stop tracking"}},
        {record(S::of(Kind::linkReplaced)),
         "The original location changed",
         Rules::StatusTone::attention,
         "Something else is now at the original location, so Sorvel leaves it alone.",
         {"Details", "Stop tracking"}},
        {record(S::of(Kind::readyToSwitch)),
         "Copied, not switched yet",
         Rules::StatusTone::attention,
         "Finish to start using the copy on the drive, or cancel to remove it.",
         {"Finish move", "Cancel"}},
        {record(S::of(Kind::readyToSwitch), RelocationKind::folder, RelocationPhase::linking, "Link failed."),
         "Copied, not switched yet",
         Rules::StatusTone::attention,
         "Link failed.",
         {"Finish move", "Cancel"}},
        {record(S::of(Kind::cancelled)), "Cancelled", Rules::StatusTone::muted, std::nullopt, {}},
    };
    for (const auto& c : cases) {
        // The label is the message of the later checks because it tells rows of the same kind
        // apart better than an index would.
        const auto label = Rules::statusLabel(c.record);
        EXPECT_EQ(label.text, c.label);
        EXPECT_EQ(label.tone, c.tone) << c.label;
        EXPECT_EQ(Rules::problemText(c.record), c.problem) << c.label;
        EXPECT_EQ(titles(Rules::buttons(c.record)), c.buttons) << c.label;
    }
}

// Two effects of the connection are checked together: buttons that need the drive are disabled
// while it is away, and a stored error that only asked for the drive stops being shown once it is
// back.
TEST(RelocationRecordRules, TheRowFollowsTheDriveBothWays) {
    using S = RelocationStatus;
    // Serves in three roles: the error stored in the journal, the expected problem text and the
    // tooltip of a disabled button. The rules must produce exactly this text for a stored refusal
    // to be recognised as outdated.
    const std::string away = "Connect \u201CT7\u201D first.";
    const std::string finish = "Finish to start using the copy on the drive, or cancel to remove it.";
    const auto copied = [](std::optional<std::string> error, bool connected) {
        return record(S::of(Kind::readyToSwitch), RelocationKind::app, RelocationPhase::verified, std::move(error),
                      connected);
    };
    struct Case {
        const char* what;
        RelocationRecord record;
        std::string problem;
        // One flag per button, in display order. For a copied item {false, true} means that
        // "Finish move" is disabled while "Cancel" can still be used.
        std::vector<bool> enabled;
    };
    // With the drive connected, the stored "Connect “T7” first." gives way to the general
    // sentence, but "Link failed." stays, since reconnecting says nothing about that failure. With
    // the drive away the refusal is shown whether or not it was stored.
    const std::vector<Case> cases = {
        {"copied, drive away: the switch waits for it", copied(std::nullopt, false), away, {false, true}},
        {"a switch refused while the drive was away, drive back", copied(away, true), finish, {true, true}},
        {"the same refusal, drive still away", copied(away, false), away, {false, true}},
        {"another failure stays told", copied("Link failed.", true), "Link failed.", {true, true}},
        {"a copy left on the drive, drive away",
         record(S::backOnMac(true, false), RelocationKind::folder, RelocationPhase::rolledBack, std::nullopt, false),
         "A copy is still on \u201CT7\u201D. Connect it to remove the copy.",
         {false, true}},
        {"an interrupted step refused only for the drive, drive back",
         record(S::of(Kind::needsRecovery), RelocationKind::folder, RelocationPhase::copying, away, true),
         "A step was interrupted. Fix puts everything back safely.",
         {true, true}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Rules::problemText(c.record), c.problem) << c.what;
        std::vector<bool> enabled;
        for (const auto& button : Rules::buttons(c.record)) {
            enabled.push_back(button.enabled);
            // A disabled button has to say why; the tooltips of enabled ones are left unchecked
            // here.
            if (!button.enabled) {
                EXPECT_EQ(button.tooltip, away) << c.what;
            }
        }
        // Comparing whole vectors also fails when the number of buttons changes.
        EXPECT_EQ(enabled, c.enabled) << c.what;
    }
}

TEST(RelocationRecordRules, ButtonsCarryTheirCommandsAndStyles) {
    // The indexes rely on the button order fixed by the status table above: confirm, Open, Undo.
    // Reordering the buttons there means changing the indexes here.
    const auto confirm = Rules::buttons(record(RelocationStatus::of(Kind::readyToConfirm)));
    EXPECT_EQ(confirm[0].style, ButtonStyle::primary);
    EXPECT_EQ(confirm[0].command, Command::confirmRemoveOriginal);
    EXPECT_EQ(confirm[1].tooltip, "Open \u201CMovies\u201D from its usual place to check that it works.");
    EXPECT_EQ(confirm[2].command, Command::undo);
    // Cancelling a copy that was never switched is the same operation as fixing one that stopped part-way.
    EXPECT_EQ(Rules::buttons(record(RelocationStatus::of(Kind::readyToSwitch)))[1].command, Command::cancelSwitch);
    EXPECT_EQ(Rules::buttons(record(RelocationStatus::of(Kind::needsRecovery)))[1].style, ButtonStyle::link);
    const auto back = Rules::buttons(record(RelocationStatus::backOnMac(true, true)));
    EXPECT_EQ(back[0].command, Command::confirmRemoveOldOriginal);
    EXPECT_EQ(back[1].command, Command::confirmRemoveDriveCopy);
    EXPECT_EQ(back[2].command, Command::keepAndHide);
}

TEST(RelocationRecordRules, Dialogs) {
    // A copy that is changed part-way through: from the point where backupRemoved is set, every
    // later dialog is built from a journal whose kept original is gone.
    auto journal = record(RelocationStatus::of(Kind::onDrive)).journal;
    const std::string size = sharedByteCountFormatter().string(journal.bytes);

    const auto original = Rules::removeOriginal(journal);
    EXPECT_EQ(original.title, "Remove the original of \u201CMovies\u201D from this Mac?");
    EXPECT_EQ(original.summary, "About " + size + " of originals");
    // The item to be removed is the hidden backup and not the usual location, /home/u/Movies.
    EXPECT_EQ(original.item->second, "/home/u/.Movies.sorvel-backup");
    EXPECT_TRUE(original.destructive);

    EXPECT_EQ(Rules::moveBack(journal).title, "Move \u201CMovies\u201D back to this Mac?");
    EXPECT_FALSE(Rules::moveBack(journal).destructive);

    EXPECT_EQ(Rules::stopTracking(journal).message,
              "Nothing is deleted. The copy on \u201CT7\u201D stays at /media/T7/Movies, and the original kept for "
              "undo stays at /home/u/.Movies.sorvel-backup. Remove them in Finder if you don't need them.");
    // With the backup gone, the message must drop the clause naming its path and keep the one
    // about the copy on the drive.
    journal.backupRemoved = true;
    EXPECT_EQ(Rules::stopTracking(journal).message,
              "Nothing is deleted. The copy on \u201CT7\u201D stays at /media/T7/Movies. Remove them in Finder if you "
              "don't need them.");

    const auto copy = Rules::removeDriveCopy(journal);
    EXPECT_EQ(copy.title, "Remove the copy of \u201CMovies\u201D on \u201CT7\u201D?");
    EXPECT_EQ(copy.summary, "About " + size);
    EXPECT_EQ(copy.item->second, "/media/T7/Movies");
    const auto old = Rules::removeOldOriginal(journal);
    EXPECT_EQ(old.title, "Remove the original from before the move of \u201CMovies\u201D on this Mac?");
    // The path comes straight from the journal, so it is filled in even though backupRemoved is
    // set by now.
    EXPECT_EQ(old.item->second, "/home/u/.Movies.sorvel-backup");
    EXPECT_EQ(old.action, "Remove copy");

    const auto keep = Rules::keepDriveChanges(journal);
    EXPECT_EQ(keep.title, "Keep the changes made on the drive?");
    EXPECT_EQ(keep.action, "Move back");
    EXPECT_EQ(Rules::revealDriveCopyTitle(journal), "Show on \u201CT7\u201D");
}

TEST(RelocationRecordRules, DetailsNameTheFormatStepAndLink) {
    auto journal = record(RelocationStatus::of(Kind::onDrive)).journal;
    // The id by which a connected drive is recognised as the one the item was moved to; it equals
    // the volumeID of the ext4 drive below and not that of the other one.
    journal.destinationVolume = "t7-volume";
    const auto drive = [](std::string id, std::string format) {
        RelocationDrive connected;
        connected.volumeID = std::move(id);
        connected.formatName = std::move(format);
        return connected;
    };
    const RelocationDrive ext4 = drive("t7-volume", "ext4");
    const RelocationDrive other = drive("other", "xfs");
    // The journal stores ext4 as apfs: the connected drive names the real format, else none is claimed.
    const struct {
        RelocationFormat stored;
        std::vector<RelocationDrive> drives;
        std::string label;
    } cases[] = {
        {RelocationFormat::apfs, {other, ext4}, "On \u201CT7\u201D (ext4)"},
        {RelocationFormat::apfs, {other}, "On \u201CT7\u201D"},
        {RelocationFormat::apfs, {}, "On \u201CT7\u201D"},
        {RelocationFormat::exfat, {}, "On \u201CT7\u201D (exFAT)"},
        {RelocationFormat::hfs, {other}, "On \u201CT7\u201D (Mac OS Extended)"},
    };
    // In the first row "t7-volume" matches the second drive, which gives "(ext4)". In the second
    // row only the xfs drive is connected; its id differs, so its format must not be borrowed and
    // the label ends after the name. exFAT and Mac OS Extended are named from the journal even
    // without a matching drive.
    for (const auto& c : cases) {
        journal.destinationFormat = c.stored;
        EXPECT_EQ(RelocationDetailsText::driveRowLabel(journal, c.drives), c.label);
    }
    journal.link = RelocationLink::symlink;
    EXPECT_EQ(RelocationDetailsText::stepLine(journal),
              "Step: Moved; the original is still on this Mac \u00B7 link at the original location");
    journal.link = RelocationLink::launcher;
    EXPECT_EQ(RelocationDetailsText::stepLine(journal),
              "Step: Moved; the original is still on this Mac \u00B7 launcher app at the original location");
    // Every step in words, never the record's own name for it.
    for (const RelocationPhase phase : allRelocationPhases) {
        journal.phase = phase;
        const std::string words = RelocationDetailsText::stepWords(journal);
        // A phase whose wording falls back to its raw name fails here, so a phase added to
        // allRelocationPhases needs words of its own.
        EXPECT_NE(words, rawValue(phase));
        EXPECT_FALSE(words.empty());
    }
    // The loop leaves the journal in the last phase of the list, so each check from here on sets
    // the phase it needs.
    journal.phase = RelocationPhase::rolledBack;
    EXPECT_EQ(RelocationDetailsText::stepWords(journal), "Move undone");
    journal.phase = RelocationPhase::returning;
    EXPECT_EQ(RelocationDetailsText::stepWords(journal), "Copying \u201CMovies\u201D back from \u201CT7\u201D");
    // The three checks change one thing at a time: the kept original is shown in the active phase,
    // hidden once the move is rolled back, and hidden in the active phase too when backupRemoved
    // is set.
    journal.phase = RelocationPhase::active;
    EXPECT_TRUE(RelocationDetailsText::showsKeptOriginal(journal));
    journal.phase = RelocationPhase::rolledBack;
    EXPECT_FALSE(RelocationDetailsText::showsKeptOriginal(journal));
    journal.phase = RelocationPhase::active;
    journal.backupRemoved = true;
    EXPECT_FALSE(RelocationDetailsText::showsKeptOriginal(journal));
}

}  // namespace relocation_record_rules_tests
}  // namespace sorvel
