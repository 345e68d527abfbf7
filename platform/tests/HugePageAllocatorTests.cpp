#include "platform/HugePageAllocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace sorvel {
namespace {

TEST(HugePageAllocator, LargeBlocksStartOnAHugePageAndHoldTheirWholeSize) {
    const std::size_t count = hugePageThreshold / sizeof(std::int32_t) + 12345;
    std::vector<std::int32_t, HugePageAllocator<std::int32_t>> ids(count, -1);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(ids.data()) % (std::uintptr_t(2) << 20), 0u);
    ids.front() = 1;
    ids.back() = 2;
    EXPECT_EQ(ids[count / 2], -1);
    EXPECT_EQ(ids.back(), 2);

    // Growing moves the contents to a new block.
    ids.resize(count * 2, 7);
    EXPECT_EQ(ids.front(), 1);
    EXPECT_EQ(ids[count - 1], 2);
    EXPECT_EQ(ids.back(), 7);
}

TEST(HugePageAllocator, SmallBlocksAndCopiesBehaveLikeTheDefault) {
    std::vector<std::uint8_t, HugePageAllocator<std::uint8_t>> small(100, 3);
    auto copy = small;
    EXPECT_EQ(copy, small);
    EXPECT_NE(copy.data(), small.data());
    EXPECT_TRUE(HugePageAllocator<int>() == HugePageAllocator<char>());
    EXPECT_THROW(HugePageAllocator<std::uint64_t>().allocate(std::size_t(-1) / 4), std::bad_alloc);
}

}  // namespace
}  // namespace sorvel
