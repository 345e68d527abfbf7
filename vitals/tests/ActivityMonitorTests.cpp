#include "vitals/ActivityMonitor.h"

#include "vitals/tests/BusyChild.h"
#include "vitals/tests/SystemFixture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <limits>
#include <thread>

namespace sorvel {
namespace {

using testing::SystemFixture;
using namespace std::chrono_literals;

class FakeClock : public ActivityClock {
public:
    std::chrono::system_clock::time_point now() override { return date; }
    double uptime() override { return seconds; }
    void advance(std::chrono::milliseconds by) {
        date += by;
        seconds += std::chrono::duration<double>(by).count();
    }

    std::chrono::system_clock::time_point date = std::chrono::system_clock::time_point() + 1000h;
    double seconds = 5000;
};

const std::uint64_t tickNanoseconds = 1'000'000'000ull / static_cast<std::uint64_t>(::sysconf(_SC_CLK_TCK));
const std::uint64_t pageBytes = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));

class ActivityMonitorTest : public ::testing::Test {
protected:
    ActivityMonitorTest() {
        fixture.proc("stat", SystemFixture::stat(100, 0, 50, 850));
        fixture.proc("meminfo", "MemTotal: 8000 kB\nMemFree: 1000 kB\nMemAvailable: 6000 kB\nActive: 100 kB\n"
                                "Inactive: 900 kB\nUnevictable: 1 kB\nSUnreclaim: 2 kB\n");
        fixture.sys("class/net/lo/flags", "0x9\n");
        fixture.sys("class/net/eth0/flags", "0x1003\n");
        fixture.sys("class/net/tun0/flags", "0x1090\n");  // down, and no device: counted all the same
        network(1000, 0);
        process(10, "Editor", 100, 50, 7);
        process(20, "browser", 100, 50, 7);
        process(30, "Zed", 0, 400, 7);
    }
    void network(std::uint64_t eth, std::uint64_t tun) const {
        fixture.proc("net/dev", SystemFixture::netDev({{"lo", 777, 777}, {"eth0", eth, 0}, {"tun0", tun, 0}}));
    }
    // A process with `ticks` of processor time and `pages` resident, started at `start`.
    void process(std::int32_t id, const std::string& name, std::uint64_t ticks, std::uint64_t pages,
                 std::uint64_t start) const {
        fixture.proc(std::to_string(id) + "/stat",
                     std::to_string(id) + " (" + name + ") S 1 1 1 0 -1 4194560 0 0 0 0 " + std::to_string(ticks) +
                         " 0 0 0 20 0 1 0 " + std::to_string(start) + " 1000 " + std::to_string(pages) + " 0 0\n");
    }
    std::vector<std::int32_t> order() const {
        std::vector<std::int32_t> ids;
        for (const auto& app : *monitor.apps) ids.push_back(app.processID);
        return ids;
    }

    SystemFixture fixture;
    FakeClock clock;
    std::vector<ActivityApplication> listed{{10, "Editor"}, {20, "browser"}, {30, "Zed"}, {40, "Gone"}, {41, {}}};
    ActivityMonitor monitor{{clock, [this] { return listed; }, fixture.roots}};
};

TEST_F(ActivityMonitorTest, FirstReadingHasNoRatesAndOrdersByMemoryThenName) {
    monitor.sample();
    EXPECT_FALSE(*monitor.cpu);
    EXPECT_FALSE(*monitor.network);
    EXPECT_EQ(*monitor.memory, (8000u - 6000) * 1024) << "total less available";
    EXPECT_TRUE(monitor.processCPU->empty());
    EXPECT_EQ(*monitor.processMemory, (std::map<std::int32_t, std::uint64_t>{
                                          {10, 50 * pageBytes}, {20, 50 * pageBytes}, {30, 400 * pageBytes}}));
    // Unreadable ones last, the nameless as the empty text before "Gone".
    EXPECT_EQ(order(), (std::vector<std::int32_t>{30, 20, 10, 41, 40}));
    ASSERT_EQ(monitor.samples->size(), 1u);
    EXPECT_FALSE(monitor.samples->at(0).cpu || monitor.samples->at(0).network);
    EXPECT_EQ(monitor.samples->at(0).memory, static_cast<double>(**monitor.memory));
}

