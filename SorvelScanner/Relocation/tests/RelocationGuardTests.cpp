#include "SorvelScanner/Relocation/Relocation.h"
#include "SorvelScanner/Relocation/RelocationFilesProbe.h"
#include "SorvelScanner/Policy/ReviewFailure.h"
#include "platform/tests/ScratchFolder.h"
#include "platform/VolumeIdentity.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>

namespace sorvel {
namespace {

using testing::ScratchFolder;

const std::string noOriginal = "There's no original left to remove.";
const std::string wrongStep = "The original can't be removed at this step.";
const std::string notConfirmed = "Confirm the moved item works before removing the original.";
const std::string notConnected = "Connect \u201CT7\u201D first.";
const std::string copyReplaced = "The copy on \u201CT7\u201D is missing or was replaced.";
const std::string originalChanged =
    "The original kept on this Mac changed, so Sorvel won't remove it. Check it in Finder.";
const std::string copyWrongStep = "The drive copy can't be removed at this step.";
const std::string notBack = "\u201CPhotos\u201D isn't back on this Mac, so the drive copy is kept.";

uint64_t inodeOf(const std::string& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) throw std::runtime_error("lstat " + path);
    return status.st_ino;
}

std::string failureText(const std::function<void()>& body) {
    try {
        body();
    } catch (const SorvelError& failure) {
        return failure.what();
    }
    return "(passed)";
}

// A switched-in move of the folder Photos: the original kept under its backup name, the copy on the "drive".
class RelocationGuardTest : public ::testing::Test {
protected:
    ScratchFolder t;
    RelocationJournal journal;
    std::string source = t / "Mac/Photos";
    std::string drive = t / "Drive/Sorvel";
    std::string destination = drive + "/Photos";

    void SetUp() override {
        t.file("Mac/Photos/a.jpg", "photo a");
        t.file("Mac/Photos/album/b.jpg", "photo b");
        journal.id = *Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
        journal.name = "Photos";
        journal.source = FileURL(source, true);
        journal.backup = FileURL(source + ".Sorvel-backup-" + journal.id.uuidString(), true);
        journal.destination = FileURL(destination, true);
        journal.sourceVolume = "mac";
        journal.destinationVolumeName = "T7";
        journal.sourceInventory = RelocationFilesProbe::inventory(journal.source);

        t.folder("Drive/Sorvel");
        std::filesystem::copy(source, destination, std::filesystem::copy_options::recursive);
        journal.destinationVolume = *VolumeIdentity::of(AT_FDCWD, drive);
        journal.destinationParentInode = inodeOf(drive);
        journal.destinationRootInode = inodeOf(destination);
        journal.destinationInventory = RelocationFilesProbe::inventory(journal.destination);

        std::filesystem::rename(source, journal.backup.path);
        journal.backupRootInode = inodeOf(journal.backup.path);
        std::filesystem::create_directory_symlink(destination, source);
        journal.phase = RelocationPhase::active;
        journal.userTested = true;
    }

    std::string retirement(const RelocationJournal& j) const {
        return failureText([&] { Relocation::validateRetirement(j); });
    }
    std::string copyRemoval(const RelocationJournal& j) const {
        return failureText([&] { Relocation::validateCopyRemoval(j, t.url("Relocations", true)); });
    }
    RelocationJournal with(const std::function<void(RelocationJournal&)>& change) const {
        RelocationJournal changed = journal;
        change(changed);
        return changed;
    }
};

TEST_F(RelocationGuardTest, RetirementOfAConfirmedMove) {
    EXPECT_EQ(retirement(journal), "(passed)");
    struct Case {
        std::string label;
        std::function<void(RelocationJournal&)> change;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"already removed", [](auto& j) { j.backupRemoved = true; }, noOriginal},
        {"never recorded", [](auto& j) { j.backupRootInode.reset(); }, noOriginal},
        {"not confirmed", [](auto& j) { j.userTested = false; }, notConfirmed},
        {"copy only verified", [](auto& j) { j.phase = RelocationPhase::verified; }, wrongStep},
        {"already retired", [](auto& j) { j.phase = RelocationPhase::retired; }, wrongStep},
        {"drive not connected", [](auto& j) { j.destinationVolume = "another-drive"; }, notConnected},
        {"drive folder replaced", [](auto& j) { *j.destinationParentInode += 1; }, notConnected},
        {"copy replaced", [](auto& j) { *j.destinationRootInode += 1; }, copyReplaced},
        {"other top recorded", [](auto& j) { *j.backupRootInode += 1; }, originalChanged},
    };
    for (const Case& c : cases) EXPECT_EQ(retirement(with(c.change)), c.text) << c.label;
}

