#include "SorvelScanner/Junk/MeasuringUtilities.h"
#include "SorvelScanner/Junk/NodePolicyCheck.h"
#include "SorvelScanner/Junk/WorkerPool.h"
#include "platform/CancellationError.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <future>
#include <mutex>
#include <string>

namespace sorvel {
namespace {

TEST(WorkerPoolTest, JobsSubmittedFirstRunAheadOfTheWaitingOnesInTheirOwnOrder) {
    std::mutex lock;
    std::string order;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    {
        WorkerPool pool(1);
        pool.submit([released] { released.wait(); });  // holds the one worker while the others queue
        const auto note = [&](char job) {
            return [&, job] {
                std::lock_guard guard(lock);
                order.push_back(job);
            };
        };
        pool.submit(note('a'));
        pool.submitFirst(note('B'));
        pool.submit(note('c'));
        pool.submitFirst(note('D'));
        release.set_value();
    }  // every queued job has run
    EXPECT_EQ(order, "BDac");
}

TEST(NodePolicyCheckTest, ChunkSizes) {
    EXPECT_EQ(JunkMeasuring::policyCheckChunkSize(100, 8), 64);
    EXPECT_EQ(JunkMeasuring::policyCheckChunkSize(1'000'000, 8), 31'250);
    EXPECT_EQ(JunkMeasuring::policyCheckChunkSize(130, 8), 64);
    EXPECT_EQ(JunkMeasuring::policyCheckChunkSize(0, 0), 64);
}

// A tree of `count` nodes below a cache folder; every seventh is another user's, the fifth has no identity.
std::shared_ptr<NodeStore> treeOf(int64_t count) {
    auto store = std::make_shared<NodeStore>();
    FileIdentity folder;
    folder.mode = S_IFDIR | 0755;
    folder.owner = ::getuid();
    store->addNode(invalidNodeID, "/tmp/home/Library/Caches/App", 0, 4096, FileFlags::directory, folder);
    for (int64_t i = 1; i < count; ++i) {
        FileIdentity file;
        file.mode = S_IFREG | 0644;
        file.inode = static_cast<uint64_t>(i);
        file.links = 1;
        file.owner = i % 7 == 0 ? ::getuid() + 4242 : ::getuid();
        std::optional<FileIdentity> identity = file;
        if (i == 5) identity.reset();
        store->addNode(0, "f" + std::to_string(i), 1, 4096, FileFlags(), identity);
    }
    store->finalize();
    return store;
}

TEST(NodePolicyCheckTest, EveryNodeInOrderWhateverTheChunksFinishingOrder) {
    const FilePolicy policy({}, {}, FileURL("/tmp/home", true));
    // One chunk, checked on the calling thread, and several: the same answers.
    for (int64_t count : {40, 130}) {
        const auto store = treeOf(count);
        for (int64_t processors : {1, 2, 8}) {
            JunkScanContext context;
            context.activeProcessors = processors;
            const auto texts = JunkMeasuring::checkNodesInParallel(*store, policy, 0, {}, context);
            ASSERT_EQ(texts.size(), static_cast<size_t>(count));
            for (NodeID n = 0; n < count; ++n) {
                const bool refused = n % 7 == 0 && n != 0;
                EXPECT_EQ(texts[static_cast<size_t>(n)].has_value(), refused) << n;
            }
            EXPECT_EQ(texts[7], "This item belongs to another user or a system installer. Sorvel cannot remove it "
                                "with your current permissions.");
            EXPECT_FALSE(texts[5]);
        }
    }
    EXPECT_TRUE(JunkMeasuring::checkNodesInParallel(NodeStore(), policy, 0, {}, {}).empty());
}

TEST(NodePolicyCheckTest, FilesEventsEvery4096CheckedNodes) {
    const FilePolicy policy({}, {}, FileURL("/tmp/home", true));
    std::vector<int64_t> files;
    auto timing = [&](const ScanTimingProgress& event) { files.push_back(event.count); };
    JunkScanContext context;
    context.activeProcessors = 64;  // chunks of 64 nodes
    JunkMeasuring::checkNodesInParallel(*treeOf(4000), policy, 0, timing, context);
    EXPECT_TRUE(files.empty());
    JunkMeasuring::checkNodesInParallel(*treeOf(129 * 64), policy, 10, timing, context);
    EXPECT_EQ(files, (std::vector<int64_t>{10 + 4096, 10 + 8192}));
}

TEST(NodePolicyCheckTest, CancellationEndsEveryChunkAndGivesNoResult) {
    const auto store = treeOf(20000);
    FilePolicy policy({}, {}, FileURL("/tmp/home", true));
    std::stop_source stop;
    stop.request_stop();
    std::atomic<int> events = 0;
    JunkScanContext context;
    context.stop = stop.get_token();
    context.activeProcessors = 64;
    auto timing = [&](const ScanTimingProgress&) { ++events; };
    EXPECT_THROW(JunkMeasuring::checkNodesInParallel(*store, policy, 0, timing, context), CancellationError);
    EXPECT_EQ(events.load(), 0);
}

}  // namespace
}  // namespace sorvel
