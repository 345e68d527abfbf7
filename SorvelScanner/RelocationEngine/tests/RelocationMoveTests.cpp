/*
 * Runs folder and app moves against real file systems on loop-mounted drives and checks what is
 * left on both sides after each step. A journal made by plan goes through copy and activate, then
 * home by moveBack or rollback; each step returns an updated journal, which the next one needs.
 * When a step throws, the tests read the outcome from the journal folder instead. Trees are
 * compared with a pristine copy taken before the move, so a lost or altered entry shows up
 * wherever the item ends up. The remaining tests cover which drives, names and sizes are refused
 * before anything is copied.
 */
#include "RelocationFixture.h"
#include "SorvelScanner/Policy/ReviewFailure.h"
#include "SorvelScanner/Relocation/Relocation.h"
#include "SorvelScanner/Relocation/RelocationFilesProbe.h"
#include "SorvelScanner/Relocation/RelocationNeedsCopyBack.h"
#include "SorvelScanner/Relocation/RelocationSimulatedCrash.h"
#include "SorvelScanner/RelocationEngine/RelocationEligibility.h"
#include "SorvelScanner/RelocationEngine/RelocationEngine.h"
#include "SorvelScanner/RelocationEngine/RelocationLauncher.h"
#include "SorvelScanner/RelocationEngine/RelocationTestSeam.h"
#include "platform/PropertyListValue.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <limits>

namespace sorvel {
namespace {

using testing::failureOf;
using testing::LoopDrive;
using testing::ScratchFolder;

// One item ready to move, a pristine copy of it to compare with, and the journal folder.
struct Item {
    // Must stay the first member: members are initialised in declaration order, and the paths, the
    // journal folder and the policy below are all built from it.
    ScratchFolder scratch;
    std::string source;
    std::string pristine;
    FileURL journals = scratch.url("Relocations", true);
    FilePolicy policy = testing::testPolicy(scratch);

