// Sums of sizes read from stored or foreign records: an impossible total stays at the edge of the range
// instead of wrapping (signed overflow is undefined).
#pragma once

#include <cstdint>
#include <limits>

namespace sorvel::SaturatingMath {

constexpr std::int64_t add(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

constexpr std::int64_t subtract(std::int64_t a, std::int64_t b) {
    std::int64_t difference = 0;
    if (!__builtin_sub_overflow(a, b, &difference)) return difference;
    return b < 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

// A byte total: a size below zero counts as nothing and the total stops at the largest value, so no count of
// sizes, however huge its files (sparse ones claim exabytes), wraps or turns negative.
constexpr std::int64_t addBytes(std::int64_t total, std::int64_t bytes) {
    return add(total < 0 ? 0 : total, bytes < 0 ? 0 : bytes);
}

}  // namespace sorvel::SaturatingMath
