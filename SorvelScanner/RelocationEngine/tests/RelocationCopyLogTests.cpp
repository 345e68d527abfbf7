// The copy step's log as the proof that a copy never verified is this move's: on a drive without lasting inode
// numbers a file of the same names, sizes and times is the copy only when its bytes are what the copy step wrote.
#include "RelocationFixture.h"
#include "SorvelScanner/Relocation/RelocationCopyLog.h"
#include "SorvelScanner/Relocation/RelocationFilesProbe.h"
#include "SorvelScanner/RelocationEngine/RelocationCopy.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <limits>

namespace sorvel {
namespace {

using testing::ScratchFolder;
using EntryKind = RelocationEntry::Kind;

// An item copied as the copy step copies to an exFAT drive, with its log.
struct LoggedCopy {
    // Declared first because the paths below are built from it; it is also destroyed last.
    ScratchFolder scratch;
    std::string source = scratch / "Work";
    std::string copy = scratch / "Drive/Work";
    FileURL journals = scratch.url("journals", true);
    Uuid id = Uuid::random();
    RelocationInventory inventory;

    LoggedCopy() {
        testing::makeTree(source, false);
        // Taken before copying and kept, so it still describes the item after a case has changed
        // or removed it.
        inventory = RelocationFilesProbe::inventory(FileURL(source, true));
        std::filesystem::create_directories(copy);
        // The log object ends with this constructor, so a test sees only what reached the journals
        // folder, read back under the same id.
        RelocationCopyLog log(journals, id);
        RelocationFiles::copyTree(
            inventory, FileURL(source, true), FileURL(copy, true), RelocationFormat::exfat, nullptr,
            [](std::int64_t, const std::string&) {}, RelocationFiles::Modes::copied, &log);
    }

