// Pure arithmetic that turns the raw counters of two samples into the figures a sample shows.
#pragma once

#include "vitals/Vitals.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace sorvel::VitalsMath {

using Counters = std::map<std::string, InterfaceCounters>;

// Busy share between two readings, 0.0 to 1.0; nothing when no tick passed. A counter that went back adds nothing.
std::optional<double> cpuUsage(const CPUTicks& from, const CPUTicks& to);

// Growth of a counter that wraps at `width`; a previous value at or above the width cannot have wrapped and
// gives 0.
std::uint64_t counterDelta(std::uint64_t previous, std::uint64_t current, std::uint64_t width);

// The width of the kernel's interface byte counters here: 64 bits. Such a counter never wraps in practice, so
// one that went down was reset (its interface came back) and grew by nothing.
inline constexpr std::uint64_t interfaceCounterWidth = 0;

// (download, upload) in bytes per second over the interfaces both maps hold; nothing unless seconds > 0.
std::optional<std::pair<double, double>> networkRates(const Counters& from, const Counters& to, double seconds);

// `bytes` over `seconds` in whole bytes per second, at most the largest such number: a counter that jumped within a
// moment would give more than any integer holds. Nothing unless seconds > 0.
std::optional<std::uint64_t> bytesPerSecond(std::uint64_t bytes, double seconds);

// (wired + max(0, internal − purgeable) + compressed) × pageSize.
std::uint64_t memoryUsed(std::uint64_t internalPages, std::uint64_t purgeablePages, std::uint64_t wiredPages,
                         std::uint64_t compressedPages, std::uint64_t pageSize);

// 1 normal, 2 warning, 4 critical, anything else unknown.
MemoryPressure pressure(std::int32_t level);

// current ÷ max in percent, halves away from zero, at most 100; nothing when max < 1 or current < 0.
std::optional<int> batteryPercent(std::int64_t current, std::int64_t max);

}  // namespace sorvel::VitalsMath
