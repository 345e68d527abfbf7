// What a person does to their files while a move is pending, on real ext4 and exFAT drives, each through the real
// engine and, where space is freed, the real cleanup engine: every byte they wrote ends exactly once where the status
// of the move says, and what they read tells which side changed.
#include "RelocationFixture.h"
#include "SorvelScanner/Cleanup/tests/EngineHarness.h"
#include "SorvelScanner/Relocation/Relocation.h"
#include "SorvelScanner/Relocation/RelocationItemLock.h"
#include "SorvelScanner/Relocation/RelocationSimulatedCrash.h"
#include "SorvelScanner/Relocation/RelocationFilesProbe.h"
#include "SorvelScanner/RelocationEngine/RelocationCopy.h"
#include "SorvelScanner/RelocationEngine/RelocationEngine.h"
#include "SorvelScanner/ReviewedDeletion/ReviewedDeletion.h"
#include "platform/tests/DeepChain.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <set>

namespace sorvel {
namespace {

using testing::failureInAnotherProcess;
using testing::failureOf;
using testing::LoopDrive;
using testing::namesIn;
using Kind = RelocationStatus::Kind;

const std::string changedOnTheDrive =
    "You changed things on the drive since the move. Move back copies those changes to this Mac.";
const std::string copyReplaced = "The copy on \u201CStick\u201D is missing or was replaced.";
const std::string copyChanged = "The copy on \u201CStick\u201D changed, so Sorvel won't remove it. Check it in Finder.";
const std::string originalChanged =
    "The original kept on this Mac changed, so Sorvel won't remove it. Check it in Finder.";
const std::string changedWhileCopied =
    "\u201CWork\u201D changed while it was being copied. Close apps using it and try again.";

// One folder of the person's and a drive to move it to, the cleanup engine that frees what a move leaves, and two
// trees to hold the places against: the folder as it was, and as the person has changed it since.
struct Pending {
    explicit Pending(LoopDrive::Format format) : format(format), drive(format, "Stick") {
        if (drive.empty()) return;
        testing::makeTree(source, false);
        testing::writeFile(source + "/plain.txt", "hello\n");
        testing::runQuietly("cp -a '" + source + "' '" + original + "'");
        testing::runQuietly("cp -a '" + source + "' '" + expected + "'");
    }

    LoopDrive::Format format;
    LoopDrive drive;
    testing::EngineHarness h;
    std::string source = h.tree / "home/Work";
    std::string original = h.tree / "Original";
    std::string expected = h.tree / "Expected";
    FileURL journals = h.tree.url("journals", true);
    std::optional<LoopDrive> records;  // a drive of the journals' own, for the rows that fill it or lock it

    RelocationJournal plan() { return Relocation::plan(FileURL(source, true), drive.folder(), policy()); }
    RelocationJournal move() { return Relocation::activate(Relocation::copy(plan(), journals), journals, {}); }
    FilePolicy policy() { return h.engine().currentPolicy(); }
    RelocationJournal stored() const { return Relocation::load(journals).front(); }

    // Writes `text` into `relative` below `root` (the item, through its link when moved, or another place) as a
    // person might, and the same into the expected tree; with `keepTimes` in place at its size, its times put back.
    void edit(const std::string& root, const std::string& relative, const std::string& text, bool keepTimes) {
        for (const std::string& at : {root, expected}) {
            if (keepTimes)
                testing::rewriteKeepingTimes(at + "/" + relative, text);
            else
                testing::writeFile(at + "/" + relative, text);
        }
    }
    // The drive pulled out while the copy is made, then the move undone without it: the copy stays recorded.
    RelocationJournal copyCutShortThenUndone() {
        bool pulled = false;
        EXPECT_ANY_THROW(Relocation::copy(plan(), journals, nullptr, [&](const RelocationProgress& progress) {
            if (pulled || progress.stage != RelocationProgress::Stage::copying) return;
            pulled = true;
            drive.unplug();
        }));
        RelocationJournal undone = Relocation::recover(stored(), journals);
        EXPECT_EQ(undone.phase, RelocationPhase::rolledBack);
        return undone;
    }
    // "They work — free the space": confirmed, then handed to the cleanup engine as the controller does.
    CleanupOutcome free(RelocationJournal journal) {
        journal.userTested = true;
        Relocation::save(journal, journals);
        return h.clean({request(journal.backup, "Original of \u201CWork\u201D, kept on this Mac.")});
    }
    // "Remove copy" of a move that came back.
    CleanupOutcome removeCopy() {
        return h.clean({request(stored().destination, "Copy of \u201CWork\u201D left on \u201CStick\u201D.")});
    }
    CleanupRequest request(const FileURL& url, const std::string& reason) {
        CleanupRequest request{FileURL(url.path, true), FileIdentity::read(url), reason};
        request.retirement = stored();
        request.bytes = request.retirement->bytes;
        return request;
    }

