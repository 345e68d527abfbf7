// The drives and the records read off the main thread: a listing that does not answer holds neither the records nor
// the owner's end, mount-table changes meanwhile come to one more listing, and a journal is read again only when
// its file changed.
#include "RelocationFixture.h"

#include "platform/FileContents.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

namespace sorvel {
namespace {

using testing::RelocationBench;

// A move that ended on a drive that is not mounted: listed, whatever the drives are.
RelocationJournal onMissingDrive(RelocationBench& b, const std::string& name) {
    RelocationJournal journal;
    journal.id = Uuid::random();
    journal.name = name;
    journal.source = b.h.tree.url("home/" + name, true);
    journal.destination = FileURL("/nonexistent-drive/Sorvel/" + name, true);
    journal.backup = b.h.tree.url("home/" + name + " (backup)", true);
    journal.destinationVolume = "no-such-volume";
    journal.phase = RelocationPhase::active;
    journal.createdAt = std::chrono::system_clock::now();
    for (int i = 0; i < 50; ++i) journal.sourceInventory["file-" + std::to_string(i)] = RelocationEntry{};
    return journal;
}

std::string journalFile(RelocationBench& b, const RelocationJournal& journal) {
    return b.h.tree / ("journals/" + journal.id.uuidString() + ".json");
}

// Puts `bytes` in place of the file's contents in the same inode, then its modification time back: an edit that
// keeps size and time.
void rewriteKeepingTime(const std::string& path, const std::string& bytes) {
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

std::string contents(const std::string& path) { return FileContents::readIfPresent(FileURL(path)).value_or(""); }

TEST(RelocationRecordsTest, AJournalIsReadAgainOnlyWhenItsFileChanged) {
    RelocationBench b;
    const FileURL journals = b.h.tree.url("journals", true);
    RelocationJournal first = onMissingDrive(b, "Projects");
    Relocation::save(first, journals);
    b.refresh();
    ASSERT_EQ(b.records().records.get().size(), 1u);
    EXPECT_EQ(b.records().journalFilesRead(), 1u);

    // Mount changes, cleanup runs and the screen shown again read the same file once.
    for (int round = 0; round < 3; ++round) {
        b.refresh();
        b.reload();
    }
    EXPECT_EQ(b.records().journalFilesRead(), 1u);
    EXPECT_EQ(b.only().journal.id, first.id);

    // Saved again changed: a new file in its place.
    first.name = "Projects renamed";
    Relocation::save(first, journals);
    b.reload();
    EXPECT_EQ(b.records().journalFilesRead(), 2u);
    EXPECT_EQ(b.only().journal.name, "Projects renamed");

    // Edited in place with size and time put back: its change time tells.
    RelocationJournal edited = first;
    edited.name = "Projects edited!";  // as long as "Projects renamed"
    ASSERT_EQ(Relocation::encoded(edited).size(), contents(journalFile(b, first)).size());
    rewriteKeepingTime(journalFile(b, first), Relocation::encoded(edited));
    b.reload();
    EXPECT_EQ(b.records().journalFilesRead(), 3u);
    EXPECT_EQ(b.only().journal.name, "Projects edited!");

    // A second journal is read alone; a removed one is no longer listed.
    const RelocationJournal second = onMissingDrive(b, "Movies");
    Relocation::save(second, journals);
    b.reload();
    EXPECT_EQ(b.records().journalFilesRead(), 4u);
    EXPECT_EQ(b.records().records.get().size(), 2u);
    std::filesystem::remove(journalFile(b, first));
    b.reload();
    EXPECT_EQ(b.records().journalFilesRead(), 4u);
    ASSERT_EQ(b.records().records.get().size(), 1u);
    EXPECT_EQ(b.only().journal.id, second.id);

    // Broken in place, keeping size and time: read again, and the records are unreadable.
    rewriteKeepingTime(journalFile(b, second), std::string(contents(journalFile(b, second)).size(), '{'));
    b.reload();
    EXPECT_TRUE(b.records().corrupt.get());
    EXPECT_TRUE(b.records().records.get().empty());
}

// Holds every listing of the drives until let go, counting them.
struct HeldListing {
    std::atomic<int> listings = 0;
    std::atomic<bool> released = false;
    void operator()() {
        ++listings;
        while (!released) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
};

TEST(RelocationRecordsTest, AListingThatDoesNotAnswerHoldsNeitherTheRecordsNorTheOwner) {
    RelocationBench b;
    auto held = std::make_shared<HeldListing>();
    b.listingDrives = [held] { (*held)(); };
    b.awaitFirstListing = false;
    b.records();
    b.h.drainUntil([&] { return held->listings == 1; });
    ASSERT_EQ(held->listings, 1);

    // Twenty mount-table changes while the listing hangs: each returns at once, and they wait as one.
    for (int change = 0; change < 20; ++change) b.records().refreshDrives();
    EXPECT_FALSE(b.records().idle());
    EXPECT_EQ(held->listings, 1);

    // The records are read meanwhile, on their own lane.
    Relocation::save(onMissingDrive(b, "Projects"), b.h.tree.url("journals", true));
    b.records().reloadRecords();
    b.h.drainUntil([&] { return b.records().records.get().size() == 1; });
    EXPECT_EQ(b.records().records.get().size(), 1u);
    EXPECT_EQ(held->listings, 1);

    held->released = true;
    b.settle();
    EXPECT_EQ(held->listings, 2) << "the one in flight and one more for all the changes after it";
    EXPECT_EQ(b.records().records.get().size(), 1u);

    // A listing stuck when the screen goes: the controllers end without waiting for it, and its answer is dropped.
    held->released = false;
    b.records().refreshDrives();
    b.h.drainUntil([&] { return held->listings == 3; });
    ASSERT_EQ(held->listings, 3);
    b.controller.reset();
    held->released = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    b.h.executor.runPending();
}

}  // namespace
}  // namespace sorvel
