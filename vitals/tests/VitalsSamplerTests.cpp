/*
 * Checks the processor, memory, disk, battery and network figures a sampler reports. The fixture
 * tests write fake system files, pass invented dates to the sampler and rewrite the files between
 * calls, so expected rates are exact and nothing sleeps. Rates come from the difference between
 * consecutive samples, so the order of calls matters. The last test instead samples the real
 * machine while a child process keeps it busy.
 */
#include "vitals/VitalsSampler.h"

#include "vitals/tests/BusyChild.h"
#include "vitals/tests/SystemFixture.h"

#include <gtest/gtest.h>

#include <thread>

namespace sorvel {
namespace {

using testing::SystemFixture;
using namespace std::chrono_literals;

class VitalsSamplerTest : public ::testing::Test {
protected:
    VitalsSamplerTest() {
        fixture.proc("stat", SystemFixture::stat(100, 0, 50, 850));
        fixture.proc("meminfo", "MemTotal: 1000 kB\nMemFree: 100 kB\nMemAvailable: 400 kB\n");
        fixture.interface("eth0", true);
        fixture.proc("net/dev", SystemFixture::netDev({{"eth0", 1000, 100}}));
    }

    SystemFixture fixture;
    // Must stay declared after the fixture, whose roots and scratch path it is built from. It is
    // constructed before the constructor body writes the files above.
    VitalsSampler sampler{fixture.roots, fixture.scratch.path()};
    const VitalsSampler::Date start = VitalsSampler::Date() + 1000h;
};

TEST_F(VitalsSamplerTest, FirstSampleHasNoRatesTheSecondMeasuresBetweenThem) {
    const Vitals first = sampler.sample(start);
    EXPECT_FALSE(first.cpuUsage || first.downloadRate || first.uploadRate);
    EXPECT_TRUE(first.memory && first.disk);
    EXPECT_FALSE(first.battery);

    fixture.proc("stat", SystemFixture::stat(160, 0, 70, 1010));
    fixture.proc("net/dev", SystemFixture::netDev({{"eth0", 3000, 600}}));
    const Vitals second = sampler.sample(start + 2s);
    // The counters sum to 1000, then 1240, and idle grows by 160 of those 240, which leaves 80
    // busy.
    EXPECT_DOUBLE_EQ(*second.cpuUsage, 80.0 / 240.0);
    EXPECT_DOUBLE_EQ(*second.downloadRate, 1000.0);
    EXPECT_DOUBLE_EQ(*second.uploadRate, 250.0);

    // No time passed, then the clock went back: no rates, but the new counters and date are the reference.
    fixture.proc("net/dev", SystemFixture::netDev({{"eth0", 5000, 600}}));
    EXPECT_FALSE(sampler.sample(start + 2s).downloadRate);
    fixture.proc("net/dev", SystemFixture::netDev({{"eth0", 9000, 600}}));
    EXPECT_FALSE(sampler.sample(start + 1s).downloadRate);
    fixture.proc("net/dev", SystemFixture::netDev({{"eth0", 9400, 600}}));
    // Measured from the sample dated start + 1s: 400 bytes over 4 seconds.
    EXPECT_DOUBLE_EQ(*sampler.sample(start + 5s).downloadRate, 100.0);
}

TEST_F(VitalsSamplerTest, AFailedProcessorReadLeavesNoFigureInTheNextSampleEither) {
    sampler.sample(start);
    fixture.proc("stat", "garbage\n");
    EXPECT_FALSE(sampler.sample(start + 1s).cpuUsage);
    fixture.proc("stat", SystemFixture::stat(160, 0, 70, 1010));
    EXPECT_FALSE(sampler.sample(start + 2s).cpuUsage);
    // The previous sample had no usage but still became the reference: 10 busy out of 20 new
    // ticks.
    fixture.proc("stat", SystemFixture::stat(170, 0, 70, 1020));
    EXPECT_DOUBLE_EQ(*sampler.sample(start + 3s).cpuUsage, 0.5);
}

TEST_F(VitalsSamplerTest, AnUnreadableInterfaceListGivesRatesOfZero) {
    sampler.sample(start);
    std::filesystem::remove(fixture.scratch / "proc/net/dev");
    const Vitals second = sampler.sample(start + 1s);
    // Unlike the processor share, a missing network file yields a present zero, not an empty
    // value.
    EXPECT_EQ(second.downloadRate, 0.0);
    EXPECT_EQ(second.uploadRate, 0.0);
    fixture.proc("net/dev", SystemFixture::netDev({{"eth0", 3000, 600}}));
    EXPECT_EQ(sampler.sample(start + 2s).downloadRate, 0.0);
    // An interface that appeared adds nothing until the sample after.
    fixture.proc("net/dev", SystemFixture::netDev({{"eth0", 3100, 600}}));
    EXPECT_EQ(sampler.sample(start + 3s).downloadRate, 100.0);
}

TEST(VitalsSamplerLive, ProcessorShareCountsABusyChild) {
    // hardware_concurrency may return 0 when the count is unknown, and this value is a divisor
    // below.
    const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
    testing::BusyChild child;
    VitalsSampler sampler;
    const auto begin = std::chrono::steady_clock::now();
    const double childBefore = child.cpuSeconds();
    sampler.sample(std::chrono::system_clock::now());
    std::this_thread::sleep_for(1s);
    const Vitals vitals = sampler.sample(std::chrono::system_clock::now());
    // This is a share of one processor, while cpuUsage covers them all, hence the division below:
    // a share of 0.8 on 4 processors requires at least 0.16.
    const double childShare = (child.cpuSeconds() - childBefore) /
                              std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    ASSERT_TRUE(vitals.cpuUsage);
    // On a machine too busy to give the child a tenth of a processor the bound below says nothing.
    if (childShare <= 0.1) GTEST_SKIP() << "the busy child got only " << childShare << " of a processor";
    // The machine is busy with at least the child's share of all its processors (less tick rounding).
    EXPECT_GE(*vitals.cpuUsage, 0.9 * childShare / processors - 0.02);
    EXPECT_LE(*vitals.cpuUsage, 1.0);
}

}  // namespace
}  // namespace sorvel
