/*
 * Tries the removal and rename helpers on plain folders, then moves whole trees onto loop-mounted
 * drives and checks what recovery, rollback and status make of moves that stopped or were
 * disturbed. A stop is staged in one of two ways: a callback throws in the middle of a copy, or
 * the test edits the journal, saves it and arranges the disk to match. Recovery is then given that
 * journal, and the checks look at the resulting phase, at what is left on disk and at the bytes of
 * files the user could have put there. Tests that need a mounted drive skip when none can be made.
 */
#include "RelocationFixture.h"
#include "SorvelScanner/Policy/ReviewFailure.h"
#include "SorvelScanner/Relocation/Relocation.h"
#include "SorvelScanner/Relocation/RelocationSimulatedCrash.h"
#include "SorvelScanner/RelocationEngine/RelocationEngine.h"
#include "SorvelScanner/RelocationEngine/RelocationRemoval.h"
#include "model/FileIdentity.h"

#include <gtest/gtest.h>

#include <chrono>

#include <sys/mount.h>

namespace sorvel {
namespace {

using testing::failureOf;
using testing::LoopDrive;
using testing::ScratchFolder;

// Uses lstat, so a link gives its own number and not that of the item it leads to. A failed lookup
// is not reported, so call it only for a path that exists.
std::uint64_t inodeOf(const std::string& path) {
    struct stat status {};
    ::lstat(path.c_str(), &status);
    return status.st_ino;
}

// Reaches the helper the way it expects to be called: withParent supplies the parent and the
// item's name, and the inode is the one the caller believes the item has. Passing a different
// number plays the part of an item replaced since it was recorded.
void removeIfSame(const std::string& path, std::uint64_t inode) {
    const FileURL url(path);
    FileIdentity::withParent(
        url, [&](int parent, const std::string& name) { RelocationFiles::removeIfSame(parent, name, inode, url); });
}

// The refusals come first because the last call really removes the tree. Outside can be reached
// from the tree in two ways, through the link in sub and through the mount, so keep.txt still
// reading "keep" shows that removal followed neither.
TEST(RelocationRemovalTest, RemovesOnlyTheRecordedTreeAndNeverThroughLinksOrMounts) {
    ScratchFolder scratch;
    const std::string outside = scratch.file("Outside/keep.txt", "keep");
    const std::string tree = scratch.folder("Tree");
    scratch.file("Tree/sub/a", "a");
    ::symlink((scratch / "Outside").c_str(), (tree + "/sub/to-outside").c_str());

    EXPECT_NO_THROW(removeIfSame(scratch / "Missing", 1));  // nothing there: already gone
    // One more than the tree's own inode is certain to mismatch. The tree has to survive this
    // call, since the steps below still use it.
    EXPECT_EQ(failureOf([&] { removeIfSame(tree, inodeOf(tree) + 1); }),
              "\u201CTree\u201D was replaced, so Sorvel left it in place.");
    // Only "nothing there" counts as gone; any other failure to look is told.
    EXPECT_EQ(failureOf([&] { removeIfSame(scratch / std::string(300, 'n'), 1); }),
              "Couldn't check \u201C" + std::string(300, 'n') + "\u201D: File name too long.");

    // Mounting needs root. Without it only this part is left out, and the removal at the end still
    // runs.
    if (::geteuid() == 0) {
        const std::string mount = scratch.folder("Tree/mounted");
        // A bind mount of a folder on the same filesystem keeps the same device number, so
        // comparing device numbers alone would not notice it. It must be unmounted again before
        // the final removal, which would otherwise be refused for the same reason.
        ASSERT_EQ(::mount((scratch / "Outside").c_str(), mount.c_str(), nullptr, MS_BIND, nullptr), 0);
        EXPECT_EQ(failureOf([&] { removeIfSame(tree, inodeOf(tree)); }),
                  "\u201Cmounted\u201D is a separate disk mounted inside this folder.");
        ::umount(mount.c_str());
        EXPECT_EQ(testing::readText(outside), "keep");
    }
    // The same call as the refused one, now with the mount gone: the folder it was mounted on is
    // an ordinary empty one, and the link goes as a link while its target stays.
    EXPECT_NO_THROW(removeIfSame(tree, inodeOf(tree)));
    EXPECT_FALSE(std::filesystem::exists(tree));
    EXPECT_EQ(testing::readText(outside), "keep");
}

// A plain rename would silently put "a" in the place of "b". Reading both files afterwards shows
// that neither was replaced nor lost.
TEST(RelocationRemovalTest, RenameNeverReplaces) {
    ScratchFolder scratch;
    scratch.file("a", "first");
    scratch.file("b", "second");
    // The sentence names the item being renamed, "a", and not the name that was taken.
    EXPECT_EQ(failureOf([&] {
                  FileIdentity::withParent(scratch.url("a"), [&](int parent, const std::string& name) {
                      RelocationFiles::renameExclusively(parent, name, scratch.url("b"));
                  });
              }),
              "Couldn't rename \u201C"
              "a\u201D without replacing something. Both locations were kept.");
    EXPECT_EQ(testing::readText(scratch / "a"), "first");
    EXPECT_EQ(testing::readText(scratch / "b"), "second");
}

// A finished switch for the recovery tests to start from: the bytes are on the drive, a link
// stands at source and the original is kept at the journal's backup path. The scratch folder is
// declared before source and journals because their initialisers use it.
struct MovedFolder {
    LoopDrive drive{LoopDrive::Format::ext4, "TestDrive", 256};
    ScratchFolder scratch;
    std::string source = scratch / "Items/Work";
    FileURL journals = scratch.url("Relocations", true);
    RelocationJournal journal;

