#include <gtest/gtest.h>

#include "SorvelScanner/Scanning/InodeSet.h"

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

}  // namespace
}  // namespace sorvel