    // The journals on a drive of their own, which a row can fill up or make read-only.
    void ownRecords() {
        records.emplace(LoopDrive::Format::ext4, "Records", 16);
        journals = FileURL(records->path() + "/Relocations", true);
    }
    void blockRecords(bool full) {
        if (full) {
            // Blocks an earlier step freed come back only when the file system commits, and a block smaller than
            // the first filler's writes stays free: commit, then fill again in the smallest blocks.
            testing::runQuietly("dd if=/dev/zero of='" + records->path() + "/filler' bs=4k");
            testing::runQuietly("sync -f '" + records->path() + "'");
            testing::runQuietly("dd if=/dev/zero of='" + records->path() + "/filler-rest' bs=512");
        } else
            ASSERT_TRUE(testing::runQuietly("mount -o remount,ro '" + records->path() + "'"));
    }
    void unblockRecords() {
        testing::runQuietly("mount -o remount,rw '" + records->path() + "'");
        std::filesystem::remove(records->path() + "/filler");
        std::filesystem::remove(records->path() + "/filler-rest");
    }

    // Where the status says the item is, it holds exactly what the person expects, and nothing of the move stays
    // anywhere the status does not name.
    void expectSettled(const RelocationJournal& journal, const RelocationStatus& status) {
        EXPECT_EQ(Relocation::status(journal), status);
        const bool copyKept = status == RelocationStatus::of(Kind::readyToConfirm) ||
                              status == RelocationStatus::backOnMac(true, false) ||
                              status == RelocationStatus::backOnMac(true, true);
        const bool originalKept = status == RelocationStatus::of(Kind::readyToConfirm) ||
                                  status == RelocationStatus::backOnMac(false, true) ||
                                  status == RelocationStatus::backOnMac(true, true);
        std::set<std::string> onTheDrive, atHome = {"Work"};
        if (copyKept) onTheDrive.insert(journal.destination.lastPathComponent());
        if (originalKept) atHome.insert(journal.backup.lastPathComponent());
        EXPECT_EQ(namesIn(drive.folder().path), onTheDrive);
        EXPECT_EQ(namesIn(h.tree / "home"), atHome);
        if (status == RelocationStatus::of(Kind::readyToConfirm)) {
            EXPECT_TRUE(testing::isLink(source));
        } else {
            ASSERT_TRUE(testing::isFolder(source));
            EXPECT_EQ(testing::treeDifference(expected, source), "");
        }
    }
};

// The space freed after the person changed the copy (through the link) or the kept original, in place at its size and
// with its times put back: refused with the text that names the changed side, both sides kept as they are.
void freeAfterAnEditOf(Pending& s, bool copy) {
    const RelocationJournal moved = s.move();
    s.edit(copy ? s.source : moved.backup.path, "plain.txt", "HELLO\n", true);
    const CleanupOutcome outcome = s.free(moved);
    ASSERT_EQ(outcome.entries.size(), 1u);
    EXPECT_TRUE(outcome.entries[0].message.ends_with(copy ? changedOnTheDrive : originalChanged))
        << outcome.entries[0].message;
    EXPECT_EQ(testing::treeDifference(copy ? s.original : s.expected, moved.backup.path), "");
    EXPECT_EQ(testing::treeDifference(copy ? s.expected : s.original, moved.destination.path), "");
    s.expectSettled(s.stored(), RelocationStatus::of(Kind::readyToConfirm));
}

// With the journal folder read-only or full right after the original was renamed, the switch puts the original back
// itself; or, the process gone at that moment, recovery puts it back without first recording that it starts, and
// says that the record stays behind. Once the folder takes writes again, recovery ends the move.
void putBackWithoutRecords(Pending& s, bool full, bool byRecovery) {
    s.ownRecords();
    const RelocationJournal copied = Relocation::copy(s.plan(), s.journals);
    const std::string said = failureOf([&] {
        Relocation::activate(copied, s.journals, {}, {}, [&](std::string_view label) {
            if (label != "renamed") return;
            if (byRecovery) throw RelocationSimulatedCrash();
            s.blockRecords(full);
        });
    });
    if (byRecovery) {
        s.blockRecords(full);
        const std::string told = failureOf([&] { Relocation::recover(s.stored(), s.journals); });
        EXPECT_TRUE(told.starts_with("\u201CWork\u201D is back in its place, but Sorvel couldn't update its move "
                                     "record. The file "))
            << told;
    } else {
        const std::string reason = full ? "No space left on device." : "Read-only file system.";
        EXPECT_TRUE(said.ends_with(reason + " \u201CWork\u201D was put back where it was.")) << said;
    }
    EXPECT_EQ(testing::treeDifference(s.expected, s.source), "");
    s.unblockRecords();
    s.expectSettled(Relocation::recover(s.stored(), s.journals), RelocationStatus::of(Kind::cancelled));
}

// A pipe put in a file's place at `label` would hold an open for reading until someone writes to it: the copy and the
// check open without waiting, see that it is no file, and end. The person then puts their file back.
void fifoSwappedIn(Pending& s, std::string_view label) {
    EXPECT_EQ(failureOf([&] {
                  Relocation::copy(s.plan(), s.journals, nullptr, {}, [&](std::string_view reached) {
                      if (reached != label) return;
                      std::filesystem::rename(s.source + "/a.txt", s.h.tree / "a.txt");
                      ::mkfifo((s.source + "/a.txt").c_str(), 0644);
                  });
              }),
              changedWhileCopied);
    EXPECT_TRUE(std::filesystem::is_fifo(s.source + "/a.txt"));
    std::filesystem::remove(s.source + "/a.txt");
    std::filesystem::rename(s.h.tree / "a.txt", s.source + "/a.txt");
    s.expectSettled(s.stored(), RelocationStatus::of(Kind::cancelled));
}

struct Row {
    const char* name;
    std::function<void(Pending&)> run;
};

const Row rows[] = {
    {"CopyReplacedByAnEmptyFolder",
     [](Pending& s) {
         const RelocationJournal moved = s.move();
         std::filesystem::remove_all(moved.destination.path);
         std::filesystem::create_directory(moved.destination.path);
         const CleanupOutcome outcome = s.free(moved);
         ASSERT_EQ(outcome.entries.size(), 1u);
         EXPECT_TRUE(outcome.entries[0].message.ends_with(copyReplaced)) << outcome.entries[0].message;
         EXPECT_EQ(s.stored().phase, RelocationPhase::active);
         EXPECT_EQ(testing::treeDifference(s.expected, moved.backup.path), "");
         s.expectSettled(s.stored(), RelocationStatus::of(Kind::readyToConfirm));
     }},
    {"CopyEmptiedKeepingItsTopFolder",
     [](Pending& s) {
         const RelocationJournal moved = s.move();
         ASSERT_TRUE(testing::runQuietly("rm -rf '" + moved.destination.path + "'/*"));
         const CleanupOutcome outcome = s.free(moved);
         ASSERT_EQ(outcome.entries.size(), 1u);
         EXPECT_TRUE(outcome.entries[0].message.ends_with(changedOnTheDrive)) << outcome.entries[0].message;
         EXPECT_EQ(testing::treeDifference(s.expected, moved.backup.path), "");
         s.expectSettled(s.stored(), RelocationStatus::of(Kind::readyToConfirm));
     }},
    {"OriginalEditedKeepingSizeAndTimeAfterItsCopyWasChecked",
     [](Pending& s) {
         const RelocationJournal copied = Relocation::copy(s.plan(), s.journals);
         s.edit(s.source, "plain.txt", "HELLO\n", true);
         EXPECT_EQ(failureOf([&] { Relocation::activate(copied, s.journals, {}); }),
                   "\u201CWork\u201D changed after it was copied. Cancel and move it again.");
         EXPECT_EQ(s.stored().phase, RelocationPhase::verified);
         const RelocationJournal cancelled = Relocation::rollback(s.stored(), s.journals);
         s.expectSettled(cancelled, RelocationStatus::of(Kind::cancelled));
     }},
    // Cancelled before the switch, the copy goes only while it still holds what was verified: an edit on the drive
    // that put size and time back (all exFAT can show) keeps it, and "Remove copy" says why.
    {"CopyEditedKeepingSizeAndTimeBeforeTheSwitch",
     [](Pending& s) {
         const RelocationJournal copied = Relocation::copy(s.plan(), s.journals);
         testing::rewriteKeepingTimes(copied.destination.path + "/plain.txt", "HELLO\n");
         const RelocationJournal cancelled = Relocation::rollback(s.stored(), s.journals);
         s.expectSettled(cancelled, RelocationStatus::backOnMac(true, false));
         EXPECT_EQ(testing::readText(copied.destination.path + "/plain.txt"), "HELLO\n");
         const CleanupOutcome outcome = s.removeCopy();
         ASSERT_EQ(outcome.entries.size(), 1u);
         EXPECT_TRUE(outcome.entries[0].message.ends_with(copyChanged)) << outcome.entries[0].message;
         EXPECT_EQ(testing::readText(copied.destination.path + "/plain.txt"), "HELLO\n");
     }},
    {"CopyEditedKeepingSizeAndTimeThroughTheLink", [](Pending& s) { freeAfterAnEditOf(s, true); }},
    {"KeptOriginalEditedKeepingSizeAndTime", [](Pending& s) { freeAfterAnEditOf(s, false); }},
    // Undone after such an edit through the link: the original would come back without it, so only a move back may
    // bring the item home.
    {"CopyEditedKeepingSizeAndTimeThroughTheLinkThenUndone",
     [](Pending& s) {
         const RelocationJournal moved = s.move();
         s.edit(s.source, "plain.txt", "HELLO\n", true);
         EXPECT_EQ(failureOf([&] { Relocation::rollback(moved, s.journals); }), changedOnTheDrive);
         s.expectSettled(s.stored(), RelocationStatus::of(Kind::readyToConfirm));
         s.expectSettled(Relocation::moveBack(s.stored(), s.journals), RelocationStatus::backOnMac(true, true));
     }},
    {"EditsThroughTheLinkDuringMoveBack",
     [](Pending& s) {
         const RelocationJournal moved = s.move();
         EXPECT_EQ(failureOf([&] {
                       Relocation::moveBack(moved, s.journals, nullptr, {}, [&](std::string_view label) {
                           if (label != "returned-verified") return;
                           s.edit(s.source, "new.txt", "written through the link", false);
                           s.edit(s.source, "plain.txt", "hello\nand one more line\n", false);
                       });
                   }),
                   changedWhileCopied);
         EXPECT_EQ(s.stored().phase, RelocationPhase::active);
         s.expectSettled(s.stored(), RelocationStatus::of(Kind::readyToConfirm));
         const RelocationJournal back = Relocation::moveBack(s.stored(), s.journals);
         EXPECT_FALSE(std::filesystem::exists(s.source + "/" + Relocation::copyMarkerName(back)));
         EXPECT_EQ(testing::treeDifference(s.original, back.backup.path), "");
         EXPECT_EQ(testing::treeDifference(s.expected, back.destination.path), "");
         s.expectSettled(back, RelocationStatus::backOnMac(true, true));
         // The copy left on the drive is what came home, so it may go now.
         EXPECT_EQ(s.removeCopy().entries.at(0).status, CleanupStatus::deleted);
         s.expectSettled(s.stored(), RelocationStatus::backOnMac(false, true));
     }},
    // Written in place through the link once the copy home was checked, its times put back: all exFAT keeps of a
    // file is its size and time, so only its bytes show the edit.
    {"EditKeepingSizeAndTimeThroughTheLinkDuringMoveBack",
     [](Pending& s) {
         const RelocationJournal moved = s.move();
         EXPECT_EQ(failureOf([&] {
                       Relocation::moveBack(moved, s.journals, nullptr, {}, [&](std::string_view label) {
                           if (label == "returned-verified") s.edit(s.source, "plain.txt", "HELLO\n", true);
                       });
                   }),
                   changedWhileCopied);
         s.expectSettled(s.stored(), RelocationStatus::of(Kind::readyToConfirm));
         const RelocationJournal back = Relocation::moveBack(s.stored(), s.journals);
         s.expectSettled(back, RelocationStatus::backOnMac(true, true));
     }},
    {"JournalFolderReadOnlyAfterTheRename", [](Pending& s) { putBackWithoutRecords(s, false, false); }},
    {"JournalFolderFullAfterTheRename", [](Pending& s) { putBackWithoutRecords(s, true, false); }},
    {"RecoveryWithTheJournalFolderReadOnly", [](Pending& s) { putBackWithoutRecords(s, false, true); }},
    {"RecoveryWithTheJournalFolderFull", [](Pending& s) { putBackWithoutRecords(s, true, true); }},
    {"FifoSwappedInBeforeItsFileIsCopied", [](Pending& s) { fifoSwappedIn(s, "created"); }},
    {"FifoSwappedInBeforeItsFileIsChecked", [](Pending& s) { fifoSwappedIn(s, "copied"); }},
    // A file copied already grows, one not copied yet is rewritten at its size: the copy this move wrote goes, and the
    // next try copies into the same name.
    {"FilesEditedAndGrownDuringTheCopy",
     [](Pending& s) {
         bool edited = false;
         EXPECT_EQ(failureOf([&] {
                       Relocation::copy(s.plan(), s.journals, nullptr, [&](const RelocationProgress& progress) {
                           if (edited || progress.stage != RelocationProgress::Stage::copying) return;
                           edited = true;
                           s.edit(s.source, "a.txt", "hello, and then some", false);
                           s.edit(s.source, "plain.txt", "HELLO\n", false);
                       });
                   }),
                   changedWhileCopied);
         const RelocationJournal failed = s.stored();
         EXPECT_TRUE(failed.destinationRemoved);
         s.expectSettled(failed, RelocationStatus::of(Kind::cancelled));
         const RelocationJournal moved = s.move();
         EXPECT_EQ(moved.destination.lastPathComponent(), "Work");
         EXPECT_EQ(testing::treeDifference(s.expected, moved.destination.path), "");
         EXPECT_EQ(testing::treeDifference(s.expected, moved.backup.path), "");
         s.expectSettled(moved, RelocationStatus::of(Kind::readyToConfirm));
     }},
    // Undone while the drive is away, the copy stays recorded; plugged in again, it is known as this move's by what the
    // copy step wrote, and "Remove copy" takes it away.
    {"UnpluggedMidCopyThenReplugged",
     [](Pending& s) {
         const RelocationJournal undone = s.copyCutShortThenUndone();
         ASSERT_TRUE(s.drive.replug());
         ASSERT_TRUE(std::filesystem::exists(undone.destination.path));
         s.expectSettled(undone, RelocationStatus::backOnMac(true, false));
         EXPECT_EQ(s.removeCopy().entries.at(0).status, CleanupStatus::deleted);
         s.expectSettled(s.stored(), RelocationStatus::of(Kind::cancelled));
         // What the copy step wrote is of no more use once its copy is gone.
         EXPECT_EQ(namesIn(s.journals.path), std::set<std::string>{undone.id.uuidString() + ".json"});
     }},
    // A folder put in the place of a copy cut short and undone without the drive, with its names, sizes, times and
    // marker but other bytes, is not taken for it: "Remove copy" keeps it. The copy itself, put back, still goes.
    {"PartialCopyForgedKeepingNamesSizesTimesAndMarker",
     [](Pending& s) {
         const RelocationJournal undone = s.copyCutShortThenUndone();
         ASSERT_TRUE(s.drive.replug());
         const std::string copy = undone.destination.path, aside = s.drive.path() + "/Aside";
         const std::string forgery = s.h.tree / "Forgery";
         std::filesystem::rename(copy, aside);
         ASSERT_TRUE(testing::runQuietly("cp -a '" + aside + "' '" + copy + "'"));
         int forged = 0;
         for (const auto& entry : std::filesystem::recursive_directory_iterator(copy)) {
             if (!entry.is_regular_file() || entry.file_size() == 0 ||
                 entry.path().filename().string().starts_with(".Sorvel-copy-"))
                 continue;
             testing::rewriteKeepingTimes(entry.path(), std::string(entry.file_size(), 'x'));
             ++forged;
         }
         ASSERT_GT(forged, 0);
         ASSERT_TRUE(testing::runQuietly("cp -a '" + copy + "' '" + forgery + "'"));

         const CleanupOutcome outcome = s.removeCopy();
         EXPECT_NE(outcome.entries.at(0).status, CleanupStatus::deleted) << outcome.entries.at(0).message;
         EXPECT_EQ(testing::treeDifference(forgery, copy), "");
         EXPECT_FALSE(s.stored().destinationRemoved);

         std::filesystem::remove_all(copy);
         std::filesystem::rename(aside, copy);
         EXPECT_EQ(s.removeCopy().entries.at(0).status, CleanupStatus::deleted);
         s.expectSettled(s.stored(), RelocationStatus::of(Kind::cancelled));
     }},
    // Extended attributes on a file and a folder (a download's origin, a folder's tag). exFAT keeps none: planning
    // refuses the item and names one, and an attribute that appears after the plan's checks fails the copy rather than
    // being left behind. A drive that keeps them carries them there and back.
    {"AttributesOnAFileAndAFolder",
     [](Pending& s) {
         const auto tag = [&] {
             for (const std::string& at : {s.source, s.expected}) {
                 testing::setAttribute(at + "/plain.txt", "user.xdg.origin.url", "https://example.org/a");
                 testing::setAttribute(at + "/sub", "user.folder", "tag");
             }
         };
         if (s.format == LoopDrive::Format::exfat) {
             const auto refusal = [](const std::string& said) {
                 return said == "\u201Cplain.txt\u201D has extended attributes (user.xdg.origin.url), which exFAT "
                                "drives can't keep. Use an APFS drive." ||
                        said == "\u201Csub\u201D has extended attributes (user.folder), which exFAT drives can't "
                                "keep. Use an APFS drive.";
             };
             const RelocationJournal planned = s.plan();
             tag();
             const std::string atCopy = failureOf([&] { Relocation::copy(planned, s.journals); });
             EXPECT_TRUE(refusal(atCopy)) << atCopy;
             s.expectSettled(s.stored(), RelocationStatus::of(Kind::cancelled));
             const std::string atPlan = failureOf([&] { s.plan(); });
             EXPECT_TRUE(refusal(atPlan)) << atPlan;
             // Met by the copy all the same (put there after every check), an attribute fails it.
             const std::string direct = s.drive.path() + "/Direct";
             std::filesystem::create_directory(direct);
             EXPECT_EQ(failureOf([&] {
                           RelocationFiles::copyTree(RelocationFilesProbe::inventory(FileURL(s.source, true)),
                                                     FileURL(s.source, true), FileURL(direct, true),
                                                     RelocationFormat::exfat, nullptr,
                                                     [](std::int64_t, const std::string&) {});
                       }),
                       "Couldn't copy \u201Cplain.txt\u201D: Operation not supported.");
             std::filesystem::remove_all(direct);
             EXPECT_EQ(namesIn(s.drive.folder().path), std::set<std::string>{});
             EXPECT_EQ(testing::treeDifference(s.expected, s.source), "");
             return;
         }
         tag();
         const RelocationJournal moved = s.move();
         EXPECT_EQ(testing::treeDifference(s.expected, moved.destination.path), "");
         EXPECT_EQ(s.free(moved).entries.at(0).status, CleanupStatus::deleted);
         EXPECT_EQ(namesIn(s.h.tree / "home"), std::set<std::string>{"Work"});
         EXPECT_EQ(testing::treeDifference(s.expected, moved.destination.path), "");
         const RelocationJournal back = Relocation::moveBack(s.stored(), s.journals);
         s.expectSettled(back, RelocationStatus::backOnMac(true, false));
         EXPECT_EQ(s.removeCopy().entries.at(0).status, CleanupStatus::deleted);
         s.expectSettled(s.stored(), RelocationStatus::of(Kind::cancelled));
         EXPECT_EQ(testing::commandOutput("getfattr -h -R -d -m user. --absolute-names '" + s.source +
                                          "' | grep -c '^user\\.'"),
                   "2\n");
     }},
    // Another Sorvel moving the same folder is turned away while this one copies, and again while its copy waits to
    // be switched in, before it records anything.
    {"TwoProcessesMovingOneFolder",
     [](Pending& s) {
         const RelocationJournal theirs = s.plan();
         const auto inAnotherProcess = [&] {
             return failureInAnotherProcess([&] { Relocation::copy(theirs, s.journals); });
         };
         std::string whileCopying;
         const RelocationJournal copied =
             Relocation::copy(s.plan(), s.journals, nullptr, {}, [&](std::string_view label) {
                 if (label == "created") whileCopying = inAnotherProcess();
             });
         EXPECT_EQ(whileCopying, "\u201CWork\u201D is being moved by another Sorvel window. Wait until it finishes, "
                                 "then try again.");
         EXPECT_EQ(inAnotherProcess(), "\u201CWork\u201D is already being moved. Finish or cancel that move first.");
         const RelocationJournal moved = Relocation::activate(copied, s.journals, {});
         EXPECT_EQ(Relocation::load(s.journals).size(), 1u);
         EXPECT_EQ(testing::treeDifference(s.expected, moved.destination.path), "");
         EXPECT_EQ(testing::treeDifference(s.expected, moved.backup.path), "");
         s.expectSettled(moved, RelocationStatus::of(Kind::readyToConfirm));
     }},
    // Another Sorvel, whose list still shows the move as it was, undoes it while this one frees the original: turned
    // away, as the original's removal holds the item until it is done. While another holds it, nothing is freed.
    {"UndoneInAnotherProcessWhileTheOriginalIsFreed",
     [](Pending& s) {
         const RelocationJournal moved = s.move();
         const std::string held = "\u201CWork\u201D is being moved by another Sorvel window. Wait until it finishes, "
                                  "then try again.";
         {
             const RelocationItemLock elsewhere(moved);
             EXPECT_EQ(s.free(moved).entries.at(0).message, "Not deleted: " + held);
             EXPECT_EQ(testing::treeDifference(s.expected, moved.backup.path), "");
         }
         std::string theirs;
         s.h.remove = [&](const ReviewedItem& item, const FilePolicy& policy) {
             ReviewedDeletion::remove(
                 item, policy, nullptr, {}, [&](ReviewedDeletion::Step step, const std::string& key) {
                     if (step != ReviewedDeletion::Step::folderOpened || !key.empty()) return;
                     theirs = failureInAnotherProcess([&] { Relocation::rollback(moved, s.journals); });
                 });
         };
         s.h.make();
         EXPECT_EQ(s.free(moved).entries.at(0).status, CleanupStatus::deleted);
         EXPECT_EQ(theirs, held);
         EXPECT_EQ(testing::treeDifference(s.expected, moved.destination.path), "");
         EXPECT_EQ(s.stored().phase, RelocationPhase::retired);
         EXPECT_TRUE(testing::isLink(s.source));
     }},
};

class RelocationMeanwhileTest : public ::testing::TestWithParam<std::tuple<const Row*, LoopDrive::Format>> {};

TEST_P(RelocationMeanwhileTest, EveryByteStaysWhereTheStatusSays) {
    const auto [row, format] = GetParam();
    Pending pending(format);
    if (pending.drive.empty()) GTEST_SKIP() << "needs root, loop devices and the drive's tools to mount a test drive";
    row->run(pending);
}

INSTANTIATE_TEST_SUITE_P(Rows, RelocationMeanwhileTest,
                         ::testing::Combine(::testing::ValuesIn([] {
                                                std::vector<const Row*> all;
                                                for (const Row& row : rows) all.push_back(&row);
                                                return all;
                                            }()),
                                            ::testing::Values(LoopDrive::Format::ext4, LoopDrive::Format::exfat)),
                         [](const ::testing::TestParamInfo<RelocationMeanwhileTest::ParamType>& info) {
                             return std::string(std::get<0>(info.param)->name) +
                                    (std::get<1>(info.param) == LoopDrive::Format::ext4 ? "OnExt4" : "OnExfat");
                         });

// A chain of folders deeper than a walk that recursed per level could take on this stack, and than the descriptors
// allowed, is measured, moved to a drive, its original freed by the cleanup engine, brought back, and the copy left
// on the drive removed.
TEST(RelocationMeanwhileTest, AChainOfAnyDepthMovesComesBackAndIsRemoved) {
    LoopDrive drive(LoopDrive::Format::ext4, "Stick");
    if (drive.empty()) GTEST_SKIP() << "needs root, loop devices and the drive's tools to mount a test drive";
    testing::EngineHarness h;
    const std::string source = h.tree / "home/Work";
    const testing::DeepTreeRemoval teardown(source);
    std::filesystem::create_directories(source);
    // Fewer levels than elsewhere, still past the stack and the descriptors: the move's records hold every path.
    constexpr int levels = 600;
    testing::makeChain(source, levels, "d", "leaf");
    const FileURL journals = h.tree.url("journals", true);
    const testing::DescriptorLimit limit(256, true);
    auto clean = [&](const FileURL& url, const std::string& reason) {
        CleanupRequest request{FileURL(url.path, true), FileIdentity::read(url), reason};
        request.retirement = Relocation::load(journals).front();
        request.bytes = request.retirement->bytes;
        return h.clean({request}).entries.at(0).status;
    };
    testing::onSmallStack([&] {
        RelocationJournal journal = Relocation::plan(FileURL(source, true), drive.folder(), h.engine().currentPolicy());
        EXPECT_EQ(journal.sourceInventory.size(), static_cast<size_t>(levels) + 2);
        journal = Relocation::activate(Relocation::copy(journal, journals), journals, {});
        EXPECT_EQ(testing::chainDepth(journal.destination.path), levels);

        journal.userTested = true;
        Relocation::save(journal, journals);
        EXPECT_EQ(clean(journal.backup, "Original of \u201CWork\u201D, kept on this Mac."), CleanupStatus::deleted);
        EXPECT_FALSE(std::filesystem::exists(journal.backup.path));

        journal = Relocation::moveBack(Relocation::load(journals).front(), journals);
        EXPECT_EQ(journal.phase, RelocationPhase::returned);
        ASSERT_TRUE(testing::isFolder(source));
        EXPECT_EQ(testing::chainDepth(source), levels);
        const UniqueFd bottom = testing::chainBottom(source);
        EXPECT_TRUE(Statx::at(bottom.get(), "leaf"));

        EXPECT_EQ(clean(journal.destination, "Copy of \u201CWork\u201D left on \u201CStick\u201D."),
                  CleanupStatus::deleted);
        EXPECT_FALSE(std::filesystem::exists(journal.destination.path));
    });
}

}  // namespace
}  // namespace sorvel