    // Each step returns an updated journal that the next one needs, so the result is carried from
    // plan through copy to activate. With no drive it returns false before creating anything, and
    // the journal must not be used.
    bool move() {
        if (drive.empty()) return false;
        testing::makeTree(source, true);
        journal = Relocation::plan(FileURL(source, true), drive.folder(), testing::testPolicy(scratch));
        journal = Relocation::activate(Relocation::copy(journal, journals), journals, std::nullopt);
        return true;
    }
};

// This is a macro because GTEST_SKIP returns from the function it stands in. Inside a helper
// function it would leave only the helper, and the test would go on without a drive.
#define MOVE_OR_SKIP(moved)                                                                                            \
    if (!(moved).move()) GTEST_SKIP() << "needs root and loop devices to mount a test drive"

// Takes one kept original through three states in turn: whole, partly gone with a changed entry,
// and partly gone with the rest as recorded. The order matters, because the last recovery deletes
// it.
TEST(RelocationRecoveryTest, InterruptedRetirementOfAnIntactOriginalIsActiveAgain) {
    MovedFolder moved;
    MOVE_OR_SKIP(moved);
    RelocationJournal journal = moved.journal;
    // Recorded by hand, as if the process ended after noting that it would remove the original but
    // before it removed anything. As nothing is missing, recovery takes the step back to active
    // instead of finishing it.
    journal.phase = RelocationPhase::retiring;
    Relocation::save(journal, moved.journals);
    journal = Relocation::recover(journal, moved.journals);
    EXPECT_EQ(journal.phase, RelocationPhase::active);
    EXPECT_FALSE(journal.backupRemoved);

    // Part of it gone and an entry of the rest changed since: the rest stays for the user, the journal as it was.
    journal.phase = RelocationPhase::retiring;
    Relocation::save(journal, moved.journals);
    // The missing file makes the removal look begun, and the edit below makes the rest differ from
    // the record. It is the edit that stops recovery: the third step has entries missing too and
    // is finished.
    std::filesystem::remove(journal.backup.path + "/a.txt");
    testing::writeFile(journal.backup.path + "/sub/deep/file.bin", "changed");
    EXPECT_NE(failureOf([&] { Relocation::recover(journal, moved.journals); }).find("Part of the original is still at"),
              std::string::npos);
    // Read from disk because recover threw, so the local journal was never assigned a new value.
    EXPECT_EQ(Relocation::load(moved.journals).front().phase, RelocationPhase::retiring);
    EXPECT_EQ(testing::readText(journal.backup.path + "/sub/deep/file.bin"), "changed");

    // Part of it gone (one name of a hard-linked file among it), the rest as recorded: the removal is finished.
    std::filesystem::remove(journal.backup.path + "/sub/deep/file.bin");
    // Removing one name lowers the link count of the file's remaining name. Recovery must take
    // that as a result of the removal, not as a change by the user.
    std::filesystem::remove(journal.backup.path + "/sub/hard2");
    // Starts from the stored journal, as a fresh process would after the stop.
    journal = Relocation::recover(Relocation::load(moved.journals).front(), moved.journals);
    EXPECT_EQ(journal.phase, RelocationPhase::retired);
    EXPECT_TRUE(journal.backupRemoved);
    EXPECT_FALSE(std::filesystem::exists(journal.backup.path));
}

TEST(RelocationRecoveryTest, EmptyStagingFoldersOfThisMoveAreCleanedUp) {
    MovedFolder moved;
    MOVE_OR_SKIP(moved);
    // A stop between naming the move-back staging folder in the journal and recording its inode.
    RelocationJournal journal = moved.journal;
    // The phase recovery goes back to when the move back has not really begun, which is why active
    // is expected below.
    journal.phaseBeforeReturn = RelocationPhase::active;
    journal.phase = RelocationPhase::returning;
    // The folder sits beside the item, and its name carries this move's id, which ties it to this
    // journal even though no inode was recorded.
    journal.returnStaging = FileURL(moved.source + ".Sorvel-return-" + journal.id.uuidString(), true);
    std::filesystem::create_directory(journal.returnStaging->path);
    Relocation::save(journal, moved.journals);
    journal = Relocation::recover(journal, moved.journals);
    EXPECT_EQ(journal.phase, RelocationPhase::active);
    EXPECT_FALSE(journal.returnStaging);
    EXPECT_FALSE(std::filesystem::exists(moved.source + ".Sorvel-return-" + moved.journal.id.uuidString()));
    // Only the staging folder went: the link still stands, so the move is as usable as before the
    // attempt.
    EXPECT_TRUE(testing::isLink(moved.source));
}

TEST(RelocationRecoveryTest, StatusFollowsTheLinkAndTheDrive) {
    MovedFolder moved;
    MOVE_OR_SKIP(moved);
    using Kind = RelocationStatus::Kind;
    EXPECT_EQ(Relocation::status(moved.journal), RelocationStatus::of(Kind::readyToConfirm));
    // Removes the link itself and not the folder it leads to, so the copy on the drive stays. A
    // missing link is reported in the same way as a replaced one.
    std::filesystem::remove(moved.source);
    EXPECT_EQ(Relocation::status(moved.journal), RelocationStatus::of(Kind::linkReplaced));
    // An empty original place is no obstacle to undoing the move.
    const RelocationJournal back = Relocation::rollback(moved.journal, moved.journals);
    EXPECT_EQ(back.phase, RelocationPhase::rolledBack);
    // A real folder stands here again, put back although there was no link left to take away.
    EXPECT_TRUE(testing::isFolder(moved.source));
}

// A folder the user makes where a stopped copy was may carry the number the journal recorded: exFAT numbers inodes
// afresh at every mount, ext4 hands a freed number to the next folder made. A user's file written into the copy, or
// an edit of one of its files, is no part of it either. Recovery takes away only this move's copy.
TEST(RelocationRecoveryTest, CopyLeftByAStopIsRemovedOnlyWhenItIsThisMovesCopy) {
    // The length is given because the text starts with a zero byte, where a plain C string would
    // end: 4 bytes and the 10 of "attributes" make 14. The literal is split because the "a" is a
    // hex digit and would otherwise be read as part of the \x07 escape.
    const std::string appleDouble("\0\x05\x16\x07"
                                  "attributes",
                                  14);
    // Counted in the same way: 4 bytes, 4 of "Bud1" and 8 of "settings" make 16.
    const std::string finder("\0\0\0\1Bud1settings", 16);
    // A row says where the copy stops, what the user then does to it, and whether recovery may
    // take it away. A row uses either userFolder or path, not both.
    struct Case {
        const char* name;
        LoopDrive::Format format;
        // The copy's checkpoint at which the process "ended", "part-way" through its files, or "inside a file"
        const char* stop;
        bool userFolder;  // the user replaced the copy with a folder of their own
        const char* path;  // or wrote this file in it ("" for none)
        std::string content;
        bool removed;
    };
    const auto exfat = LoopDrive::Format::exfat;
    const auto ext4 = LoopDrive::Format::ext4;
    const std::string mine = "the user's own";
    // Rows come in near pairs that differ in one fact. On exFAT "._a.txt" goes with the copy when
    // it holds companion bytes, but keeps the copy in place when it holds the user's text, so the
    // name alone is not enough. On ext4 the same companion bytes keep the copy too. "HELLO" has
    // the size of the file it replaces, so a size check alone would miss that edit.
    const Case cases[] = {
        {"exFAT: partial copy replaced by the user's folder", exfat, "created", true, "", "", false},
        {"exFAT: complete copy replaced by the user's folder", exfat, "copied", true, "", "", false},
        {"exFAT: complete copy of this move", exfat, "copied", false, "", "", true},
        {"exFAT: copy of this move stopped part-way", exfat, "part-way", false, "", "", true},
        {"exFAT: copy stopped inside a file", exfat, "inside a file", false, "", "", true},
        {"exFAT: part-way copy with the user's file added", exfat, "part-way", false, "mine.txt", mine, false},
        {"exFAT: the user's short file where the copy has not been yet", exfat, "part-way", false, "sub/deep/file.bin",
         "mine", false},
        {"exFAT: complete copy with a file rewritten shorter", exfat, "copied", false, "a.txt", "hi", false},
        {"exFAT: a folder named like a companion added", exfat, "copied", false, "._keep/important.txt", mine, false},
        {"exFAT: a folder named like Finder's added", exfat, "copied", false, ".DS_Store/important.txt", mine, false},
        {"exFAT: a companion of nothing added", exfat, "copied", false, "._important.txt", mine, false},
        {"exFAT: the user's file under a companion's name", exfat, "verified", false, "._a.txt", mine, false},
        {"exFAT: the user's file under Finder's name", exfat, "verified", false, ".DS_Store", mine, false},
        {"exFAT: the drive's own companion", exfat, "verified", false, "._a.txt", appleDouble, true},
        {"exFAT: Finder's own settings", exfat, "verified", false, ".DS_Store", finder, true},
        {"exFAT: part-way copy with a file edited at its size", exfat, "part-way", false, "a.txt", "HELLO", false},
        {"exFAT: verified copy with a file edited at its size", exfat, "verified", false, "a.txt", "HELLO", false},
        {"ext4: partial copy replaced by the user's folder", ext4, "created", true, "", "", false},
        {"ext4: complete copy replaced by the user's folder", ext4, "copied", true, "", "", false},
        {"ext4: complete copy of this move", ext4, "copied", false, "", "", true},
        {"ext4: copy of this move stopped part-way", ext4, "part-way", false, "", "", true},
        {"ext4: copy stopped inside a file", ext4, "inside a file", false, "", "", true},
        {"ext4: part-way copy with the user's file added", ext4, "part-way", false, "mine.txt", mine, false},
        {"ext4: the user's short file where the copy has not been yet", ext4, "part-way", false, "sub/deep/file.bin",
         "mine", false},
        {"ext4: verified copy with the user's file added", ext4, "verified", false, "mine.txt", mine, false},
        {"ext4: complete copy with a file edited at its size", ext4, "copied", false, "a.txt", "HELLO", false},
        {"ext4: complete copy with a file rewritten shorter", ext4, "copied", false, "a.txt", "hi", false},
        {"ext4: a file cut to its start with more copied after it", ext4, "copied", false, "a.txt", "he", false},
        {"ext4: a file under Finder's name", ext4, "verified", false, ".DS_Store", finder, false},
        {"ext4: a file under a companion's name", ext4, "verified", false, "._a.txt", appleDouble, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drive and scratch folder are new for each row, so no journal or leftover copy reaches
        // the next one.
        LoopDrive drive(c.format, "Stick");
        if (drive.empty()) GTEST_SKIP() << "needs root, loop devices and exFAT tools to mount a test drive";
        ScratchFolder scratch;
        const std::string source = scratch / "Items/Work";
        testing::makeTree(source, false);
        // Written an hour ago, so that an edit now shows on any drive.
        const std::string written = source + "/a.txt";
        std::filesystem::last_write_time(written, std::filesystem::last_write_time(written) - std::chrono::hours(1));
        // Taken before the move starts, so the comparison at the end does not depend on anything
        // the move did to the source.
        testing::runQuietly("cp -a '" + source + "' '" + (scratch / "Pristine") + "'");
        const FileURL journals = scratch.url("Relocations", true);
        const RelocationJournal planned =
            Relocation::plan(FileURL(source, true), drive.folder(), testing::testPolicy(scratch));
        // The sparse file's first report comes while it is written, before its size and details are set.
        const auto partWay = [&](const RelocationProgress& progress) {
            // Waits until bytes have been written, so the stopped copy holds something. "part-way"
            // then stops at the first such report, while "inside a file" lets reports pass until
            // the one for sparse.img.
            if (progress.stage != RelocationProgress::Stage::copying || progress.bytesDone == 0) return;
            if (std::string_view(c.stop) == "part-way" ||
                (std::string_view(c.stop) == "inside a file" && progress.currentName == "sparse.img"))
                throw RelocationSimulatedCrash();
        };
        // The progress callback serves the two stops within the files, and the label callback
        // serves the named checkpoints. Expecting the throw also proves that the stop was reached;
        // otherwise a misspelt label would let the row test a finished copy.
        EXPECT_THROW(Relocation::copy(planned, journals, nullptr, partWay,
                                      [&](std::string_view label) {
                                          if (label == c.stop) throw RelocationSimulatedCrash();
                                      }),
                     RelocationSimulatedCrash);
        // Mounting again is what makes exFAT give out new inode numbers, so recovery meets the
        // copy as it would after the drive was really taken out.
        drive.unplug();
        ASSERT_TRUE(drive.replug());
        RelocationJournal journal = Relocation::load(journals).front();
        const std::string copy = journal.destination.path;
        ASSERT_TRUE(std::filesystem::exists(copy));  // left by the stop
        if (c.userFolder) {
            std::filesystem::remove_all(copy);
            testing::writeFile(copy + "/mine.txt", mine);
            // The number the drive hands out again.
            journal.destinationRootInode = inodeOf(copy);
            // The journal now records the inode of the user's own folder, on disk as well as in
            // memory. The number therefore matches, and recovery has to tell from the contents
            // that this is not its copy.
            Relocation::save(journal, journals);
        }
        const std::string& content = c.content;
        // An empty path writes nothing. Otherwise the file is written now, an hour or more after
        // the date given to a.txt, so an edit of the same size still differs in its time.
        if (*c.path) testing::writeFile(copy + "/" + c.path, content);
        journal = Relocation::recover(journal, journals);
        // Both outcomes end in this phase: leaving the user's data on the drive does not count as
        // a failed undo.
        EXPECT_EQ(journal.phase, RelocationPhase::rolledBack);
        EXPECT_EQ(testing::treeDifference(scratch / "Pristine", source), "");
        // The disk and the journal have to agree, since destinationRemoved is how a later reader
        // learns that a copy was kept.
        EXPECT_EQ(std::filesystem::exists(copy), !c.removed);
        EXPECT_EQ(journal.destinationRemoved, c.removed);
        // Undoing succeeded either way: the status tells a kept copy.
        EXPECT_FALSE(journal.error);
        // Bytes are read back only where the copy was kept. In a removed row an accepted companion
        // file goes together with the copy.
        if (c.userFolder) {
            EXPECT_EQ(testing::readText(copy + "/mine.txt"), mine);
        } else if (!c.removed && *c.path) {
            EXPECT_EQ(testing::readText(copy + "/" + c.path), content);
        }
    }
}

// A stop right after the copy's top folder was made and before it was recorded leaves an empty folder no inode
// names. Recovery removes it while it is empty, whatever its age, and nothing else.
TEST(RelocationRecoveryTest, UnrecordedEmptyTopFolderOfAStoppedCopyIsRemoved) {
    // The first and third rows differ only in age and expect the same result; a single file inside
    // is what makes recovery keep the folder.
    struct Case {
        const char* name;
        bool userFile;  // something was put into it since
        bool olderThanTheMove;
        bool removed;
    };
    const Case cases[] = {
        {"empty, made by the stopped copy", false, false, true},
        {"holding a file", true, false, false},
        {"older than the move", false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopDrive drive(LoopDrive::Format::ext4);
        if (drive.empty()) GTEST_SKIP() << "needs root and loop devices to mount a test drive";
        ScratchFolder scratch;
        const std::string source = scratch / "Items/Work";
        testing::makeTree(source, false);
        const FileURL journals = scratch.url("Relocations", true);
        const RelocationJournal planned =
            Relocation::plan(FileURL(source, true), drive.folder(), testing::testPolicy(scratch));
        // Stops before the journal has an inode for the top folder. The test then makes that
        // folder itself, which gives the state of a process that ended between creating it and
        // recording it.
        EXPECT_THROW(Relocation::copy(planned, journals, nullptr, {},
                                      [](std::string_view label) {
                                          if (label == "copying") throw RelocationSimulatedCrash();
                                      }),
                     RelocationSimulatedCrash);
        RelocationJournal journal = Relocation::load(journals).front();
        const std::string top = journal.destination.path;
        std::filesystem::create_directory(top);
        if (c.userFile) testing::writeFile(top + "/mine.txt", "the user's own");
        if (c.olderThanTheMove) {
            // Moves the journal's time forward instead of the folder's back: a folder made at
            // 12:00 then belongs to a move that seems to have begun at about 13:00.
            journal.createdAt = *journal.createdAt + std::chrono::hours(1);
            Relocation::save(journal, journals);
        }
        journal = Relocation::recover(journal, journals);
        EXPECT_EQ(journal.phase, RelocationPhase::rolledBack);
        EXPECT_EQ(std::filesystem::exists(top), !c.removed);
        if (c.userFile) {
            EXPECT_EQ(testing::readText(top + "/mine.txt"), "the user's own");
        }
    }
}

TEST(RelocationRecoveryTest, CopyTellsWhyItCouldNotCreateItsFolder) {
    LoopDrive drive(LoopDrive::Format::ext4);
    if (drive.empty()) GTEST_SKIP() << "needs root and loop devices to mount a test drive";
    ScratchFolder scratch;
    testing::makeTree(scratch / "Items/Work", false);
    const FileURL journals = scratch.url("Relocations", true);
    // Made in advance because the flag set below needs an existing folder to sit on, and the copy
    // must fail at creating Work inside it.
    std::filesystem::create_directory(drive.folder().path);
    const RelocationJournal journal =
        Relocation::plan(scratch.url("Items/Work", true), drive.folder(), testing::testPolicy(scratch));
    // Permission bits would not stop root, but the immutable flag does, with the error quoted in
    // the expected sentence. It is set after planning, so that the copy is the step that meets it.
    // Without the flag the copy would succeed, hence the assertion.
    ASSERT_TRUE(testing::runQuietly("chattr +i '" + drive.folder().path + "'"));
    EXPECT_EQ(failureOf([&] { Relocation::copy(journal, journals); }),
              "Couldn't create \u201CWork\u201D on the drive: Operation not permitted.");
    testing::runQuietly("chattr -i '" + drive.folder().path + "'");
    const RelocationJournal stored = Relocation::load(journals).front();
    // Nobody called recover or rollback here: the failing copy closed its own journal before it
    // threw. With no folder made, the destination counts as removed and nothing is left to clean
    // up.
    EXPECT_EQ(stored.phase, RelocationPhase::rolledBack);
    EXPECT_TRUE(stored.destinationRemoved);
}

}  // namespace
}  // namespace sorvel
