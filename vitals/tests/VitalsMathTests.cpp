/*
 * Checks the arithmetic behind the vitals with literal numbers, without touching the system. Most
 * cases sit at the edges: counters that stand still, go backwards or wrap, time spans that are
 * zero or not a number, and results too large for their type. An empty optional stands for a
 * figure that cannot be given, which the tests keep apart from a real zero.
 */
#include "vitals/VitalsMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace sorvel {
namespace {

TEST(VitalsMath, CpuUsageIsTheBusyShareOfTheTicksThatPassed) {
    // The fields are user, system, idle and nice. User grows by 60, system by 20 and idle by 160,
    // so 80 of 240 ticks were busy. The next case has only nice ticks and gives 1.0, so nice
    // counts as busy.
    EXPECT_DOUBLE_EQ(*VitalsMath::cpuUsage({100, 50, 850, 0}, {160, 70, 1010, 0}), 80.0 / 240.0);
    EXPECT_DOUBLE_EQ(*VitalsMath::cpuUsage({0, 0, 0, 0}, {0, 0, 0, 10}), 1.0);
    // No ticks passed, so there is no share to compute; counters that went backwards, as in the
    // next line, get the same empty answer.
    EXPECT_FALSE(VitalsMath::cpuUsage({5, 5, 5, 5}, {5, 5, 5, 5}));
    EXPECT_FALSE(VitalsMath::cpuUsage({5, 5, 5, 5}, {1, 1, 1, 1}));
    // 64-bit counters far beyond 32 bits are taken whole.
    const std::uint64_t big = 1ull << 40;
    EXPECT_DOUBLE_EQ(*VitalsMath::cpuUsage({big, 0, big, 0}, {big + 30, 0, big + 10, 0}), 0.75);
}

TEST(VitalsMath, CounterDeltaUnwrapsOnceWithinTheWidth) {
    constexpr std::uint64_t width32 = 1ull << 32;
    // 296 steps lead from 4,294,967,000 up to 2^32, and 100 more follow the wrap, which makes 396.
    EXPECT_EQ(VitalsMath::counterDelta(4'294'967'000, 100, width32), 396u);
    // The earlier value is already above the 32-bit width, so a wrap cannot explain the drop and
    // the result is 0.
    EXPECT_EQ(VitalsMath::counterDelta(5'000'000'000, 10, width32), 0u);
    EXPECT_EQ(VitalsMath::counterDelta(10, 10, width32), 0u);
    EXPECT_EQ(VitalsMath::counterDelta(10, 25, width32), 15u);
}

TEST(VitalsMath, NetworkRatesOverSharedInterfaces) {
    const VitalsMath::Counters from{{"eth0", {1000, 100}}};
    const VitalsMath::Counters to{{"eth0", {3000, 600}}, {"wlan0", {999999, 999999}}};
    for (double seconds : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
        EXPECT_FALSE(VitalsMath::networkRates(from, to, seconds)) << seconds;
    }
    // Only eth0 is in both readings: 2000 bytes received and 500 sent over 2 seconds. wlan0 has no
    // earlier value, and counting its total as new traffic would show a huge false peak.
    EXPECT_EQ(VitalsMath::networkRates(from, to, 2), (std::pair{1000.0, 250.0}));
    // With no shared interface the rates are zero and not empty, since the time span itself is
    // valid.
    EXPECT_EQ(VitalsMath::networkRates({}, to, 2), (std::pair{0.0, 0.0}));
    // The kernel's counters are 64 bits: one that went down was reset, and counts no traffic at all.
    const VitalsMath::Counters reset{{"eth0", {10, 5}}};
    EXPECT_EQ(VitalsMath::networkRates(to, reset, 1), (std::pair{0.0, 0.0}));
    const VitalsMath::Counters past32{{"eth0", {(1ull << 32) + 4000, 100}}};
    // Each direction is judged by itself. Received grows from 3000 to 2^32 + 4000, while sent
    // falls from 600 to 100 and therefore counts as 0.
    EXPECT_EQ(VitalsMath::networkRates(to, past32, 1), (std::pair{static_cast<double>((1ull << 32) + 1000), 0.0}));
}

TEST(VitalsMath, BytesPerSecondStopsAtTheLargestWholeNumber) {
    constexpr auto most = std::numeric_limits<std::uint64_t>::max();
    // Fractions are cut off, so 5001 bytes in 2 seconds give 2500. Quotients beyond 64 bits stop
    // at the maximum, because converting such a double to an integer is undefined in C++. An
    // infinite span gives 0, whereas zero, negative and NaN spans give nothing.
    const struct {
        std::uint64_t bytes;
        double seconds;
        std::optional<std::uint64_t> rate;
    } cases[] = {
        {5000, 2, 2500},
        {5001, 2, 2500},
        {most, 1e-9, most},
        {most, 1, most},  // 2^64 once a double: already beyond
        {1ull << 63, 1, 1ull << 63},
        {1, 0, std::nullopt},
        {1, -1, std::nullopt},
        {1, std::numeric_limits<double>::quiet_NaN(), std::nullopt},
        {1, std::numeric_limits<double>::infinity(), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(VitalsMath::bytesPerSecond(c.bytes, c.seconds), c.rate) << c.seconds;
}

TEST(VitalsMath, MemoryUsedLeavesPurgeablePagesOut) {
    EXPECT_EQ(VitalsMath::memoryUsed(100, 150, 10, 5, 4096), 61'440u);
    EXPECT_EQ(VitalsMath::memoryUsed(150, 100, 10, 5, 4096), 65u * 4096);
}

TEST(VitalsMath, PressureLevels) {
    // Just 1, 2 and 4 name a level. 3 lies between them and must not be read as a warning or
    // rounded to a neighbour.
    const std::pair<std::int32_t, MemoryPressure> cases[] = {
        {0, MemoryPressure::unknown},  {3, MemoryPressure::unknown}, {5, MemoryPressure::unknown},
        {-1, MemoryPressure::unknown}, {1, MemoryPressure::normal},  {2, MemoryPressure::warning},
        {4, MemoryPressure::critical}};
    for (const auto& [level, pressure] : cases) EXPECT_EQ(VitalsMath::pressure(level), pressure) << level;
}

TEST(VitalsMath, BatteryPercentRoundsHalvesUpAndCapsAtAHundred) {
    // 199 of 200 is 99.5 and rounds up to 100, and 250 of 200 is capped at 100. A capacity of zero
    // or a negative charge gives no percentage.
    const std::tuple<std::int64_t, std::int64_t, std::optional<int>> cases[] = {
        {1, 3, 33},           {2, 3, 67},
        {199, 200, 100},      {250, 200, 100},
        {0, 100, 0},          {1, 200, 1},  // 0.5 rounds away from zero
        {0, 0, std::nullopt}, {-1, 100, std::nullopt}};
    for (const auto& [current, max, percent] : cases) {
        EXPECT_EQ(VitalsMath::batteryPercent(current, max), percent) << current << "/" << max;
    }
}

TEST(VitalsMath, DiskAvailableFraction) {
    EXPECT_DOUBLE_EQ((DiskReading{"x", 200, 50}).availableFraction(), 0.25);
    // A total of zero gives 0.0 instead of dividing by it.
    EXPECT_DOUBLE_EQ((DiskReading{"x", 0, 50}).availableFraction(), 0.0);
}

}  // namespace
}  // namespace sorvel