    // Only the parent folder Items exists when make is called, so make has to create the item
    // itself at the path it is given. The name goes into a quoted shell command below and must not
    // contain a single quote.
    Item(const std::string& name, const std::function<void(const std::string&)>& make)
        : source(scratch / ("Items/" + name)), pristine(scratch / ("Pristine/" + name)) {
        std::filesystem::create_directories(scratch / "Items");
        make(source);
        std::filesystem::create_directories(scratch / "Pristine");
        // The -a option keeps modes, times, symbolic links and hard links, so a later difference
        // comes from the move and not from this copy. Only the parent Pristine is made beforehand:
        // were the target itself there already, cp would put the item inside it.
        testing::runQuietly("cp -a '" + source + "' '" + pristine + "'");
    }
    FileURL url() const { return FileURL(source, true); }
};

// GTEST_SKIP returns from the enclosing function, so this belongs directly in a test body. Inside
// a lambda it would leave only the lambda, and inside a loop it ends the whole test, not just that
// pass.
#define REQUIRE_DRIVE(drive)                                                                                           \
    if ((drive).empty()) GTEST_SKIP() << "needs root, loop devices and the drive's mkfs tools to mount a test drive"

// Follows one folder through the whole round trip, checking the status after each step and the
// three places that can hold the tree: the source, the copy on the drive and the backup.
TEST(RelocationMoveTest, FolderGoesToAnExt4DriveAndComesBackIdentical) {
    LoopDrive drive(LoopDrive::Format::ext4);
    REQUIRE_DRIVE(drive);
    // The full tree, with hard links and a sparse file that are looked at again after the return.
    // Tests that move to exFAT pass false, because planning refuses links and hard links there.
    Item item("Projects", [](const std::string& root) { testing::makeTree(root, true); });

    RelocationJournal journal = Relocation::plan(item.url(), drive.folder(), item.policy);
    // An ext4 drive is classed under the apfs value, so this value doesn't prove that the volume
    // is APFS. The real name of the format is kept in formatName, which
    // DrivesAndMountsInsideAnItem expects to be ext4.
    EXPECT_EQ(journal.destinationFormat, RelocationFormat::apfs);
    EXPECT_EQ(journal.link, RelocationLink::symlink);
    EXPECT_EQ(journal.destination.path, drive.folder().path + "/Projects");
    // The move's id is part of the backup's name, which keeps the backups of two moves of the same
    // item apart.
    EXPECT_EQ(journal.backup.lastPathComponent(), "Projects.Sorvel-backup-" + journal.id.uuidString());
    EXPECT_EQ(journal.destinationVolumeName, "TestDrive");

    std::vector<RelocationProgress::Stage> stages;
    // Only a change of stage is recorded, so reports of checking, copying, copying, verifying give
    // three entries. A step back to an earlier stage would add a fourth and fail the comparison.
    journal = Relocation::copy(journal, item.journals, nullptr, [&](const RelocationProgress& progress) {
        if (stages.empty() || stages.back() != progress.stage) stages.push_back(progress.stage);
    });
    using Stage = RelocationProgress::Stage;
    EXPECT_EQ(stages, (std::vector<Stage>{Stage::checking, Stage::copying, Stage::verifying}));
    EXPECT_EQ(Relocation::status(journal), RelocationStatus::of(RelocationStatus::Kind::readyToSwitch));

    // A folder is replaced by a plain symbolic link, so no launcher source is needed. For an app
    // the same nullopt is refused, as AppIsReplacedByALauncherThatNamesTheDrive shows.
    journal = Relocation::activate(journal, item.journals, std::nullopt);
    EXPECT_TRUE(testing::isLink(item.source));
    EXPECT_EQ(std::filesystem::read_symlink(item.source).string(), journal.destination.path);
    EXPECT_EQ(testing::treeDifference(item.pristine, journal.destination.path), "");
    // The original is still whole beside the link after the switch. This is what lets a rollback
    // work while the drive is away.
    EXPECT_EQ(testing::treeDifference(item.pristine, journal.backup.path), "");
    EXPECT_EQ(Relocation::status(journal), RelocationStatus::of(RelocationStatus::Kind::readyToConfirm));
    // The launcher in the app's place is no app to move: moving it would move the stand-in.
    EXPECT_EQ(failureOf([&] { Relocation::plan(item.url(), drive.folder(), item.policy); }),
              "This is already a link to another location.");

    journal = Relocation::moveBack(journal, item.journals);
    EXPECT_EQ(journal.phase, RelocationPhase::returned);
    // Asserted, not just expected, because the checks below read entries inside this folder.
    ASSERT_TRUE(testing::isFolder(item.source));
    EXPECT_EQ(testing::treeDifference(item.pristine, item.source), "");
    struct stat one {
    }, two{}, sparse{};
    ::lstat((item.source + "/hard1").c_str(), &one);
    ::lstat((item.source + "/sub/hard2").c_str(), &two);
    // Equal inode numbers show that the two names still share one file. Copying each name by
    // itself would give the same contents but two inodes.
    EXPECT_EQ(one.st_ino, two.st_ino);
    ::lstat((item.source + "/sparse.img").c_str(), &sparse);
    // The st_blocks field counts units of 512 bytes, so this asks that less than half of the
    // file's length is stored. A file of 1 MiB would have to use fewer than 1024 blocks; a copy
    // that filled the holes with zeros would use about 2048.
    EXPECT_LT(sparse.st_blocks * 512, sparse.st_size / 2);
    // After moveBack the second flag is true; after the rollback in the next test the same call is
    // expected with false.
    EXPECT_EQ(Relocation::status(journal), RelocationStatus::backOnMac(true, true));
    // Reads the phase back from the journal folder, so the stored record must have reached the
    // same end as the returned one.
    EXPECT_EQ(Relocation::load(item.journals).at(0).phase, RelocationPhase::returned);

    // The copy left on the drive may go while it is the one that came home, and not once it changed there.
    EXPECT_NO_THROW(Relocation::validateCopyRemoval(journal, item.journals));
    testing::writeFile(journal.destination.path + "/new on the drive", "x");
    EXPECT_EQ(failureOf([&] { Relocation::validateCopyRemoval(journal, item.journals); }),
              "The copy on \u201CTestDrive\u201D changed, so Sorvel won't remove it. Check it in Finder.");
    // A journal that has already returned can't be brought home a second time, so a repeated call
    // fails instead of copying over the item.
    EXPECT_EQ(failureOf([&] { Relocation::moveBack(journal, item.journals); }), "This item isn't on the drive.");
}

// An undo restores what this computer kept, so it needs no drive, but it would drop edits that
// exist only in the copy. The test first makes such an edit with the drive attached, then takes it
// away and undoes the move with the drive unplugged.
TEST(RelocationMoveTest, UndoWorksWithoutTheDriveAndRefusesToLoseChangesMadeOnIt) {
    LoopDrive drive(LoopDrive::Format::ext4);
    REQUIRE_DRIVE(drive);
    Item item("Photos", [](const std::string& root) { testing::makeTree(root, true); });
    // Takes the item through plan, copy and activate, so the caller gets a journal whose source is
    // already a link to the drive.
    auto moved = [&] {
        RelocationJournal journal = Relocation::plan(item.url(), drive.folder(), item.policy);
        return Relocation::activate(Relocation::copy(journal, item.journals), item.journals, std::nullopt);
    };

    RelocationJournal journal = moved();
    testing::writeFile(journal.destination.path + "/sub/edited on the drive", "mine");
    // The refusal has its own exception type, which tells the caller that moveBack is the way to
    // keep the edits. It must come before anything is switched, hence the check that the source is
    // still a link.
    EXPECT_THROW(Relocation::rollback(journal, item.journals), RelocationNeedsCopyBack);
    EXPECT_TRUE(testing::isLink(item.source));
    std::filesystem::remove(journal.destination.path + "/sub/edited on the drive");

    drive.unplug();
    EXPECT_EQ(Relocation::status(journal), RelocationStatus::of(RelocationStatus::Kind::driveMissing));
    // With the drive gone the original can only come from this computer. The copy can't be reached
    // for removal, so destinationRemoved stays false and the journal still accounts for it once
    // the drive is back.
    journal = Relocation::rollback(journal, item.journals);
    EXPECT_EQ(journal.phase, RelocationPhase::rolledBack);
    EXPECT_FALSE(journal.destinationRemoved);
    EXPECT_EQ(testing::treeDifference(item.pristine, item.source), "");
    ASSERT_TRUE(drive.replug());
    EXPECT_EQ(Relocation::status(journal), RelocationStatus::backOnMac(true, false));
    // The copy counts as unchanged again, although adding and removing a file has altered the
    // modification time of its sub folder. That time must not be held against the copy.
    EXPECT_NO_THROW(Relocation::validateCopyRemoval(journal, item.journals));
    testing::writeFile(journal.destination.path + "/added after the undo", "mine");
    EXPECT_EQ(failureOf([&] { Relocation::validateCopyRemoval(journal, item.journals); }),
              "The copy on \u201CTestDrive\u201D changed, so Sorvel won't remove it. Check it in Finder.");
    std::filesystem::remove(journal.destination.path + "/added after the undo");
}

// Three moves of the same item that all end in copy: one is cancelled, one finds its destination
// taken and one has a foreign file put into it. The source has to match its pristine copy after
// the last two.
TEST(RelocationMoveTest, CancelledOrFailedCopyLeavesNothingOnTheDrive) {
    LoopDrive drive(LoopDrive::Format::ext4);
    REQUIRE_DRIVE(drive);
    Item item("Music", [](const std::string& root) { testing::makeTree(root, true); });
    RelocationJournal journal = Relocation::plan(item.url(), drive.folder(), item.policy);
    RelocationCancellation cancellation;
    EXPECT_THROW(Relocation::copy(journal, item.journals, &cancellation,
                                  [&](const RelocationProgress& progress) {
                                      // Cancels from inside the progress callback, so the request
                                      // arrives while files are being copied and a partly written
                                      // copy has to be cleaned up.
                                      if (progress.stage == RelocationProgress::Stage::copying) cancellation.cancel();
                                  }),
                 RelocationCancelled);
    // The throw means that copy returned no journal, and the local one still describes the plan.
    // The result, with the text shown to the user, is only in the stored record.
    const RelocationJournal stored = Relocation::load(item.journals).at(0);
    EXPECT_EQ(stored.phase, RelocationPhase::rolledBack);
    EXPECT_TRUE(stored.destinationRemoved);
    EXPECT_EQ(stored.error, "Move cancelled. Nothing changed on this Mac.");
    EXPECT_FALSE(std::filesystem::exists(journal.destination.path));
    EXPECT_EQ(Relocation::status(stored), RelocationStatus::of(RelocationStatus::Kind::cancelled));

    // Something under the destination's name is never touched.
    RelocationJournal second = Relocation::plan(item.url(), drive.folder(), item.policy);
    // Written after planning, so plan can't have seen it and copy has to look at the destination
    // again before it writes.
    testing::writeFile(second.destination.path, "not yours");
    EXPECT_EQ(failureOf([&] { Relocation::copy(second, item.journals); }),
              "Something named \u201CMusic\u201D already exists on the drive. Nothing was overwritten.");
    EXPECT_EQ(testing::readText(second.destination.path), "not yours");
    EXPECT_EQ(testing::treeDifference(item.pristine, item.source), "");
    std::filesystem::remove(second.destination.path);

    // A file the user put into the copy fails its verification; the failed copy then stays with it.
    RelocationJournal third = Relocation::plan(item.url(), drive.folder(), item.policy);
    const std::string foreign = third.destination.path + "/mine.txt";
    const std::string failure = failureOf([&] {
        // The last callback gets the label of each step reached. At "copied" the files are in
        // place and verification is still to come, so the extra file is there when the copy is
        // compared.
        Relocation::copy(third, item.journals, nullptr, {}, [&](std::string_view label) {
            if (label == "copied") testing::writeFile(foreign, "the user's own");
        });
    });
    EXPECT_NE(failure.find("so Sorvel left it in place."), std::string::npos) << failure;
    EXPECT_EQ(testing::readText(foreign), "the user's own");
    EXPECT_EQ(testing::treeDifference(item.pristine, item.source), "");
}

// A copy is removed as it was checked: what the user writes into it meanwhile, or changes in it while it is
// verified, stays with the copy, and the failure says so.
TEST(RelocationMoveTest, CopyChangedWhileItIsCheckedOrRemovedStays) {
    using Format = LoopDrive::Format;
    // One row of the table. A row with undo set must name a file in written: with an empty one the
    // hook would write nothing, and the final check for the user's text would fail.
    struct Case {
        const char* name;
        Format format;
        bool undo;  // undo a verified copy, or fail the copy by editing a file while it is verified
        // A path relative to the copy. An empty string selects the other kind of edit:
        // sub/deep/file.bin is rewritten from the progress callback during verification, without
        // using the seam.
        const char* written;  // the user's file, written once the removal has checked the copy
    };
    const Case cases[] = {
        {"ext4: file rewritten while the copy is verified", Format::ext4, false, ""},
        {"exFAT: file rewritten while the copy is verified", Format::exfat, false, ""},
        {"ext4: file saved at the top before a failed copy is removed", Format::ext4, false, "saved.txt"},
        {"exFAT: file saved deep inside before a failed copy is removed", Format::exfat, false, "sub/deep/saved.txt"},
        {"ext4: file saved at the top while an undo removes the copy", Format::ext4, true, "saved.txt"},
        {"ext4: file saved deep inside while an undo removes the copy", Format::ext4, true, "sub/deep/saved.txt"},
        {"exFAT: file saved while an undo removes the copy", Format::exfat, true, "saved.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Leaves out just this row, so the two rows with an empty path still run where the seam is
        // absent. A drive that can't be mounted, two lines down, skips the whole test instead.
        if (*c.written && !RelocationTestSeam::available()) continue;  // needs the test build's seam
        LoopDrive drive(c.format, "Stick");
        REQUIRE_DRIVE(drive);
        // Each pass has its own drive, item and journal folder, so the copy left behind by one row
        // can't block the next, and the journal read by at(0) is this row's.
        Item item("Work", [](const std::string& root) { testing::makeTree(root, false); });
        RelocationJournal journal = Relocation::plan(item.url(), drive.folder(), item.policy);
        const std::string copy = journal.destination.path;
        const std::string written = copy + "/" + (*c.written ? c.written : "sub/deep/file.bin");
        // The "checked" point comes after the removal has compared the copy and before it deletes.
        // A file written there is unknown to that comparison, so the removal has to notice it
        // while deleting.
        RelocationTestSeam::setHook([&](std::string_view point) {
            if (point == "checked" && *c.written) testing::writeFile(written, "the user's own");
        });
        if (c.undo) {
            // The move was copied but never activated, so the undo has only the copy to remove. It
            // still ends as rolledBack when the user's file stays; only destinationRemoved tells
            // that something is left on the drive.
            journal = Relocation::rollback(Relocation::copy(journal, item.journals), item.journals);
            EXPECT_EQ(journal.phase, RelocationPhase::rolledBack);
            EXPECT_FALSE(journal.destinationRemoved);
        } else {
            // A stop while verifying leaves a whole copy to remove; an edit there leaves one that is not this move's.
            RelocationCancellation cancellation;
            EXPECT_ANY_THROW(
                Relocation::copy(journal, item.journals, &cancellation, [&](const RelocationProgress& progress) {
                    // The isCancelled test limits the edit to the first report of the verifying
                    // stage; later reports return here at once.
                    if (progress.stage != RelocationProgress::Stage::verifying || cancellation.isCancelled()) return;
                    // With an empty path the file is rewritten now, so the removal already finds a
                    // changed copy. With "saved.txt" nothing is written here: the copy is intact
                    // when cancelled, passes the removal's check, and the hook then adds the file.
                    if (!*c.written) testing::writeFile(written, "the user's own");
                    cancellation.cancel();
                }));
            const RelocationJournal stored = Relocation::load(item.journals).at(0);
            // Unlike a cancelled copy that could be cleaned up, this move must not be recorded as
            // rolledBack, because its copy is still on the drive.
            EXPECT_NE(stored.phase, RelocationPhase::rolledBack);
            EXPECT_TRUE(stored.error && stored.error->ends_with("\u201CWork\u201D holds items that aren't this move's, "
                                                                "so Sorvel left it in place."))
                << stored.error.value_or("(none)");
        }
        // The hook refers to variables of this pass, so it is cleared before they go out of scope,
        // and before the seam can fire for another move.
        RelocationTestSeam::setHook({});
        EXPECT_EQ(testing::readText(written), "the user's own");
        EXPECT_EQ(testing::treeDifference(item.pristine, item.source), "");
    }
}

// An app gets a small bundle in its place, not a symbolic link. The test checks what that bundle
// records about the move, that a missing launcher can be recovered from, and that moveBack puts
// the real app back.
TEST(RelocationMoveTest, AppIsReplacedByALauncherThatNamesTheDrive) {
    LoopDrive drive(LoopDrive::Format::ext4);
    REQUIRE_DRIVE(drive);
    Item item("Tool.app", [](const std::string& root) {
        PropertyListValue::Dictionary info = {{"CFBundleIdentifier", "com.example.tool"},
                                              {"CFBundleName", "Tool"},
                                              {"CFBundleShortVersionString", "2.1"}};
        testing::writeFile(root + "/Contents/Info.plist",
                           PropertyListValue(info).serialized(PropertyListValue::Format::xml));
        testing::writeFile(root + "/Contents/MacOS/tool", "#!/bin/sh\n");
        ::chmod((root + "/Contents/MacOS/tool").c_str(), 0755);
    });
    const std::string launcher = item.scratch / "SorvelLinkLauncher";
    // Any executable file will do here, as the test only inspects the bundle built around it and
    // never starts it.
    testing::runQuietly("cp /bin/true '" + launcher + "'");

    RelocationJournal journal = Relocation::plan(item.url(), drive.folder(), item.policy);
    EXPECT_EQ(journal.kind, RelocationKind::app);
    EXPECT_EQ(journal.name, "Tool");
    EXPECT_EQ(journal.link, RelocationLink::launcher);
    // What a person is shown before the move is the size the move records: files only, folders' own sizes aside.
    EXPECT_EQ(Relocation::measure(item.url()), journal.bytes);
    journal = Relocation::copy(journal, item.journals);
    EXPECT_EQ(failureOf([&] { Relocation::activate(journal, item.journals, std::nullopt); }),
              "Sorvel's app launcher is missing. Reinstall Sorvel, then try again.");
    // The failed activate returned no journal, so the retry takes up the stored one. It must still
    // be usable: a missing launcher stops the switch but doesn't spoil the finished copy.
    journal = Relocation::load(item.journals).at(0);
    journal = Relocation::activate(journal, item.journals, RelocationLauncherSource{FileURL(launcher), std::nullopt});

    ASSERT_TRUE(testing::isFolder(item.source));
    const auto info = PropertyListValue::readFile(FileURL(item.source + "/Contents/Info.plist"));
    ASSERT_TRUE(info && info->dictionaryValue());
    const auto& keys = *info->dictionaryValue();
    // The bundle carries both the path and the identity of the volume, so the drive can be told
    // from another one mounted under the same path.
    EXPECT_EQ(*keys.at("SorvelLinkTarget").stringValue(), journal.destination.path);
    EXPECT_EQ(*keys.at("SorvelLinkVolumeIdentity").stringValue(), journal.destinationVolume);
    // The suffix keeps the launcher's identifier apart from the app's own: com.example.tool
    // becomes com.example.tool.sorvel-link. The version is taken over unchanged.
    EXPECT_EQ(*keys.at("CFBundleIdentifier").stringValue(), "com.example.tool.sorvel-link");
    EXPECT_EQ(*keys.at("CFBundleShortVersionString").stringValue(), "2.1");
    EXPECT_EQ(testing::readText(item.source + "/Contents/PkgInfo"), "APPL????");
    // The launcher can be read back into its move: the second half of the pair is the journal's
    // id.
    EXPECT_EQ(RelocationLauncher::target(FileURL(item.source, true))->second, journal.id.uuidString());
    // The launcher's staging bundle has a hidden name next to the app. After a successful switch
    // it must be gone from the journal and from the disk.
    EXPECT_FALSE(journal.launcherStaging);
    EXPECT_FALSE(std::filesystem::exists(item.scratch / ("Items/.Tool.app.Sorvel-link-" + journal.id.uuidString())));
    EXPECT_EQ(Relocation::status(journal), RelocationStatus::of(RelocationStatus::Kind::readyToConfirm));
    // The launcher in the app's place is no app to move: moving it would move the stand-in.
    EXPECT_EQ(failureOf([&] { Relocation::plan(item.url(), drive.folder(), item.policy); }),
              "This is already a link to another location.");

    journal = Relocation::moveBack(journal, item.journals);
    EXPECT_EQ(testing::treeDifference(item.pristine, item.source), "");
}

// The same round trip on a format that stores neither links nor Unix modes. Apps are therefore
// turned away, and the modes of a folder have to come from the journal on the way home.
TEST(RelocationMoveTest, FolderGoesToAnExfatDriveAndComesBackIdentical) {
    LoopDrive drive(LoopDrive::Format::exfat, "Stick");
    REQUIRE_DRIVE(drive);
    Item item("Notes", [](const std::string& root) { testing::makeTree(root, false); });
    const RelocationDrive described = RelocationEligibility::drive(FileURL(drive.path(), true));
    EXPECT_EQ(described.format, RelocationFormat::exfat);
    EXPECT_EQ(described.formatName, "exFAT");
    EXPECT_FALSE(described.acceptsApps());
    EXPECT_TRUE(described.acceptsFolders());

    RelocationJournal journal = Relocation::plan(item.url(), drive.folder(), item.policy);
    EXPECT_EQ(journal.destinationFormat, RelocationFormat::exfat);
    journal = Relocation::activate(Relocation::copy(journal, item.journals), item.journals, std::nullopt);
    EXPECT_EQ(Relocation::status(journal), RelocationStatus::of(RelocationStatus::Kind::readyToConfirm));
    journal = Relocation::moveBack(journal, item.journals);
    EXPECT_EQ(testing::treeDifference(item.pristine, item.source), "");
    struct stat locked {};
    ::lstat((item.source + "/locked").c_str(), &locked);
    // The mask drops the file type and keeps the permission bits. The drive can't have stored
    // 0555, so this value shows that the recorded mode was put back.
    EXPECT_EQ(locked.st_mode & 07777, 0555u);
}

// exFAT shows every entry open to everyone: nothing of that reaches this computer, not even for the moment between
// the copy back and its check, and the recorded modes are set on the entries themselves, never through a link.
TEST(RelocationMoveTest, MoveBackFromExfatKeepsTheStagingCopyPrivateUntilItIsChecked) {
    LoopDrive drive(LoopDrive::Format::exfat, "Stick");
    REQUIRE_DRIVE(drive);
    Item item("Notes", [](const std::string& root) { testing::makeTree(root, false); });
    RelocationJournal journal = Relocation::plan(item.url(), drive.folder(), item.policy);
    journal = Relocation::activate(Relocation::copy(journal, item.journals), item.journals, std::nullopt);
    const std::string staging = item.source + ".Sorvel-return-" + journal.id.uuidString();
    // The crash is thrown once the staging copy is complete but not yet checked. It leaves the
    // staging folder as it stands, which is the moment the following checks need to see.
    EXPECT_THROW(Relocation::moveBack(journal, item.journals, nullptr, {},
                                      [](std::string_view label) {
                                          if (label == "returned-copy") throw RelocationSimulatedCrash();
                                      }),
                 RelocationSimulatedCrash);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(staging)) {
        const auto mode = entry.symlink_status().permissions();
        // Every bit for group and others must be clear: 0700 passes, while 0755 would leave 0055.
        // The iterator doesn't report the staging folder itself, which is why that one is checked
        // separately below.
        EXPECT_EQ(mode & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
                  std::filesystem::perms::none)
            << entry.path();
    }
    struct stat top {};
    ::lstat(staging.c_str(), &top);
    EXPECT_EQ(top.st_mode & 07777, 0700u);

    // A file of the copy replaced by a link to something outside: its mode is not handed to what the link names.
    const std::string outside = item.scratch.file("outside.txt", "not the user's copy");
    ::chmod(outside.c_str(), 0600);
    std::filesystem::remove(staging + "/a.txt");
    std::filesystem::create_symlink(outside, staging + "/a.txt");
    const RelocationInventory copied = RelocationFilesProbe::inventory(journal.destination);
    // Called directly on the staging folder the crash left behind, with the modes recorded from
    // the source and a fresh inventory of the copy on the drive.
    Relocation::restorePermissions(FileURL(staging, true), journal.sourceInventory, copied);
    struct stat kept {};
    ::stat(outside.c_str(), &kept);
    // Here stat follows the link on purpose, as the file outside is the one that must keep its
    // mode. The check of locked below shows that the other entries still get theirs.
    EXPECT_EQ(kept.st_mode & 07777, 0600u);
    ::lstat((staging + "/locked").c_str(), &top);
    EXPECT_EQ(top.st_mode & 07777, 0555u);
}

// Each row adds one troublesome entry to a folder and expects plan to name it. Nothing gets as far
// as being copied, so the same two drives serve all rows.
TEST(RelocationMoveTest, NamesADriveCannotHoldAreRefusedAtPlanning) {
    LoopDrive exfat(LoopDrive::Format::exfat, "Stick");
    LoopDrive ext4(LoopDrive::Format::ext4);
    REQUIRE_DRIVE(exfat);
    REQUIRE_DRIVE(ext4);
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
        bool onExfat;
        const char* expected;
    };
    // The file "a" exists before make runs: the hard link row links it to "b", and the letter case
    // row sets "A" beside it. The last two rows use the ext4 drive, so those names are refused
    // whatever the format. In the final one the byte FF can't occur in UTF-8, and the message
    // shows U+FFFD in its place.
    const Case cases[] = {
        {"link on exFAT", [](const std::string& root) { ::symlink("x", (root + "/link").c_str()); }, true,
         "\u201Clink\u201D is a link, which exFAT drives can't hold. Use an APFS drive."},
        {"hard link on exFAT", [](const std::string& root) { ::link((root + "/a").c_str(), (root + "/b").c_str()); },
         true, "\u201D is a hard link, which exFAT drives can't hold. Use an APFS drive."},
        {"letter case on exFAT", [](const std::string& root) { testing::writeFile(root + "/A", "2"); }, true,
         "\u201C"
         "a\u201D and another item in its folder differ only in letter case, which exFAT drives can't tell "
         "apart. Rename one of them, or use an APFS drive."},
        {"colon on exFAT", [](const std::string& root) { testing::writeFile(root + "/x:y", "2"); }, true,
         "\u201Cx:y\u201D has a name exFAT can't store. Rename it, or use an APFS drive."},
        {"companion-like name on exFAT", [](const std::string& root) { testing::writeFile(root + "/._a", "2"); }, true,
         "\u201C._a\u201D is named like the files in which exFAT drives keep extra information. Rename it, or use an "
         "APFS drive."},
        {"composed and decomposed twins",
         [](const std::string& root) {
             // The same word twice: é as one code point, bytes C3 A9, and as e with a combining
             // accent, bytes 65 CC 81. Linux file systems normally keep both as separate files,
             // but APFS takes them for one name.
             testing::writeFile(root + "/Caf\u00e9", "1");
             testing::writeFile(root + "/Cafe\u0301", "2");
         },
         false,
         "\u201C"
         "Caf\u00e9\u201D and another item in its folder have the same name spelled in two ways (composed "
         "and decomposed accents). Rename one of them, then try again."},
        {"name that is not text", [](const std::string& root) { testing::writeFile(root + "/bad\xff", "1"); }, false,
         "\u201C"
         "bad\uFFFD\u201D has a name that isn't valid text. Rename it, then try again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Item item("Mixed", [&](const std::string& root) {
            testing::writeFile(root + "/a", "1");
            c.make(root);
        });
        const FileURL folder = c.onExfat ? exfat.folder() : ext4.folder();
        // Which of two names is met first is the folder's own order: the text's end is what matters.
        const std::string text = failureOf([&] { Relocation::plan(item.url(), folder, item.policy); });
        EXPECT_TRUE(text.ends_with(c.expected)) << text;
    }
}

