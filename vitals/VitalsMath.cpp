/*
 * The processor share and the network rates are built from the growth of unsigned counters, taken
 * so that a subtraction never runs below zero. Each divisor is checked before it is used, and a
 * figure without a usable one comes back as nothing rather than zero. No state is shared, so the
 * functions can be called in any order.
 */
#include "VitalsMath.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace sorvel::VitalsMath {

namespace {

std::uint64_t growth(std::uint64_t from, std::uint64_t to) { return to >= from ? to - from : 0; }

}  // namespace

std::optional<double> cpuUsage(const CPUTicks& from, const CPUTicks& to) {
    const std::uint64_t busy = growth(from.user, to.user) + growth(from.system, to.system) + growth(from.nice, to.nice);
    const std::uint64_t total = busy + growth(from.idle, to.idle);
    if (total == 0) return std::nullopt;
    return std::min(1.0, static_cast<double>(busy) / static_cast<double>(total));
}

std::uint64_t counterDelta(std::uint64_t previous, std::uint64_t current, std::uint64_t width) {
    if (current >= previous) return current - previous;
    // With a width of 100, going from 90 to 5 gives (100 - 90) + 5 = 15. With
    // interfaceCounterWidth, which is 0, this check holds for each counter that went down, so the
    // growth is 0.
    if (previous >= width) return 0;
    return (width - previous) + current;
}

std::optional<std::pair<double, double>> networkRates(const Counters& from, const Counters& to, double seconds) {
    // The negated form refuses a NaN along with zero and negative spans.
    if (!(seconds > 0)) return std::nullopt;
    std::uint64_t received = 0;
    std::uint64_t sent = 0;
    for (const auto& [name, current] : to) {
        const auto previous = from.find(name);
        // An interface absent from the earlier reading is skipped; its whole total so far would
        // otherwise count as traffic of this one interval.
        if (previous == from.end()) continue;
        received += counterDelta(previous->second.received, current.received, interfaceCounterWidth);
        sent += counterDelta(previous->second.sent, current.sent, interfaceCounterWidth);
    }
    return std::pair{static_cast<double>(received) / seconds, static_cast<double>(sent) / seconds};
}

std::optional<std::uint64_t> bytesPerSecond(std::uint64_t bytes, double seconds) {
    if (!(seconds > 0)) return std::nullopt;
    const double rate = static_cast<double>(bytes) / seconds;
    // 2^64: the first whole number the conversion cannot hold.
    constexpr double beyond = 18446744073709551616.0;
    // Casting a double of 2^64 or more to this type is undefined, so the check must come before
    // the cast.
    if (rate >= beyond) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(rate);
}

std::uint64_t memoryUsed(std::uint64_t internalPages, std::uint64_t purgeablePages, std::uint64_t wiredPages,
                         std::uint64_t compressedPages, std::uint64_t pageSize) {
    return (wiredPages + growth(purgeablePages, internalPages) + compressedPages) * pageSize;
}

MemoryPressure pressure(std::int32_t level) {
    switch (level) {
    case 1: return MemoryPressure::normal;
    case 2: return MemoryPressure::warning;
    case 4: return MemoryPressure::critical;
    default: return MemoryPressure::unknown;
    }
}

std::optional<int> batteryPercent(std::int64_t current, std::int64_t max) {
    if (max < 1 || current < 0) return std::nullopt;
    // 1 of 8 gives 12.5 and so 13. The cap is applied before the cast, which keeps a huge quotient
    // within int.
    const double percent = std::round(static_cast<double>(current) / static_cast<double>(max) * 100.0);
    return static_cast<int>(std::min(100.0, percent));
}

}  // namespace sorvel::VitalsMath
