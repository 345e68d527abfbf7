/*
 * Tests the activity screen, its process table and its reading card against real widgets.
 * ActivityBench builds the view with a hand-moved clock and a fixed process list, while the
 * counters come from this machine, so the checks on them look at the form of a value and not at
 * its size. Tests on the bench activate the view, cause a change, let events run and then read the
 * widgets. The last two tests do without the bench: one starts a real child process, the other
 * lays out a single card.
 */
#include "SorvelApp/DesignSystem/SorvelButton.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Shared/Logic/NotificationCenter.h"
#include "SorvelApp/Shared/Logic/Notifications.h"
#include "SorvelApp/Telemetry/Logic/tests/TelemetryTestSupport.h"
#include "SorvelApp/Vitals/ActivityProcessTable.h"
#include "SorvelApp/Vitals/ActivityReadingCard.h"
#include "SorvelApp/Vitals/ActivityView.h"
#include "SorvelApp/Vitals/tests/VitalsTestKit.h"
#include "SorvelApp/tests/AppTestSupport.h"
#include "vitals/ActivityMonitor.h"

#include "vitals/KernelFiles.h"
#include "SorvelApp/Toolkit/Environment.h"
#include "SorvelApp/Toolkit/QtMainThreadExecutor.h"

#include <gtest/gtest.h>

#include <thread>

#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>