TEST_F(RelocationGuardTest, RetirementAfterAMoveBackNeedsNoDrive) {
    const RelocationJournal returned = with([](auto& j) {
        j.phase = RelocationPhase::returned;
        j.userTested = false;
        j.destinationVolume = "unplugged";
    });
    EXPECT_EQ(retirement(returned), "(passed)");
}

TEST_F(RelocationGuardTest, TouchedOriginalIsKept) {
    const timespec times[2] = {{0, UTIME_OMIT}, {12345, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (journal.backup.path + "/album/b.jpg").c_str(), times, 0), 0);
    EXPECT_EQ(retirement(journal), originalChanged);
}

// A journal of an earlier version records no change times: there the two sides' bytes decide whether anything may go.
TEST_F(RelocationGuardTest, WithoutRecordedChangeTimesTheBytesDecide) {
    const RelocationJournal earlier = with([](auto& j) {
        for (RelocationInventory* inventory : {&j.sourceInventory, &*j.destinationInventory})
            for (auto& [path, entry] : *inventory) entry.statusChanged.reset();
    });
    EXPECT_EQ(retirement(earlier), "(passed)");
    testing::rewriteKeepingTimes(destination + "/a.jpg", "PHOTO A");
    EXPECT_EQ(retirement(earlier),
              "You changed things on the drive since the move. Move back copies those changes to this Mac.");
    // With the change times recorded, the same edit shows without reading a byte.
    EXPECT_EQ(retirement(journal),
              "You changed things on the drive since the move. Move back copies those changes to this Mac.");
    // Undone, the item back in its place: the copy that no longer holds its bytes stays.
    std::filesystem::remove(source);
    std::filesystem::rename(journal.backup.path, source);
    RelocationJournal undone = earlier;
    undone.phase = RelocationPhase::rolledBack;
    EXPECT_EQ(copyRemoval(undone),
              "The copy on \u201CT7\u201D changed, so Sorvel won't remove it. Check it in Finder.");
    testing::rewriteKeepingTimes(source + "/a.jpg", "PHOTO A");
    EXPECT_EQ(copyRemoval(undone), "(passed)");
}

TEST_F(RelocationGuardTest, EmptiedOrMissingOriginal) {
    std::filesystem::remove(journal.backup.path + "/a.jpg");
    EXPECT_EQ(retirement(journal), originalChanged);
    std::filesystem::remove_all(journal.backup.path);
    EXPECT_NE(retirement(journal), "(passed)");  // the inventory cannot be taken
}

TEST_F(RelocationGuardTest, DriveCopyMissing) {
    std::filesystem::remove_all(destination);
    EXPECT_EQ(failureText([&] { Relocation::checkDriveCopy(journal); }), copyReplaced);
    EXPECT_EQ(failureText([&] { Relocation::checkDriveCopy(with([](auto& j) { j.destinationRootInode.reset(); })); }),
              "(passed)");
    std::filesystem::remove_all(drive);
    EXPECT_EQ(failureText([&] { Relocation::checkDriveCopy(journal); }), notConnected);
}

TEST_F(RelocationGuardTest, CopyRemoval) {
    EXPECT_EQ(copyRemoval(journal), copyWrongStep);  // active
    EXPECT_EQ(copyRemoval(with([](auto& j) { j.phase = RelocationPhase::retired; })), copyWrongStep);
    const RelocationJournal rolledBack = with([](auto& j) { j.phase = RelocationPhase::rolledBack; });
    EXPECT_EQ(copyRemoval(with([](auto& j) {
                  j.phase = RelocationPhase::returned;
                  j.destinationRemoved = true;
              })),
              copyWrongStep);

    EXPECT_EQ(copyRemoval(rolledBack), notBack);  // a symbolic link stands at the place
    std::filesystem::remove(source);
    EXPECT_EQ(copyRemoval(rolledBack), notBack);  // nothing stands there
    t.file("Mac/Photos", "a file");
    EXPECT_EQ(copyRemoval(rolledBack), notBack);
    std::filesystem::remove(source);
    std::filesystem::rename(journal.backup.path, source);  // the original is back
    EXPECT_EQ(copyRemoval(rolledBack), "(passed)");
    EXPECT_EQ(copyRemoval(with([](auto& j) { j.phase = RelocationPhase::returned; })), "(passed)");
    EXPECT_EQ(copyRemoval(with([](auto& j) {
                  j.phase = RelocationPhase::returned;
                  j.destinationVolume = "unplugged";
              })),
              notConnected);
}