// The drive's own rule decides: σ and ς are one name to exFAT (both up-case to Σ) though lower-casing keeps them
// apart, while ß and ẞ, dotless ı and I, µ and μ, and letters beyond U+FFFF stay two names there.
TEST(RelocationMoveTest, ExfatRefusesWhatItsUpcaseTableMergesAndTakesTheRest) {
    LoopDrive drive(LoopDrive::Format::exfat, "Stick");
    REQUIRE_DRIVE(drive);
    Item greek("Greek", [](const std::string& root) {
        testing::writeFile(root + "/Notes/\u03C3.txt", "medial sigma");
        testing::writeFile(root + "/Notes/\u03C2.txt", "final sigma");
    });
    const std::string text = failureOf([&] { Relocation::plan(greek.url(), drive.folder(), greek.policy); });
    EXPECT_TRUE(text.ends_with(".txt\u201D and another item in its folder differ only in letter case, which exFAT "
                               "drives can't tell apart. Rename one of them, or use an APFS drive."))
        << text;
    // Planning only looks: after a refusal not even the folder that would hold moved items exists
    // on the drive.
    EXPECT_FALSE(std::filesystem::exists(drive.folder().path));
    EXPECT_EQ(testing::treeDifference(greek.pristine, greek.source), "");

    // Four pairs, listed side by side, that a broader case rule might merge. Each file's text
    // holds its own name, so if two of them fell together on the drive, the comparison there would
    // find one missing or with the wrong contents.
    Item kept("Kept", [](const std::string& root) {
        for (const char* name : {"\u00DF", "\u1E9E", "\u0131", "I", "\u00B5", "\u03BC", "\U00010428", "\U00010400"})
            testing::writeFile(root + "/" + name, std::string("only in ") + name);
    });
    RelocationJournal journal = Relocation::plan(kept.url(), drive.folder(), kept.policy);
    journal = Relocation::activate(Relocation::copy(journal, kept.journals), kept.journals, std::nullopt);
    EXPECT_EQ(Relocation::status(journal), RelocationStatus::of(RelocationStatus::Kind::readyToConfirm));
    EXPECT_EQ(testing::treeDifference(kept.pristine, journal.destination.path), "");
}