    // Lists the copy afresh on each call, so changes made after the copy step count, while the
    // item is still described by the inventory taken at the start. When the item is gone its open
    // fails and -1 is handed over in place of a descriptor.
    bool proven(const RelocationCopyLog::Record& record) const {
        const UniqueFd top(::open(copy.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        const UniqueFd item(::open(source.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        return RelocationCopyLog::holdsOnly(record, RelocationFilesProbe::inventory(FileURL(copy, true)),
                                            RelocationFormat::exfat,
                                            {top.get(), item ? item.get() : -1, &inventory, {}});
    }
};

// Writes `bytes` at `offset` into the file, its times put back.
void overwriteKeepingTimes(const std::string& path, off_t offset, std::string_view bytes) {
    // Read before the write, which would itself change the modification time.
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    const int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), offset), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
    // utimensat takes the access time first, then the modification time.
    const timespec times[2] = {status.st_atim, status.st_mtim};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// Leaves every path in the record but takes away its digest, so the written bytes can only be
// judged against the item itself.
void withoutDigests(RelocationCopyLog::Record& record) {
    for (auto& [path, entry] : record.written) entry.contentDigest.reset();
}

// The copy step stopped while writing `path`: begun, not ended, the file holding `length` bytes of the item's.
void cutShort(LoggedCopy& c, RelocationCopyLog::Record& record, const std::string& path, off_t length) {
    // The path must leave `written` as well as enter `unfinished`, so that the record holds it in
    // one state only. The file's time isn't put back after the truncation, and a cut-short file is
    // still expected to pass.
    record.written.erase(path);
    record.unfinished.emplace(path, EntryKind::file);
    ASSERT_EQ(::truncate((c.copy + "/" + path).c_str(), length), 0);
}

TEST(RelocationCopyLogTest, OnExfatTheCopyIsProvenByTheBytesItWrote) {
    struct Case {
        const char* what;
        // May change the files, the record or both; the record is a copy in memory, so the log on
        // disk stays as it was.
        std::function<void(LoggedCopy&, RelocationCopyLog::Record&)> change;
        bool proven;
    };
    const std::vector<Case> cases{
        {"as the copy step left it", [](LoggedCopy&, RelocationCopyLog::Record&) {}, true},
        {"a file rewritten keeping its size and time",
         [](LoggedCopy& c, RelocationCopyLog::Record&) { testing::rewriteKeepingTimes(c.copy + "/a.txt", "HELLO"); },
         false},
        {"bytes written into a hole keeping size and time",
         [](LoggedCopy& c, RelocationCopyLog::Record&) {
             // 3 << 20 is 3 MiB, between the "head" at 0 and the "tail" at 6 MiB. The copy reads
             // as zeros there, so the proof has to cover the holes too, not just the data runs.
             overwriteKeepingTimes(c.copy + "/sparse.img", 3 << 20, "forged");
         },
         false},
        {"the item gone: the digests still prove the copy",
         [](LoggedCopy& c, RelocationCopyLog::Record&) { std::filesystem::remove_all(c.source); }, true},
        {"a log of an earlier version, the item as copied",
         [](LoggedCopy&, RelocationCopyLog::Record& record) { withoutDigests(record); }, true},
        {"a log of an earlier version, a file of the copy rewritten",
         [](LoggedCopy& c, RelocationCopyLog::Record& record) {
             // The item is untouched here: its "hello" against the copy's "HELLO" is what gives
             // the change away, as size and time agree.
             withoutDigests(record);
             testing::rewriteKeepingTimes(c.copy + "/a.txt", "HELLO");
         },
         false},
        {"a log of an earlier version, the item gone",
         [](LoggedCopy& c, RelocationCopyLog::Record& record) {
             // With neither digests nor the item there is nothing left to compare the bytes with,
             // so the answer must be no.
             withoutDigests(record);
             std::filesystem::remove_all(c.source);
         },
         false},
        {"a file cut short holding the item's first bytes",
         [](LoggedCopy& c, RelocationCopyLog::Record& record) { cutShort(c, record, "sub/deep/file.bin", 100000); },
         true},
        {"a file cut short holding other bytes",
         [](LoggedCopy& c, RelocationCopyLog::Record& record) {
             // Offset 99999 is the last of the 100000 bytes kept, so a comparison that stops one
             // byte early would miss it.
             cutShort(c, record, "sub/deep/file.bin", 100000);
             overwriteKeepingTimes(c.copy + "/sub/deep/file.bin", 99999, "?");
         },
         false},
        {"a file cut short, the item's file shorter than it",
         [](LoggedCopy& c, RelocationCopyLog::Record& record) {
             // Five bytes is all of "hello"; the item's file then shrinks to three, which leaves
             // the copy's last two bytes without a counterpart.
             cutShort(c, record, "a.txt", 5);
             ::truncate((c.source + "/a.txt").c_str(), 3);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new tree, copy and log for each case, since the changes are destructive.
        LoggedCopy copied;
        auto record = RelocationCopyLog::read(copied.journals, copied.id);
        ASSERT_TRUE(record);
        // Compares two yes-or-no answers: a file without a digest fails, and so does a folder that
        // has one.
        for (const auto& [path, entry] : record->written)
            EXPECT_EQ(entry.kind == EntryKind::file, entry.contentDigest.has_value()) << path;
        c.change(copied, *record);
        EXPECT_EQ(copied.proven(*record), c.proven);
    }
}

// Times read back from a log or a journal edited by hand: the furthest apart compare as far apart, without wrapping.
TEST(RelocationCopyLogTest, TimesAtTheEndsOfTheRange) {
    // In 64 bits, `most` minus `least` would wrap to -1 and the reverse to 1, so times at opposite
    // ends of the range would look one second apart.
    constexpr std::int64_t least = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
    ScratchFolder scratch;
    const UniqueFd top(::open(scratch.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (const auto& [logged, now] :
         {std::pair{least, most}, std::pair{most, least}, std::pair{least, std::int64_t{1}}}) {
        SCOPED_TRACE(std::to_string(logged) + " against " + std::to_string(now));
        RelocationEntry written;
        written.size = 1;
        written.inode = 7;
        written.modifiedSeconds = logged;
        // Size and inode number stay equal, so the modification time is the one difference between
        // the two entries.
        RelocationEntry found = written;
        found.modifiedSeconds = now;
        RelocationCopyLog::Record record;
        record.written.emplace("a", written);
        RelocationEntry folder;
        folder.kind = EntryKind::directory;
        const RelocationInventory tree{{"", folder}, {"a", found}};
        // No item is given (-1 and no inventory), so it can't vouch for the file.
        EXPECT_FALSE(RelocationCopyLog::holdsOnly(record, tree, RelocationFormat::exfat, {top.get(), -1, nullptr, {}}));
        // The same two entries through the other comparison, which has to withstand the same
        // extremes.
        EXPECT_FALSE(RelocationFilesProbe::sameOnDrive({{"a", written}}, {{"a", found}}, RelocationFormat::exfat));
    }
}

}  // namespace
}  // namespace sorvel