TEST_F(ActivityMonitorTest, SecondReadingMeasuresTheMachineAndEachApplication) {
    monitor.sample();
    clock.advance(2s);
    fixture.proc("stat", SystemFixture::stat(160, 0, 70, 1010));
    network(5000, 1000);  // loopback unchanged, and left out anyway
    process(10, "Editor", 100 + 150, 50, 7);  // 1.5 s of processor time in 2 s: 75 %
    process(20, "browser", 100, 50, 8);  // a new process under the old id
    monitor.sample();
    EXPECT_DOUBLE_EQ(**monitor.cpu, 80.0 / 240.0 * 100.0);
    EXPECT_EQ(*monitor.network, 2500u);
    EXPECT_NEAR(monitor.processCPU->at(10), 150.0 * tickNanoseconds / 1e9 / 2 * 100, 1e-9);
    EXPECT_EQ(monitor.processCPU->at(30), 0.0);
    EXPECT_FALSE(monitor.processCPU->count(20));
    EXPECT_EQ(order(), (std::vector<std::int32_t>{10, 30, 20, 41, 40}));
    ASSERT_EQ(monitor.samples->size(), 2u);
    EXPECT_EQ(monitor.samples->back().network, 2500.0);
    EXPECT_EQ(monitor.samples->back().date, clock.date);
}

TEST_F(ActivityMonitorTest, CountersThatWentBackKeepOrDropTheFigure) {
    monitor.sample();
    clock.advance(2s);
    fixture.proc("stat", SystemFixture::stat(160, 0, 70, 1010));
    network(3000, 0);
    monitor.sample();
    const auto shown = *monitor.cpu;
    // Ticks that went back keep the processor figure; a byte total that dropped gives no traffic once.
    clock.advance(2s);
    fixture.proc("stat", SystemFixture::stat(10, 0, 10, 10));
    network(100, 0);
    monitor.sample();
    EXPECT_EQ(*monitor.cpu, shown);
    EXPECT_FALSE(*monitor.network);
    clock.advance(2s);
    fixture.proc("stat", SystemFixture::stat(20, 0, 10, 20));
    network(300, 0);
    monitor.sample();
    EXPECT_DOUBLE_EQ(**monitor.cpu, 50.0);
    EXPECT_EQ(*monitor.network, 100u);
    // No time passed: no traffic figure; an unreadable table: absent, the last good reading kept.
    network(500, 0);
    monitor.sample();
    EXPECT_FALSE(*monitor.network);
    std::filesystem::remove(fixture.scratch / "proc/net/dev");
    std::filesystem::remove(fixture.scratch / "proc/stat");
    clock.advance(2s);
    monitor.sample();
    EXPECT_FALSE(*monitor.network);
    EXPECT_FALSE(*monitor.cpu);
    network(700, 0);
    fixture.proc("stat", SystemFixture::stat(30, 0, 10, 30));
    monitor.sample();
    EXPECT_EQ(*monitor.network, 100u);
    EXPECT_DOUBLE_EQ(**monitor.cpu, 50.0);
}