// A drive whose identity cannot be read is listed by its name with the reason it is refused, never left out unsaid;
// a move to it is refused with the same reason.
TEST(RelocationMoveTest, ADriveWithoutAnIdentityIsListedWithItsReason) {
    LoopDrive drive(LoopDrive::Format::ext4, "Archive SSD", 96, false);
    REQUIRE_DRIVE(drive);
    // Stays empty if the list leaves the drive out, which the assertion below tells apart from a
    // drive listed with the wrong details.
    std::optional<RelocationDrive> listed;
    for (const RelocationDrive& each : RelocationEligibility::drives())
        if (each.url.path == drive.path()) listed = each;
    ASSERT_TRUE(listed) << "left out of the list";
    EXPECT_EQ(listed->name, "Archive SSD");
    EXPECT_EQ(listed->blockedReason, std::string(RelocationEligibility::noIdentityText));
    // A volumeID is present even here, so having one doesn't mean that the drive can be used;
    // blockedReason decides that.
    EXPECT_FALSE(listed->volumeID.empty());
    EXPECT_FALSE(listed->acceptsFolders());
    // The list shows the drive with a reason, while asking for it as a destination throws.
    // Catching ReviewFailure by type checks both the kind of failure and its reason.
    try {
        RelocationEligibility::drive(FileURL(drive.path(), true));
        ADD_FAILURE() << "a drive without an identity was described as a destination";
    } catch (const ReviewFailure& failure) {
        EXPECT_EQ(failure.reason(), RelocationEligibility::noIdentityText);
    }
}

