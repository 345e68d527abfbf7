/*
 * Checks a vector allocator that places large blocks on 2 MiB boundaries, mapping no more small
 * pages than the block needs, and that small blocks, copies and oversized requests behave as a
 * vector expects.
 */
#include "platform/HugePageAllocator.h"

#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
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
    // The mapping ends with the small page holding the block's last byte, short of the next 2 MiB boundary.
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto end = reinterpret_cast<std::uintptr_t>(ids.data() + count);
    // Rounds the end up to a page boundary: with 4096-byte pages, 0x5001 becomes 0x6000 and 0x5000
    // stays.
    const auto beyond = (end + page - 1) & ~(page - 1);
    unsigned char resident = 0;
    // mincore serves as a probe: it succeeds on a mapped page and fails with ENOMEM on an unmapped
    // one, without touching the memory.
    EXPECT_EQ(::mincore(reinterpret_cast<void*>(beyond - page), page, &resident), 0);
    EXPECT_EQ(::mincore(reinterpret_cast<void*>(beyond), page, &resident), -1);
    EXPECT_EQ(errno, ENOMEM);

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
    // This count times 8 bytes is about twice what size_t can hold, so the multiplication must not
    // be allowed to wrap.
    EXPECT_THROW(HugePageAllocator<std::uint64_t>().allocate(std::size_t(-1) / 4), std::bad_alloc);
}

}  // namespace
}  // namespace sorvel
