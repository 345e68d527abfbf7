#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "SorvelScanner/Scanning/InodeSet.h"
#include "SorvelScanner/Scanning/SharedInodeSet.h"

namespace sorvel {
namespace {

TEST(InodeSet, RemembersEveryPairOnceThroughGrowth) {
    InodeSet set;
    EXPECT_TRUE(set.insert({0, 0}));  // the pair that marks free slots is kept aside
    EXPECT_FALSE(set.insert({0, 0}));
    for (uint64_t i = 1; i <= 20000; ++i) EXPECT_TRUE(set.insert({i % 7, i}));
    for (uint64_t i = 1; i <= 20000; ++i) EXPECT_FALSE(set.insert({i % 7, i}));
    EXPECT_TRUE(set.contains({0, 0}));
    EXPECT_TRUE(set.contains({3, 10}));
    EXPECT_FALSE(set.contains({4, 10}));  // same inode on another device
    EXPECT_EQ(set.size(), 20001u);
}

TEST(InodeSet, ReservingKeepsWhatIsThereAndEveryLaterPair) {
    InodeSet set;
    for (uint64_t i = 1; i <= 100; ++i) set.insert({1, i});
    set.reserve(50);  // less than it holds: nothing lost
    set.reserve(30000);
    for (uint64_t i = 1; i <= 100; ++i) EXPECT_TRUE(set.contains({1, i}));
    for (uint64_t i = 1; i <= 30000; ++i) EXPECT_EQ(set.insert({1, i}), i > 100);
    EXPECT_EQ(set.size(), 30000u);
}

// Workers meeting the same directories through different paths: each pair is claimed by exactly one of them.
TEST(SharedInodeSet, EachPairIsNewToExactlyOneOfManyInserters) {
    SharedInodeSet set;
    constexpr uint64_t kPairs = 50000;
    std::atomic<uint64_t> claimed{0};
    std::vector<std::jthread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            uint64_t mine = 0;
            for (uint64_t i = 0; i < kPairs; ++i) {
                const uint64_t ino = (i * 7 + static_cast<uint64_t>(t) * 13) % kPairs;  // every thread, every pair
                mine += set.insert({ino % 3, ino});
            }
            claimed += mine;
        });
    threads.clear();
    EXPECT_EQ(claimed.load(), kPairs);
    EXPECT_FALSE(set.insert({1, 1}));
    set.clear();
    EXPECT_TRUE(set.insert({1, 1}));
}

}  // namespace
}  // namespace sorvel