// One rule decides room on either side: the item plus the larger of 64 MiB and a twentieth must stay below what is
// free, so a drive with exactly that much free is refused.
TEST(RelocationMoveTest, RoomNeedsTheItemPlusAMarginStrictlyBelowTheFreeSpace) {
    constexpr std::int64_t mib = std::int64_t{1} << 20;
    // The margin of 64 MiB is 67,108,864 bytes and applies up to items of 1280 MiB, where a
    // twentieth overtakes it. For 290,000,000 bytes a twentieth is only 14,500,000, so 357,108,864
    // is needed and 354,100,000 is too little. For 10240 MiB the margin is 512 MiB. In the last
    // row item plus margin exceeds the 64-bit range, so the rule must not rely on a plain sum.
    const struct {
        std::int64_t available, bytes;
        bool room;
    } cases[] = {
        {67'100'000, 3'000'000, false},  // a small item still needs the whole 64 MiB margin
        {354'100'000, 290'000'000, false},  // the plain difference would leave 64.1 MB
        {64 * mib + 1000, 1000, false},  // exactly the item plus the margin is not below
        {64 * mib + 1001, 1000, true},
        {10240 * mib + 512 * mib, 10240 * mib, false},  // large items keep a twentieth
        {10240 * mib + 512 * mib + 1, 10240 * mib, true},
        {std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::max() - 1, false},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(Relocation::hasRoom(each.available, each.bytes), each.room) << each.available << " " << each.bytes;
        RelocationDrive drive;
        drive.name = "Archive SSD";
        drive.available = each.available;
        // The text "(no failure)" is what failureOf gives when nothing was thrown. The comparison
        // makes checkFreeSpace agree with hasRoom on every row, using a drive filled in by hand,
        // so no mount is needed.
        EXPECT_EQ(failureOf([&] { Relocation::checkFreeSpace(drive, each.bytes); }) == "(no failure)", each.room);
    }
    RelocationDrive small;
    small.name = "Archive SSD";
    small.available = 67'100'000;
    // The message gives the item's own size in decimal units, 3,000,000 bytes as 3 MB, and
    // mentions the margin without adding it.
    EXPECT_EQ(failureOf([&] { Relocation::checkFreeSpace(small, 3'000'000); }),
              "\u201CArchive SSD\u201D doesn't have enough free space (3 MB plus a safety margin).");
}

