/*
 * Exercises a worker pool and the check that splits the nodes of a NodeStore into chunks and
 * returns one optional text per node, where a text is the reason the policy refuses that node. The
 * tests build a store, finalize it, pass it to checkNodesInParallel with a FilePolicy and a
 * JunkScanContext, and index the result by NodeID. activeProcessors steers how the work is split,
 * while the expected texts do not depend on it. treeOf supplies trees in which the refused nodes
 * follow from their number.
 */
#include "SorvelScanner/Junk/MeasuringUtilities.h"
#include "SorvelScanner/Junk/NodePolicyCheck.h"
#include "SorvelScanner/Junk/WorkerPool.h"
#include "platform/CancellationError.h"
#include "platform/tests/DeepChain.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <mutex>
#include <string>
#include <thread>

namespace sorvel {
namespace {

// The pool receives a, B, c, D and runs BDac: B and D overtake the waiting jobs, but D stays
// behind B. Putting each such job at the very front would give DBac.
TEST(WorkerPoolTest, JobsSubmittedFirstRunAheadOfTheWaitingOnesInTheirOwnOrder) {
    std::mutex lock;
    std::string order;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    {
        WorkerPool pool(1);
        pool.submit([released] { released.wait(); });  // holds the one worker while the others queue
        const auto note = [&](char job) {
            // job is copied because the parameter is gone by the time the pool runs the inner
            // lambda; lock and order are declared outside the pool's block and outlive it.
            return [&, job] {
                std::lock_guard guard(lock);
                order.push_back(job);
            };
        };
        pool.submit(note('a'));
        pool.submitFirst(note('B'));
        pool.submit(note('c'));
        pool.submitFirst(note('D'));
        // Released only after all four jobs are queued, so the order comes from the queue and not
        // from how fast the worker starts.
        release.set_value();
    }  // every queued job has run
    EXPECT_EQ(order, "BDac");
}

TEST(NodePolicyCheckTest, ChunkSizes) {
    // 64 is the smallest chunk: 100 / (8 * 4) would be only 3 nodes.
    EXPECT_EQ(JunkMeasuring::policyCheckChunkSize(100, 8), 64);
    // 1,000,000 / (8 * 4) = 31,250, four chunks for each processor.
    EXPECT_EQ(JunkMeasuring::policyCheckChunkSize(1'000'000, 8), 31'250);
    EXPECT_EQ(JunkMeasuring::policyCheckChunkSize(130, 8), 64);
    // Zero nodes and zero processors still give a chunk size, with no division by zero.
    EXPECT_EQ(JunkMeasuring::policyCheckChunkSize(0, 0), 64);
}

// A tree of `count` nodes below a cache folder; every seventh is another user's, the fifth has no identity.
std::shared_ptr<NodeStore> treeOf(int64_t count) {
    // Nodes are numbered in the order they are added, so the folder is node 0 and file i is node
    // i. The tests index their results on that basis.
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
        // An owner other than the calling user makes the policy refuse nodes 7, 14, 21 and so on.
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
        // With chunks of 64, 40 nodes make one chunk and 130 make three, of 64, 64 and 2.
        const auto store = treeOf(count);
        for (int64_t processors : {1, 2, 8}) {
            JunkScanContext context;
            context.activeProcessors = processors;
            const auto texts = JunkMeasuring::checkNodesInParallel(*store, policy, 0, {}, context);
            ASSERT_EQ(texts.size(), static_cast<size_t>(count));
            for (NodeID n = 0; n < count; ++n) {
                // 0 % 7 is 0 as well, so the folder, which belongs to the calling user, has to be
                // left out.
                const bool refused = n % 7 == 0 && n != 0;
                EXPECT_EQ(texts[static_cast<size_t>(n)].has_value(), refused) << n;
            }
            EXPECT_EQ(texts[7], "This item belongs to another user or a system installer. Sorvel cannot remove it "
                                "with your current permissions.");
            // A node without an identity gets no text, so an empty entry does not prove that the
            // policy accepted the node.
            EXPECT_FALSE(texts[5]);
        }
    }
    EXPECT_TRUE(JunkMeasuring::checkNodesInParallel(NodeStore(), policy, 0, {}, {}).empty());
}

// A chain of 30,000 folders spans many chunks, each asking whether the names above its first node are plain: on a
// small stack every node is checked.
TEST(NodePolicyCheckTest, AChainOfAnyDepth) {
    const FilePolicy policy({}, {}, FileURL("/tmp/home", true));
    NodeStore store;
    FileIdentity folder;
    folder.mode = S_IFDIR | 0755;
    folder.owner = ::getuid();
    store.addNode(invalidNodeID, "/tmp/home/Library/Caches/App", 0, 4096, FileFlags::directory, folder);
    // The parent is the folder added just before, so level n is node n and the last node has the
    // whole chain above it.
    for (int level = 1; level <= testing::deepChainLevels; ++level)
        store.addNode(level - 1, "d", 0, 4096, FileFlags::directory, folder);
    store.finalize();
    std::vector<std::optional<std::string>> texts;
    JunkScanContext context;
    context.activeProcessors = 1;
    // Code that used a stack frame for each parent would run out of stack here, so the way up has
    // to be a loop.
    testing::onSmallStack([&] { texts = JunkMeasuring::checkNodesInParallel(store, policy, 0, {}, context); });
    ASSERT_EQ(texts.size(), static_cast<size_t>(testing::deepChainLevels) + 1);
    EXPECT_EQ(std::count_if(texts.begin(), texts.end(), [](const auto& text) { return text.has_value(); }), 0);
}

// Entries below plain names share one place; those below a name a rule reads are checked in full, also when their
// folder lies in an earlier chunk: every text equals the full check's.
TEST(NodePolicyCheckTest, SharedPlacesGiveTheFullChecksTexts) {
    const FilePolicy policy({}, {}, FileURL("/tmp/home", true));
    auto identityOf = [](mode_t type, uint32_t owner) {
        FileIdentity identity;
        identity.mode = static_cast<uint16_t>(type | 0644);
        identity.owner = owner;
        identity.links = 1;
        return identity;
    };
    const uint32_t me = ::getuid();
    auto store = std::make_shared<NodeStore>();
    store->addNode(invalidNodeID, "/tmp/home/Library/Logs/App", 0, 4096, FileFlags::directory, identityOf(S_IFDIR, me));
    // These become nodes 1 to 4: sub lies in .venv and deep lies in plain. Entries in 1 and 3
    // therefore have .venv above them, those in 2 and 4 do not.
    const std::vector<std::pair<NodeID, std::string>> folders = {{0, ".venv"}, {0, "plain"}, {1, "sub"}, {2, "deep"}};
    for (const auto& [parent, name] : folders)
        store->addNode(parent, name, 1, 4096, FileFlags::directory, identityOf(S_IFDIR, me));
    for (int i = 0; i < 400; ++i) {
        // Entries go to folders 1 to 4 in turn and are numbered from 5. Entry 200 is node 205, in
        // the fourth chunk, while its folder, node 1, is in the first.
        const auto parent = static_cast<NodeID>(1 + i % 4);
        const std::string name = i % 9 == 0 ? "Cookies" : "f" + std::to_string(i);
        // 4, 9, 5 and 7 share no factor, so any two of the traits folder, name, type and owner
        // meet in every combination within 400 entries.
        store->addNode(parent, name, 1, 4096, FileFlags(), identityOf(i % 5 == 0 ? S_IFLNK : S_IFREG, i % 7 ? me : 0));
    }
    store->finalize();
    JunkScanContext context;
    context.activeProcessors = 64;  // chunks of 64 nodes
    const auto texts = JunkMeasuring::checkNodesInParallel(*store, policy, 0, {}, context);
    for (NodeID n = 0; n < store->count(); ++n) {
        std::optional<std::string> expected;
        try {
            // validate refuses by throwing, so expected stays empty when it returns. Every node of
            // this store has an identity to dereference.
            policy.validate(store->url(n), *store->identity(n));
        } catch (const std::exception& refusal) {
            expected = refusal.what();
        }
        EXPECT_EQ(texts[static_cast<size_t>(n)], expected) << store->path(n);
    }
    // Node 5 is entry 0: inside .venv, named Cookies, a link and owned by uid 0. The text about
    // managed runtimes wins over the one about another owner.
    EXPECT_EQ(texts[5], "Managed runtimes, worktrees, models and virtual machines are inspection-only; use the owning "
                        "tool.");
}

TEST(NodePolicyCheckTest, TheCallerChecksTheChunksWhileEveryWorkerIsBusy) {
    const FilePolicy policy({}, {}, FileURL("/tmp/home", true));
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<size_t> holding = 0;
    WorkerPool& pool = WorkerPool::shared();
    // One blocking job for each worker. Each job holds its own copy of released, as it may still
    // be waking up when this test's locals are gone; holding is last touched before the loop below
    // ends.
    for (size_t worker = 0; worker < pool.size(); ++worker)
        pool.submit([&holding, released] {
            ++holding;
            released.wait();
        });
    while (holding.load() < pool.size()) std::this_thread::yield();
    JunkScanContext context;
    context.activeProcessors = 8;
    const auto store = treeOf(1000);
    // No worker is free and the release comes only afterwards, so waiting for a queued job here
    // would hang.
    const auto texts = JunkMeasuring::checkNodesInParallel(*store, policy, 0, {}, context);
    release.set_value();  // the chunk jobs queued meanwhile find their chunks taken
    EXPECT_EQ(texts.size(), 1000u);
    EXPECT_TRUE(texts[7]);
    EXPECT_FALSE(texts[8]);
}

TEST(NodePolicyCheckTest, FilesEventsEvery4096CheckedNodes) {
    const FilePolicy policy({}, {}, FileURL("/tmp/home", true));
    std::vector<int64_t> files;
    auto timing = [&](const ScanTimingProgress& event) { files.push_back(event.count); };
    JunkScanContext context;
    context.activeProcessors = 64;  // chunks of 64 nodes
    // 4000 nodes stay below 4096, and no closing event is sent for the remainder.
    JunkMeasuring::checkNodesInParallel(*treeOf(4000), policy, 0, timing, context);
    EXPECT_TRUE(files.empty());
    // 129 * 64 = 8256 nodes pass 4096 and 8192, and the last 64 give no event. The 10 is a
    // starting count that is added to each event.
    JunkMeasuring::checkNodesInParallel(*treeOf(129 * 64), policy, 10, timing, context);
    EXPECT_EQ(files, (std::vector<int64_t>{10 + 4096, 10 + 8192}));
}

TEST(NodePolicyCheckTest, CancellationEndsEveryChunkAndGivesNoResult) {
    const auto store = treeOf(20000);
    FilePolicy policy({}, {}, FileURL("/tmp/home", true));
    std::stop_source stop;
    // Stopped before the call, so the outcome does not depend on timing. Without the stop, 20,000
    // nodes would pass the 4096 mark four times.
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
