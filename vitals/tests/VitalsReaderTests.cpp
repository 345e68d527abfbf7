/*
 * Tests VitalsReader in two ways. The first group writes small /proc and /sys trees through
 * SystemFixture and passes their roots to the reader, so each figure can be worked out by hand.
 * The live group reads the running machine before and after a standard tool and expects the tool's
 * figure to lie between the two readings, with some slack where values can move either way. Those
 * tests therefore need free, df and ip at the given paths.
 */
#include "vitals/VitalsReader.h"

#include "vitals/tests/SystemFixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>
#include <thread>

namespace sorvel {
namespace {

using testing::SystemFixture;
using testing::toolOutput;

constexpr std::uint64_t MiB = 1 << 20;

TEST(VitalsReader, ProcessorTicksFoldTheKernelsTenCountersIntoFour) {
    SystemFixture fixture;
    // user nice system idle iowait irq softirq steal guest guest_nice; far beyond 32 bits.
    fixture.proc("stat", "cpu  5000000000 7 300 9000000000 40 5 6 100 0 0\ncpu0 1 1 1 1\n");
    // System, irq and softirq add up to 300 + 5 + 6 = 311, and iowait joins idle for
    // 9,000,000,040. Nice stays separate as 7, and the 100 steal ticks appear in none of the four.
    EXPECT_EQ(VitalsReader::cpuTicks(fixture.roots), (CPUTicks{5'000'000'000, 311, 9'000'000'040, 7}));
    // A row for a single core must not be taken for the total line, although it begins with the
    // same letters.
    fixture.proc("stat", "cpu0 1 1 1 1\n");
    EXPECT_FALSE(VitalsReader::cpuTicks(fixture.roots));
    // One unreadable counter voids the whole reading, so no partly filled ticks reach the usage
    // calculation.
    fixture.proc("stat", "cpu  1 2 x 4\n");
    EXPECT_FALSE(VitalsReader::cpuTicks(fixture.roots));
    EXPECT_FALSE(VitalsReader::cpuTicks(SystemRoots{fixture.scratch / "none", fixture.scratch / "none"}));
}

TEST(VitalsReader, MemoryInUseIsTotalLessAvailableWithThePressureOfTheLastTenSeconds) {
    SystemFixture fixture;
    // MemAvailable decides, not MemFree: 1000 - 400 leaves 600 kB in use, where MemFree would have
    // given 900. The kernel's kB are units of 1024 bytes.
    fixture.proc("meminfo", "MemTotal:       1000 kB\nMemFree:         100 kB\nMemAvailable:    400 kB\n"
                            "Buffers: 10 kB\nHugePages_Total:       0\n");
    // The averages over 10 seconds differ between the cases while the longer ones stay low, so a
    // reader using avg60 or avg300 would miss the warning and critical levels.
    const std::pair<std::string, MemoryPressure> cases[] = {
        {"some avg10=0.00 avg60=0.00 avg300=0.00 total=0\nfull avg10=0.00 avg60=0.00 avg300=0.00 total=0\n",
         MemoryPressure::normal},
        {"some avg10=25.10 avg60=1.00 avg300=0.00 total=9\nfull avg10=2.00 avg60=0.00 avg300=0.00 total=3\n",
         MemoryPressure::warning},
        {"some avg10=60.00 avg60=1.00 avg300=0.00 total=9\nfull avg10=30.00 avg60=0.00 avg300=0.00 total=3\n",
         MemoryPressure::critical},
        {"garbage\n", MemoryPressure::unknown},
    };
    for (const auto& [pressure, expected] : cases) {
        fixture.proc("pressure/memory", pressure);
        EXPECT_EQ(VitalsReader::memory(fixture.roots), (MemoryReading{600 * 1024, 1000 * 1024, expected}));
    }
    // A kernel without pressure stall information still gives the figures.
    std::filesystem::remove(fixture.scratch / "proc/pressure/memory");
    EXPECT_EQ(VitalsReader::memory(fixture.roots)->pressure, MemoryPressure::unknown);
    // Available above total (a racing kernel) never makes in-use exceed total or wrap.
    fixture.proc("meminfo", "MemTotal: 1000 kB\nMemFree: 1200 kB\nMemAvailable: 1500 kB\n");
    EXPECT_EQ(VitalsReader::memory(fixture.roots)->used, 0u);
    // Without MemAvailable there is no reading at all; MemFree is not used in its place.
    fixture.proc("meminfo", "MemTotal: 1000 kB\nMemFree: 100 kB\n");
    EXPECT_FALSE(VitalsReader::memory(fixture.roots));
}

TEST(VitalsReader, BatteryIsTheFirstInternalOneWithAUsableCapacity) {
    SystemFixture fixture;
    EXPECT_FALSE(VitalsReader::battery(fixture.roots));
    // A mouse's battery comes first by name but powers a device, not the machine.
    fixture.sys("class/power_supply/A-mouse/type", "Battery\n");
    fixture.sys("class/power_supply/A-mouse/scope", "Device\n");
    fixture.sys("class/power_supply/A-mouse/capacity", "5\n");
    // An internal battery with a full capacity of 0 has no percentage to compute, so the search
    // must go on to BAT1 instead of stopping here.
    fixture.sys("class/power_supply/BAT0/type", "Battery\n");
    fixture.sys("class/power_supply/BAT0/energy_now", "0\n");
    fixture.sys("class/power_supply/BAT0/energy_full", "0\n");
    fixture.sys("class/power_supply/BAT1/type", "Battery\n");
    fixture.sys("class/power_supply/BAT1/charge_now", "1990000\n");
    fixture.sys("class/power_supply/BAT1/charge_full", "2000000\n");
    fixture.sys("class/power_supply/BAT1/status", "Charging\n");
    // 1,990,000 of 2,000,000 is 99.5 percent, rounded to 100. The second value says whether it is
    // charging, the third whether the machine has outside power. With no adapter listed, both come
    // from the status text.
    EXPECT_EQ(VitalsReader::battery(fixture.roots), (BatteryReading{100, true, true}));
    fixture.sys("class/power_supply/BAT1/status", "Discharging\n");
    EXPECT_EQ(VitalsReader::battery(fixture.roots), (BatteryReading{100, false, false}));
    // With an adapter listed, its online state decides; "Full" on a machine without one means it is plugged in.
    fixture.sys("class/power_supply/AC/type", "Mains\n");
    fixture.sys("class/power_supply/AC/online", "1\n");
    // The status still says Discharging, yet the adapter is online, so only the third value
    // changes.
    EXPECT_EQ(VitalsReader::battery(fixture.roots), (BatteryReading{100, false, true}));
    // The opposite conflict: Full alone would mean plugged in, but the listed adapter is offline
    // and wins.
    fixture.sys("class/power_supply/AC/online", "0\n");
    fixture.sys("class/power_supply/BAT1/status", "Full\n");
    EXPECT_EQ(VitalsReader::battery(fixture.roots), (BatteryReading{100, false, false}));
    std::filesystem::remove_all(fixture.scratch / "sys/class/power_supply/AC");
    EXPECT_EQ(VitalsReader::battery(fixture.roots), (BatteryReading{100, false, true}));
    // Only the driver's own percentage.
    fixture.sys("class/power_supply/BAT1/charge_now", "x\n");
    fixture.sys("class/power_supply/BAT1/capacity", "42\n");
    EXPECT_EQ(VitalsReader::battery(fixture.roots)->percent, 42);
}

TEST(VitalsReader, NetworkCountsPhysicalInterfacesOnlyWithTheirSixtyFourBitCounters) {
    SystemFixture fixture;
    EXPECT_TRUE(VitalsReader::networkCounters(fixture.roots).empty());
    fixture.interface("eth0", true);
    fixture.interface("wlp2s0", true);
    fixture.interface("lo", false);
    fixture.interface("docker0", false);
    // usb9 is in the table but has no folder in /sys, so it is dropped like lo and docker0, whose
    // folders lack a device entry. eth0 carries more than 32 bits can hold.
    fixture.proc(
        "net/dev",
        SystemFixture::netDev(
            {{"lo", 500, 500}, {"eth0", 6'000'000'000, 12}, {"docker0", 70, 80}, {"wlp2s0", 1, 2}, {"usb9", 3, 4}}));
    const std::map<std::string, InterfaceCounters> expected{{"eth0", {6'000'000'000, 12}}, {"wlp2s0", {1, 2}}};
    EXPECT_EQ(VitalsReader::networkCounters(fixture.roots), expected);
    // The last name would lead back to the real eth0 folder and its device entry if it were simply
    // joined to the path, so the name itself has to be refused.
    for (const std::string name : {"", ".", "..", "../net/eth0"}) {
        EXPECT_FALSE(VitalsReader::countsTowardNetwork(fixture.roots, name)) << name;
    }
}

TEST(VitalsReader, DiskOfAFolderIsItsFileSystemsCapacity) {
    // Uses the file system under the scratch folder, so only relations between the figures can be
    // checked, not exact sizes.
    testing::ScratchFolder scratch;
    const auto disk = VitalsReader::disk(scratch.path());
    ASSERT_TRUE(disk);
    EXPECT_GT(disk->total, 0);
    EXPECT_GE(disk->available, 0);
    EXPECT_LE(disk->available, disk->total);
    EXPECT_FALSE(disk->name.empty());
    EXPECT_FALSE(VitalsReader::disk(scratch / "missing"));
}

// The live readings, each held against a standard tool run between two of them.

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    // getline drops the line end, and a final newline adds no empty element. Index 1 is therefore
    // the first row below a tool's header.
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
}

TEST(VitalsReaderLive, MemoryAgreesWithFree) {
    const auto before = VitalsReader::memory();
    const auto output = lines(toolOutput("/usr/bin/free", {"-b"}));
    const auto after = VitalsReader::memory();
    ASSERT_TRUE(before && after);
    std::istringstream row(output.at(1));
    std::string label;
    std::uint64_t total = 0, used = 0;
    row >> label >> total >> used;
    ASSERT_EQ(label, "Mem:");
    EXPECT_EQ(before->total, total);
    // Other programs allocate and free meanwhile.
    const std::uint64_t slack = std::max<std::uint64_t>(64 * MiB, total / 100);
    // The slack is added to this side because subtracting it from an unsigned reading smaller than
    // the slack would wrap around.
    EXPECT_GE(used + slack, std::min(before->used, after->used));
    EXPECT_LE(used, std::max(before->used, after->used) + slack);
    // Holds only where the kernel offers pressure stall information; without it the level is
    // unknown, as the fixture test above shows.
    EXPECT_NE(before->pressure, MemoryPressure::unknown);
}

TEST(VitalsReaderLive, HomeVolumeAgreesWithDf) {
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "/";
    const auto before = VitalsReader::disk(home);
    const auto output = lines(toolOutput("/usr/bin/df", {"-B1", "--output=size,avail", home}));
    const auto after = VitalsReader::disk(home);
    ASSERT_TRUE(before && after);
    std::istringstream row(output.at(1));
    std::int64_t size = 0, available = 0;
    row >> size >> available;
    // The size must match exactly, while the available space below gets slack in both directions.
    EXPECT_EQ(before->total, size);
    // Other programs write meanwhile.
    const std::int64_t slack = 256 * MiB;
    EXPECT_GE(available + slack, std::min(before->available, after->available));
    EXPECT_LE(available, std::max(before->available, after->available) + slack);
}

TEST(VitalsReaderLive, NetworkCountersAgreeWithIp) {
    const auto before = VitalsReader::networkCounters();
    const auto json = nlohmann::json::parse(toolOutput("/usr/sbin/ip", {"-j", "-s", "link"}));
    const auto after = VitalsReader::networkCounters();
    std::size_t compared = 0;
    for (const auto& link : json) {
        const std::string name = link.at("ifname");
        // Checked for each link that ip reports, so an interface wrongly counted or wrongly left
        // out shows up by name.
        EXPECT_EQ(before.count(name) == 1, VitalsReader::countsTowardNetwork({}, name)) << name;
        if (!before.count(name) || !after.count(name)) continue;
        const std::uint64_t received = link.at("stats64").at("rx").at("bytes");
        const std::uint64_t sent = link.at("stats64").at("tx").at("bytes");
        // These counters only grow while an interface stays up, so the tool's value must lie
        // between the two readings without slack. That needs the order of reading, tool, reading.
        EXPECT_LE(before.at(name).received, received) << name;
        EXPECT_LE(received, after.at(name).received) << name;
        EXPECT_LE(before.at(name).sent, sent) << name;
        EXPECT_LE(sent, after.at(name).sent) << name;
        ++compared;
    }
    // Guards against the loop passing by skipping: every interface in the first reading must have
    // been found by ip and still be there in the last one.
    EXPECT_EQ(compared, before.size());
    EXPECT_FALSE(before.count("lo"));
}

}  // namespace
}  // namespace sorvel