// What an ordinary account sees of an exFAT drive whose device only root may read: no format, label or identity
// from the device, so it is listed by its folder's name with the identity reason.
TEST(RelocationMoveTest, AnExfatDriveWhoseDeviceOnlyRootReadsIsListedWithItsReason) {
    LoopDrive drive(LoopDrive::Format::exfat, "Travel", 96, false);
    REQUIRE_DRIVE(drive);
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    // Giving up root can't be undone, so it happens in a child process and the test keeps the
    // rights it started with. A failed expectation in the child wouldn't reach this process, so
    // the child sends what it saw through the pipe as text.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(out[0]);
        std::string seen = "(not listed)";
        // The group has to change first: once the user id is no longer root, setgid would be
        // refused.
        if (::setgid(65534) == 0 && ::setuid(65534) == 0) {
            for (const RelocationDrive& each : RelocationEligibility::drives())
                if (each.url.path == drive.path()) seen = each.name + "|" + each.blockedReason.value_or("(none)");
        } else {
            seen = "(could not drop root)";
        }
        // The child leaves by _exit right after this, so no destructor runs on its copy of the
        // drive object, and the test framework doesn't go on in two processes.
        [[maybe_unused]] const auto written = ::write(out[1], seen.data(), seen.size());
        ::_exit(0);
    }
    ::close(out[1]);
    std::string seen;
    char buffer[512];
    // Reading ends only when no process holds the write end, which is why the parent closed its
    // own just before. Waiting for the child comes after the pipe is drained.
    for (ssize_t got; (got = ::read(out[0], buffer, sizeof buffer)) > 0;) seen.append(buffer, got);
    ::close(out[0]);
    ::waitpid(child, nullptr, 0);
    EXPECT_EQ(seen, "Travel|" + std::string(RelocationEligibility::noIdentityText));
}