// A total that leaps within a microsecond is more bytes per second than any integer holds: the largest one is shown.
// A total that then wraps past zero shows no figure, and the next reading measures from it.
TEST_F(ActivityMonitorTest, ACounterJumpShowsTheLargestRateAndAWrapNone) {
    monitor.sample();
    clock.date += 1us;
    network(std::numeric_limits<std::uint64_t>::max() - 1000, 0);
    monitor.sample();
    EXPECT_EQ(*monitor.network, std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(monitor.samples->back().network, 0x1p64);
    clock.advance(2s);
    network(600, 0);
    monitor.sample();
    EXPECT_FALSE(*monitor.network);
    clock.advance(2s);
    network(1000, 0);
    monitor.sample();
    EXPECT_EQ(*monitor.network, 200u);
}

TEST_F(ActivityMonitorTest, HistoryKeepsSixtySecondsAndAtMostThirtyOneSamples) {
    monitor.sample();
    clock.advance(60s);
    monitor.sample();
    EXPECT_EQ(monitor.samples->size(), 2u);  // exactly 60 s old stays
    clock.advance(1ms);
    monitor.sample();
    EXPECT_EQ(monitor.samples->size(), 2u);  // 60.001 s old goes
    for (int i = 0; i < 40; ++i) {
        clock.advance(1s);
        monitor.sample();
    }
    ASSERT_EQ(monitor.samples->size(), 31u);
    EXPECT_EQ(monitor.samples->back().date, clock.date);
    EXPECT_EQ(monitor.samples->front().date, clock.date - 30s);
}

TEST_F(ActivityMonitorTest, PausingFreezesResumingStartsAfresh) {
    monitor.sample();
    clock.advance(2s);
    fixture.proc("stat", SystemFixture::stat(160, 0, 70, 1010));
    network(3000, 0);
    monitor.sample();
    const auto cpu = *monitor.cpu;
    const auto network = *monitor.network;
    const auto cpuByID = *monitor.processCPU;
    const auto history = monitor.samples->size();
    int announcements = 0;
    const Subscription counting = monitor.samples.observeChanges([&](const auto&) { ++announcements; });

    monitor.togglePause();
    EXPECT_TRUE(*monitor.paused);
    clock.advance(2s);
    monitor.sample();
    monitor.reset();
    EXPECT_EQ(*monitor.cpu, cpu);
    EXPECT_EQ(*monitor.network, network);
    EXPECT_EQ(*monitor.processCPU, cpuByID);
    EXPECT_EQ(monitor.samples->size(), history);
    EXPECT_EQ(announcements, 0);

    const auto memory = *monitor.memory;
    const auto apps = *monitor.apps;
    monitor.togglePause();
    EXPECT_FALSE(*monitor.paused);
    EXPECT_TRUE(monitor.samples->empty());
    EXPECT_TRUE(monitor.processCPU->empty());
    EXPECT_FALSE(*monitor.cpu || *monitor.network);
    EXPECT_EQ(*monitor.memory, memory);
    EXPECT_EQ(*monitor.apps, apps);
    // The first reading after resuming has no rates.
    clock.advance(2s);
    monitor.sample();
    EXPECT_FALSE(*monitor.cpu || *monitor.network);
    EXPECT_TRUE(monitor.processCPU->empty());
}

TEST(ActivityMonitorOrder, TiesGoByNameCaseInsensitivelyThenByID) {
    std::vector<ActivityApplication> apps{{5, "beta"}, {4, "Alpha"}, {3, {}}, {2, "alpha"}, {1, "Beta"}, {9, "x"}};
    ActivityMonitor::order(apps, {{9, 0.0}}, {{5, 10}, {4, 10}, {3, 10}, {2, 10}, {1, 10}});
    std::vector<std::int32_t> ids;
    for (const auto& app : apps) ids.push_back(app.processID);
    EXPECT_EQ(ids, (std::vector<std::int32_t>{9, 3, 2, 4, 1, 5}));
}

// The kernel cuts command names to 15 bytes: such a name is completed from the executable or the command line when
// one of them begins with it, and left as it is otherwise.
TEST(ActivityReaderNames, ACutCommandNameIsTheProgramsWholeName) {
    using namespace std::string_literals;
    SystemFixture fixture;
    const struct {
        std::int32_t id;
        std::string comm;
        std::string commandLine;
        std::string executable;
        std::string shown;
    } cases[] = {
        {11, "dbus-run-sessio", "/usr/bin/dbus-run-session\0--\0sh\0"s, "", "dbus-run-session"},
        {12, "update-notifier", "/usr/bin/python3\0/usr/lib/update-notifier-daemon\0"s, "",
         "update-notifier-daemon"},  // a script, named by its interpreter's command line
        {13, "very-long-progr", "x\0"s, "/opt/tool/very-long-program (deleted)", "very-long-program"},
        {14, "bash", "-bash\0"s, "", "bash"},  // short: never cut
        {15, "kworker/0:1-eve", "", "", "kworker/0:1-eve"},  // a kernel thread has no command line
        {16, "renamed-itself-", "/usr/bin/other\0"s, "", "renamed-itself-"},
    };
    for (const auto& c : cases) {
        const std::string folder = std::to_string(c.id);
        fixture.proc(folder + "/comm", c.comm + "\n");
        fixture.proc(folder + "/cmdline", c.commandLine);
        if (!c.executable.empty())
            std::filesystem::create_symlink(c.executable, fixture.scratch / ("proc/" + folder + "/exe"));
    }
    const auto listed = ActivityReader::processes(fixture.roots);
    ASSERT_EQ(listed.size(), std::size(cases));
    for (std::size_t i = 0; i < listed.size(); ++i) {
        EXPECT_EQ(listed[i].processID, cases[i].id);
        EXPECT_EQ(listed[i].localizedName, cases[i].shown) << cases[i].comm;
    }
}

TEST(ActivityMonitorLive, ABusyChildShowsItsShareOfOneProcessor) {
    testing::BusyChild child;
    // Only the child is measured, so the monitor's window and the child's own clock's are nearly the same.
    const auto onlyChild = [&] {
        auto all = ActivityReader::processes();
        std::erase_if(all, [&](const auto& app) { return app.processID != child.pid(); });
        return all;
    };
    ActivityMonitor monitor{{systemActivityClock(), onlyChild}};
    monitor.sample();
    const double before = child.cpuSeconds();
    const auto begin = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(1s);
    monitor.sample();
    const double share = (child.cpuSeconds() - before) /
                         std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count() * 100;
    ASSERT_TRUE(monitor.processCPU->count(child.pid()));
    // Ticks of 10 ms at either end of a window of about a second.
    EXPECT_NEAR(monitor.processCPU->at(child.pid()), share, 6.0);
    EXPECT_GT(monitor.processMemory->at(child.pid()), 0u);
    ASSERT_TRUE(*monitor.cpu && *monitor.memory && *monitor.network);
    EXPECT_LE(**monitor.cpu, 100.0);
    const auto found = std::find_if(monitor.apps->begin(), monitor.apps->end(),
                                    [&](const auto& app) { return app.processID == child.pid(); });
    ASSERT_NE(found, monitor.apps->end());
    EXPECT_EQ(found->localizedName, "sh");
}

}  // namespace
}  // namespace sorvel