// What the cleanup engine captured for removing the copy must be the recorded copy, entry for entry: a file the user
// put there before the capture, or changed since, keeps the whole copy.
TEST_F(RelocationGuardTest, CopyCaptureMustBeTheRecordedCopy) {
    const auto capture = [&] {
        std::map<std::string, FileIdentity> captured{{"", FileIdentity::read(journal.destination)}};
        for (const auto& entry : std::filesystem::recursive_directory_iterator(destination))
            captured[std::filesystem::relative(entry.path(), destination).string()] =
                FileIdentity::read(FileURL(entry.path().string()));
        return captured;
    };
    const auto check = [&](const std::map<std::string, FileIdentity>& captured) {
        return failureText([&] { Relocation::validateCopyCapture(journal, captured, t.url("Relocations", true)); });
    };
    const std::string changed = "The copy on \u201CT7\u201D changed, so Sorvel won't remove it. Check it in Finder.";
    EXPECT_EQ(check(capture()), "(passed)");

    t.file("Drive/Sorvel/Photos/album/mine.jpg", "the user's own");
    const auto withForeignFile = capture();
    EXPECT_EQ(check(withForeignFile), changed);
    // Gone again, its folder's time set back: the copy is the recorded one, the capture is not.
    std::filesystem::remove(destination + "/album/mine.jpg");
    const RelocationEntry& album = journal.destinationInventory->at("album");
    const timespec times[2] = {{0, UTIME_OMIT}, {album.modifiedSeconds, album.modifiedNanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (destination + "/album").c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
    EXPECT_EQ(check(capture()), "(passed)");
    EXPECT_EQ(check(withForeignFile), changed);
}

TEST_F(RelocationGuardTest, MoveRecordCheck) {
    const FileURL records(t / "Relocations", true);
    const FileIdentity backup = FileIdentity::read(journal.backup);
    const FileIdentity copy = FileIdentity::read(journal.destination);
    auto check = [&](const std::optional<RelocationJournal>& request, const FileURL& url,
                     const FileIdentity& expected) {
        return failureText([&] { Relocation::checkMoveRecord(request, url, expected, records); });
    };
    const std::string mismatch = "This selection doesn't match the recorded move.";
    const std::string missing =
        "The recovery record is missing or duplicated. Inspect recovery records before continuing.";
    const std::string changed =
        "The recovery record changed. Reopen the operation and inspect both copies before retiring the backup.";

    EXPECT_EQ(check(std::nullopt, journal.backup, backup), "Missing move record.");
    EXPECT_EQ(check(journal, FileURL(t / "Mac/Other"), backup), mismatch);
    EXPECT_EQ(check(journal, journal.backup, copy), mismatch);  // not the recorded inode
    EXPECT_EQ(check(journal, journal.destination, backup), mismatch);
    EXPECT_EQ(check(journal, journal.backup, backup), missing);  // nothing stored yet

    Relocation::save(journal, records);
    const RelocationJournal stored = Relocation::checkMoveRecord(journal, journal.backup, backup, records);
    EXPECT_EQ(stored, journal);
    // Spelled otherwise, the place is not the recorded one: the cleanup engine tells copy from backup by the text.
    EXPECT_EQ(check(journal, FileURL(journal.destination.path + "/"), copy), mismatch);

    // The request's copy differs from the record: a flag, or a phase that no longer allows the removal.
    EXPECT_EQ(check(with([](auto& j) { j.archived = true; }), journal.backup, backup), changed);
    Relocation::save(with([](auto& j) { j.userTested = false; }), records);
    EXPECT_EQ(check(with([](auto& j) { j.userTested = false; }), journal.backup, backup), changed);
    const RelocationJournal rolledBack = with([](auto& j) { j.phase = RelocationPhase::rolledBack; });
    Relocation::save(rolledBack, records);
    EXPECT_EQ(check(rolledBack, journal.backup, backup), changed);  // a retirement needs active or returned
    EXPECT_EQ(check(rolledBack, journal.destination, copy), "(passed)");  // a copy removal may follow a rollback

    std::filesystem::copy_file(records.path + "/" + journal.id.uuidString() + ".json", records.path + "/copy.json");
    EXPECT_EQ(check(rolledBack, journal.destination, copy), missing);
}

}  // namespace
}  // namespace sorvel