// Checks how a usable drive is described and listed, then two items that can't be moved: one that
// already lies on the drive and one with another mount inside it.
TEST(RelocationMoveTest, DrivesAndMountsInsideAnItem) {
    LoopDrive drive(LoopDrive::Format::ext4);
    REQUIRE_DRIVE(drive);
    const RelocationDrive described = RelocationEligibility::drive(FileURL(drive.path(), true));
    EXPECT_EQ(described.format, RelocationFormat::apfs);
    EXPECT_EQ(described.formatName, "ext4");
    EXPECT_EQ(described.name, "TestDrive");
    EXPECT_EQ(described.blockedReason, std::nullopt);
    bool listed = false;
    for (const RelocationDrive& each : RelocationEligibility::drives()) {
        EXPECT_NE(each.url.path, "/");
        listed = listed || each.volumeID == described.volumeID;
    }
    EXPECT_TRUE(listed);
    // The startup disk is never offered: inside this computer, or (where its device cannot be read) without an
    // identity Sorvel could track.
    try {
        EXPECT_EQ(RelocationEligibility::drive(FileURL("/", true)).blockedReason,
                  std::string(RelocationEligibility::insideText));
    } catch (const ReviewFailure& failure) {
        EXPECT_EQ(failure.reason(),
                  "This drive doesn't report an identity, so Sorvel can't track what it moves there.");
    }

    // An item already on the drive, and an item with a bind mount of this very disk inside it.
    ScratchFolder scratch;
    const std::string onDrive = drive.path() + "/Elsewhere";
    std::filesystem::create_directory(onDrive);
    // A refusal found by inspect comes back as blockedReason in its result, whereas plan throws
    // it.
    EXPECT_EQ(RelocationEligibility::inspect(FileURL(onDrive, true), testing::testPolicy(scratch), std::nullopt)
                  .blockedReason,
              "It's already on an external drive.");
    // The folder inner/mount has to be part of the item from the start, as a mount needs an
    // existing folder to cover.
    Item item("Holder", [](const std::string& root) { std::filesystem::create_directories(root + "/inner/mount"); });
    // A bind mount of the same disk has the same device number as the folder around it, so
    // comparing device numbers wouldn't reveal it.
    ASSERT_EQ(
        ::mount(scratch.folder("bound").c_str(), (item.source + "/inner/mount").c_str(), nullptr, MS_BIND, nullptr), 0);
    // The path in the message is relative to the item. The mount is taken down straight
    // afterwards, before the scratch folders it joins go out of scope.
    EXPECT_EQ(failureOf([&] { Relocation::plan(item.url(), drive.folder(), item.policy); }),
              "\u201Cinner/mount\u201D is a separate disk mounted inside this folder.");
    ::umount((item.source + "/inner/mount").c_str());
}

}  // namespace
}  // namespace sorvel