namespace sorvel {
namespace {

// A clock moved by hand.
struct StepClock : ActivityClock {
    std::chrono::system_clock::time_point now() override { return date; }
    double uptime() override { return seconds; }
    // Wall time and uptime are separate fields, so a test that lets time pass must move both by
    // the same amount.
    std::chrono::system_clock::time_point date{std::chrono::seconds(1'700'000'000)};
    double seconds = 100;
};

// The screen over this machine's readings with a fixed list of applications: this test's own process, with a
// bundle, and one that has exited.
struct ActivityBench {
    // The default of 60'000 ms keeps timed readings out of a short test, so `listings` counts just
    // the readings the test itself causes.
    explicit ActivityBench(std::chrono::milliseconds interval = std::chrono::milliseconds(60'000)) {
        harness.telemetry.setConsent(true, false);
        view = std::make_unique<ActivityView>(ActivityView::Services{
            .monitor = std::make_unique<ActivityMonitor>(ActivityMonitor::Services{
                .clock = clock,
                .applications =
                    [this] {
                        ++listings;
                        // Taken from the real steady clock, since StepClock stands still unless a
                        // test moves it and could not show the pause between two readings.
                        readAt.push_back(std::chrono::steady_clock::now());
                        return std::vector<ActivityApplication>{{self, "tests"}, {gone, std::nullopt}};
                    },
            }),
            .startup = fixture.controller(),
            .defaults = harness.defaults,
            .telemetry = harness.telemetry,
            .notifications = notifications,
            .openURL = [](const std::string&, QObject*, std::function<void(bool)> answered) { answered(false); },
            .applications = ActivityApplicationLookup(
                [this](std::int32_t processID) -> std::optional<FileURL> {
                    // Gives a bundle to this process alone, which makes row 0 inspectable and
                    // leaves row 1 as the case where a click on the name has no effect.
                    if (processID == self) return FileURL("/Applications/Tests.app", true);
                    return std::nullopt;
                },
                [this](std::int32_t processID) { return processID == self; }),
            .logicalCores = [] { return 8; },
            .physicalMemory = [] { return std::uint64_t{16} << 30; },
            .time = [](std::chrono::system_clock::time_point) { return std::string("9:41:07"); },
            .interval = interval,
        });
        // The clicks and the table's name rectangles need a window that has a size and is laid
        // out.
        view->resize(1100, 900);
        view->show();
    }
    // Keeps the feature actions in the order they were recorded and skips other events, so a test
    // can compare the whole sequence and would notice an extra action.
    std::vector<std::string> actions() const {
        std::vector<std::string> names;
        for (const auto& event : harness.analytics.events)
            if (event.name == "feature_action") names.push_back(*event.properties.at("action").textValue());
        return names;
    }
    QString cell(std::size_t row) const { return view->table()->rows().at(row).cpu; }
    // A reading of this machine's own counters: the kernel's tick counts must have moved since the last one, or
    // the processor share of two readings a few milliseconds apart is no share at all.
    void sampleAfterATick() {
        // The file begins with the processor totals, so its first 120 characters are enough to see
        // a tick. A failed read gives an empty string, which compares equal each time and lets the
        // wait run to its deadline.
        const auto ticks = [] { return KernelFiles::read("/proc/stat").value_or("").substr(0, 120); };
        const std::string before = ticks();
        // Limits the wait to 2 seconds; after that the sample is taken even if the counters did
        // not move.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (ticks() == before && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        view->monitor().sample();
    }

    const std::int32_t self = static_cast<std::int32_t>(::getpid());
    // Far above the highest process ID Linux hands out, so no running process can have it and the
    // row must read Exited.
    const std::int32_t gone = 999'999'999;
    StepClock clock;
    int listings = 0;
    std::vector<std::chrono::steady_clock::time_point> readAt;
    vitals_testing::LaunchFolders fixture;
    telemetry_testing::TelemetryHarness harness;
    NotificationCenter notifications{QtMainThreadExecutor::shared()};
    // Declared last and so destroyed first: its services refer to the clock, the harness and the
    // notifications above, and its callbacks capture this bench.
    std::unique_ptr<ActivityView> view;
};

// Follows one view through its states: inactive, first reading, second reading, then away and
// back. The order matters, as the processor's share is a difference between two readings and
// `listings` adds up over the whole test.
TEST(ActivityView, ReadsOnlyWhileActiveAndResetsOnReturn) {
    ActivityBench bench;
    test::processEvents();
    // The view is already shown here, so this proves that being visible is not enough to start
    // reading.
    EXPECT_EQ(bench.listings, 0);
    EXPECT_EQ(bench.view->processorCard()->number()->text(), QString::fromUtf8("Collecting\u2026"));
    EXPECT_EQ(bench.view->lastSample()->text(), "Waiting for first sample");
    EXPECT_EQ(bench.view->processorCard()->age()->text(), "Collecting");
    EXPECT_EQ(bench.view->processorCard()->state()->text(), "No sample");

    bench.view->setActive(true);
    test::processEvents();
    EXPECT_EQ(bench.listings, 1);
    // the first reading fills memory; the processor waits for a second one
    EXPECT_NE(bench.view->memoryCard()->number()->text(), "Unavailable");
    EXPECT_EQ(bench.view->processorCard()->number()->text(), QString::fromUtf8("Collecting\u2026"));
    EXPECT_EQ(bench.view->processorCard()->detail()->text(), QString::fromUtf8("8 logical cores \u00B7 total CPU"));
    EXPECT_EQ(bench.view->lastSample()->text(), "Last sample 9:41:07");
    EXPECT_EQ(bench.view->processorCard()->age()->text(), "0 seconds ago");
    ASSERT_EQ(bench.view->table()->rows().size(), 2u);
    EXPECT_EQ(bench.view->table()->rows()[0].name, "tests");
    // A dash and not a percentage: like the processor card, a process needs two readings before it
    // has a share.
    EXPECT_EQ(bench.cell(0), QString::fromUtf8("\u2014"));
    EXPECT_EQ(bench.view->table()->rows()[0].status, "Running");
    EXPECT_TRUE(bench.view->table()->rows()[0].inspectable);
    EXPECT_EQ(bench.view->table()->rows()[1].name, "Unnamed process");
    EXPECT_EQ(bench.view->table()->rows()[1].memory, "Unavailable");
    EXPECT_EQ(bench.view->table()->rows()[1].status, "Exited");
    EXPECT_FALSE(bench.view->table()->rows()[1].inspectable);

    // Both clock fields move by 2 seconds before the second reading, so the two readings lie a
    // plausible time apart.
    bench.clock.date += std::chrono::seconds(2);
    bench.clock.seconds += 2;
    bench.sampleAfterATick();
    test::processEvents();
    EXPECT_TRUE(bench.view->processorCard()->unit()->text() == "%");
    EXPECT_EQ(bench.view->processorCard()->age()->text(), "2 seconds ago");
    EXPECT_TRUE(bench.cell(0).endsWith("%"));

    // away and back: a running monitor starts its history again
    bench.view->setActive(false);
    bench.view->setActive(true);
    test::processEvents();
    // The three are the first activation, the explicit sample and the return. Just the last is
    // left in `samples`, so there is nothing to compare it with and the processor card is
    // collecting again.
    EXPECT_EQ(bench.listings, 3);
    EXPECT_EQ(bench.view->monitor().samples->size(), 1u);
    EXPECT_EQ(bench.view->processorCard()->number()->text(), QString::fromUtf8("Collecting\u2026"));
}

// The pause between readings is never shorter than asked: a timer allowed to fire early would crowd the history.
TEST(ActivityView, ReadingsNeverComeSoonerThanTheInterval) {
    const std::chrono::milliseconds interval(400);
    ActivityBench bench(interval);
    bench.view->setActive(true);
    // Four readings give three gaps, so this takes at least 1.2 seconds. No upper limit is checked
    // on a gap, which lets a slow machine pass as long as the wait does not run out.
    ASSERT_TRUE(test::waitUntil([&] { return bench.readAt.size() >= 4; }));
    for (std::size_t i = 1; i < bench.readAt.size(); ++i) EXPECT_GE(bench.readAt[i] - bench.readAt[i - 1], interval);
}

TEST(ActivityView, PauseResumeAndInspectReportTheirActions) {
    ActivityBench bench;
    bench.view->setActive(true);
    test::processEvents();
    std::vector<FileURL> inspected;
    auto observation = bench.notifications.observe<Notifications::InspectApplication>(
        [&](const Notifications::InspectApplication& note) { inspected.push_back(note.application); });

    QTest::mouseClick(bench.view->pauseButton(), Qt::LeftButton);
    test::processEvents();
    EXPECT_EQ(bench.view->pauseButton()->text(), "Resume");
    EXPECT_EQ(bench.view->statusChip()->text(), "Paused readings");
    EXPECT_EQ(bench.view->networkCard()->state()->text(), "Paused");
    // Pausing keeps the last reading on show.
    EXPECT_EQ(bench.view->lastSample()->text(), "Last sample 9:41:07");
    QTest::mouseClick(bench.view->pauseButton(), Qt::LeftButton);
    test::processEvents();
    EXPECT_EQ(bench.view->pauseButton()->text(), "Pause");
    EXPECT_EQ(bench.view->statusChip()->text(), "Live processes");
    // Resuming drops the earlier sample and, unlike activation, has not taken a new one by now;
    // with the bench's long interval the screen stays in this waiting state.
    EXPECT_EQ(bench.view->lastSample()->text(), "Waiting for first sample");
    EXPECT_EQ(bench.view->processorCard()->state()->text(), "No sample");

    // a click on the name of a process with a bundle hands it on; one without does nothing
    auto* table = bench.view->table();
    // Row 0 is this process and row 1 the exited one. The second click must leave no trace,
    // neither a notification nor a second "inspect" action.
    QTest::mouseClick(table, Qt::LeftButton, {}, table->nameRect(0).center().toPoint());
    QTest::mouseClick(table, Qt::LeftButton, {}, table->nameRect(1).center().toPoint());
    test::processEvents();
    EXPECT_EQ(inspected, std::vector<FileURL>{FileURL("/Applications/Tests.app", true)});
    EXPECT_EQ(bench.actions(), (std::vector<std::string>{"pause", "resume", "inspect"}));
}

TEST(ActivityView, DensityChangesTheRowsInset) {
    ActivityBench bench;
    bench.view->setActive(true);
    test::processEvents();
    // Read before the setting changes, so the check rests on the difference of 10 and not on a
    // fixed row height.
    const double comfortable = bench.view->table()->rowHeight();
    bench.harness.defaults.set("density", std::string("compact"));
    test::processEvents();
    EXPECT_EQ(bench.view->table()->rowHeight(), comfortable - 10);
}

// A program started from inside an app bundle is listed by the bundle's name, as the running-apps layer names it,
// and its name hands that bundle on.
TEST(ActivityView, AProcessFromAnAppBundleIsNamedAfterIt) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The bundle's name differs from the program's, "tally", so a listed name of "Tally Counter"
    // can only come from the folder, with its extension removed.
    const std::filesystem::path bundle = std::filesystem::path(folder.path().toStdString()) / "Tally Counter.app";
    const std::filesystem::path program = bundle / "Contents/MacOS/tally";
    std::filesystem::create_directories(program.parent_path());
    std::filesystem::copy_file("/bin/sleep", program);
    // A named, writable string, because argv takes pointers to non-const characters that must stay
    // valid through the spawn.
    std::string path = program.string();
    // Passed to the copied sleep program: long enough for the child to be alive during both
    // lookups, and short enough that it ends by itself if the test stops early.
    char seconds[] = "30";
    char* argv[] = {path.data(), seconds, nullptr};
    char* envp[] = {nullptr};
    pid_t child = 0;
    // returns once the program runs in the child
    ASSERT_EQ(::posix_spawn(&child, path.c_str(), nullptr, nullptr, argv, envp), 0);

    // Both lookups must come before the kill, since they read a live process. Their results are
    // local values and can be checked after the child is gone.
    const auto listed = userProcesses();
    const auto found = std::find_if(listed.begin(), listed.end(),
                                    [&](const ActivityApplication& process) { return process.processID == child; });
    ActivityApplicationLookup lookup;
    const auto facts = lookup.facts(child);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);

    // Checked after the child is killed and reaped: a failed ASSERT returns at once and would
    // otherwise leave the process running.
    ASSERT_NE(found, listed.end());
    EXPECT_EQ(found->localizedName, std::optional<std::string>("Tally Counter"));
    EXPECT_EQ(facts.bundleURL, std::optional<FileURL>(FileURL(bundle.string(), true)));
}

// A card's detail shows both its lines whole at the standard and the larger text size: the box keeping every card
// one height grows with the text.
TEST(ActivityReadingCard, TheDetailShowsBothLinesAtEveryTextSize) {
    for (const double scale : {1.0, 1.3}) {
        SCOPED_TRACE(scale);
        QWidget window;
        Environment::setTextScale(&window, scale);
        // The window is the parent and deletes the card at the end of each round, so the two text
        // sizes do not share a widget.
        auto* card = new ActivityReadingCard(QStringLiteral("Network"), "network", SorvelPalette::violet, &window);
        card->show({.value = QStringLiteral("1 KB/s"),
                    .detail = QString::fromUtf8("Receive + send \u00B7 non-loopback interfaces"),
                    .values = {},
                    .ceiling = std::nullopt,
                    .age = {},
                    .state = {}});
        // Narrow enough that the detail has to wrap; at a wide setting the text could fit on one
        // line and the test would prove nothing.
        card->setFixedWidth(200);
        window.show();
        test::processEvents();
        const Text* detail = card->detail();
        // The height the text needs at the width it was really given, which is known only after
        // the events above have run the layout.
        const int lines = detail->heightForWidth(detail->width());
        // Guards the next check: if the text needed just one line, a box too low for two would
        // pass unnoticed.
        EXPECT_GT(lines, QFontMetrics(detail->displayedFont()).height()) << "the detail takes two lines here";
        EXPECT_GE(detail->height(), lines);
    }
}

}  // namespace
}  // namespace sorvel
