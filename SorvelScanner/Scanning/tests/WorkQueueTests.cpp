/*
 * Checks how the work queue gives workers two kinds of work: directories waiting to be read, and
 * status reads shared by a worker with a long listing. A directory goes from seed or complete
 * through next to a worker, which must complete it in turn before the queue can end. Shared reads
 * are offered with share, taken in portions with readSome, then withdrawn and waited for. One test
 * runs on a single thread to pin down the order; the other uses a second thread to test sleeping
 * and waking.
 */
#include <fcntl.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ScanFixture.h"
#include "SorvelScanner/Scanning/DirectoryReader.h"
#include "SorvelScanner/Scanning/WorkQueue.h"
#include "platform/UniqueFd.h"

namespace sorvel {
namespace {

// All the items share one parent and refer to their entry by index, which stays valid while the
// entry list grows.
std::vector<PendingDir> pendingDirectories(size_t count) {
    auto parent = std::make_shared<PendingParent>();
    std::vector<PendingDir> dirs;
    for (size_t i = 0; i < count; ++i) {
        parent->subdirectories.entries.emplace_back();
        dirs.push_back(PendingDir{parent, static_cast<uint32_t>(i)});
    }
    return dirs;
}

// Real statuses to read: a folder of files and their names.
struct ReadsFixture {
    testing::ScratchTree tree;
    std::vector<std::string> names;
    std::vector<const char*> raw;
    UniqueFd directory;
    std::vector<std::optional<StatInfo>> statuses;

    ReadsFixture() {
        for (int i = 0; i < 300; ++i) names.push_back("f" + std::to_string(i));
        for (const auto& name : names) tree.file(name, 1);
        // These pointers reach into the strings of names, so that vector must be complete before
        // this loop and unchanged afterwards.
        for (const auto& name : names) raw.push_back(name.c_str());
        directory = UniqueFd(::open(tree.root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        // One empty slot for each name; expectAllRead later looks here for the results.
        statuses.resize(raw.size());
    }

    // The reads use the fixture's descriptor, so the fixture has to outlive them.
    std::shared_ptr<SharedStatusReads> reads() {
        return std::make_shared<SharedStatusReads>(directory.get(), raw, statuses);
    }
};

// Seeds the queue with one directory and hands it to worker 0: the queue is unfinished until it is completed.
void takeOneDirectory(WorkQueue& queue) {
    auto seeded = pendingDirectories(1);
    queue.seed(seeded);
    PendingDir dir;
    std::shared_ptr<SharedStatusReads> help;
    ASSERT_TRUE(queue.next(0, dir, help));
    ASSERT_FALSE(help);
}

void expectAllRead(const ReadsFixture& fixture) {
    for (size_t i = 0; i < fixture.names.size(); ++i) {
        ASSERT_TRUE(fixture.statuses[i]) << fixture.names[i];
        EXPECT_EQ(fixture.statuses[i]->logicalSize, 1) << fixture.names[i];
    }
}

TEST(WorkQueue, SharedReadsComeBeforeQueuedDirectories) {
    ReadsFixture fixture;
    WorkQueue queue(1);
    takeOneDirectory(queue);
    auto discovered = pendingDirectories(3);
    // Finishes the seeded directory and queues three more in the same call, so the queue never
    // looks finished in between.
    queue.complete(0, discovered);

    const auto reads = fixture.reads();
    queue.share(reads);
    PendingDir untouched;
    std::shared_ptr<SharedStatusReads> help;
    ASSERT_TRUE(queue.next(0, untouched, help));
    // The reads are handed out although three directories are waiting, and the directory argument
    // is left as it was.
    EXPECT_EQ(help, reads);
    EXPECT_FALSE(untouched.parent);
    while (help->readSome()) {}
    help.reset();
    // Withdrawing comes first so that no further worker is given these reads; the wait then covers
    // any still under way.
    queue.withdraw(reads);
    reads->waitUntilRead();
    expectAllRead(fixture);

    // Then the directories, until every one is done.
    std::vector<PendingDir> none;
    int handedOut = 0;
    while (queue.next(0, untouched, help)) {
        ASSERT_FALSE(help);
        ++handedOut;
        // Each directory must be completed, even with nothing discovered, or next would not report
        // the end.
        queue.complete(0, none);
    }
    EXPECT_EQ(handedOut, 3);
}

TEST(WorkQueue, SharedReadsWakeAWorkerWithNothingToTake) {
    ReadsFixture fixture;
    WorkQueue queue(2);
    // Worker 0 keeps this directory uncompleted, so the other worker finds nothing to take but may
    // not leave yet.
    takeOneDirectory(queue);

    // The other worker sleeps until reads are shared, helps until none is left, and ends with the queue.
    std::promise<void> helped;
    auto other = std::async(std::launch::async, [&] {
        PendingDir dir;
        std::shared_ptr<SharedStatusReads> reads;
        bool first = true;
        while (queue.next(1, dir, reads)) {
            EXPECT_TRUE(reads);
            if (!reads) return;
            while (reads->readSome()) {}
            reads.reset();
            // The same reads may be handed out again until they are withdrawn, and setting a
            // promise twice would throw.
            if (first) helped.set_value();
            first = false;
        }
    });
    const auto reads = fixture.reads();
    queue.share(reads);
    ASSERT_EQ(helped.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_FALSE(reads->readSome());  // the helper took every read
    queue.withdraw(reads);
    reads->waitUntilRead();
    expectAllRead(fixture);

    std::vector<PendingDir> none;
    // Completes the last outstanding directory, which makes next return false in the other worker
    // and ends its loop.
    queue.complete(0, none);
    EXPECT_EQ(other.wait_for(std::chrono::seconds(10)), std::future_status::ready);
}

}  // namespace
}  // namespace sorvel
