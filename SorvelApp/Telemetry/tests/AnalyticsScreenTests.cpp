#include "SorvelApp/Telemetry/AnalyticsScreen.h"
#include "SorvelApp/Telemetry/QtTelemetryTimer.h"
#include "SorvelApp/Telemetry/SearchFieldTracking.h"
#include "SorvelApp/tests/AppTestSupport.h"

#include "SorvelApp/Telemetry/Logic/tests/TelemetryTestSupport.h"

#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QVBoxLayout>

namespace sorvel {
namespace {

using namespace telemetry_testing;

struct Report {
    std::string name;
    std::string section;
    bool operator==(const Report&) const = default;
};

std::vector<Report> reports(const RecordingAnalyticsClient& client) {
    std::vector<Report> result;
    for (const auto& event : client.events) {
        const auto section = event.properties.find("section");
        result.push_back({event.name, section != event.properties.end() && section->second.textValue()
                                          ? *section->second.textValue()
                                          : std::string()});
    }
    return result;
}

// A top-level window holding one screen widget.
struct TestWindow {
    explicit TestWindow(const char* name) : window(std::make_unique<QWidget>()) {
        window->setObjectName(name);
        window->resize(400, 300);
        auto* layout = new QVBoxLayout(window.get());
        screen = new QWidget(window.get());
        layout->addWidget(screen);
    }
    bool activate() {
        window->show();
        window->activateWindow();
        return test::waitUntil([this] { return window->isActiveWindow(); });
    }

    std::unique_ptr<QWidget> window;
    QWidget* screen = nullptr;
};

struct ScreenHarness : TelemetryHarness {
    ScreenHarness() {
        telemetry.setConsent(true, false);
        analytics.events.clear();
    }
};

TEST(AnalyticsScreen, FollowsTheActiveWindowAndTheScreensState) {
    ScreenHarness h;
    TestWindow main("main");
    TestWindow settings("settings");
    auto* mainHook = new AnalyticsScreen(main.screen, SorvelFeature::explore, true, h.telemetry);
    new AnalyticsScreen(settings.screen, SorvelFeature::settings, true, h.telemetry);

    ASSERT_TRUE(main.activate());
    ASSERT_TRUE(test::waitUntil([&] { return mainHook->reported() == SorvelFeature::explore; }));
    EXPECT_EQ(reports(h.analytics), (std::vector<Report>{{"section_opened", "explore"}}));

    // The settings window becomes key: the main window's screen exits first.
    h.analytics.events.clear();
    ASSERT_TRUE(settings.activate());
    ASSERT_TRUE(test::waitUntil([&] { return h.telemetry.activeScreen().has_value(); }));
    EXPECT_EQ(reports(h.analytics),
              (std::vector<Report>{{"section_exited", "explore"}, {"section_opened", "settings"}}));
    EXPECT_EQ(h.analytics.events[0].properties.at("reason"), SorvelTelemetryProperty::text("focus_lost"));

    // Back to the main window, where the shell has meanwhile changed the section.
    mainHook->setFeature(SorvelFeature::history);
    h.analytics.events.clear();
    ASSERT_TRUE(main.activate());
    ASSERT_TRUE(test::waitUntil([&] { return mainHook->reported().has_value(); }));
    EXPECT_EQ(h.telemetry.activeScreen()->feature, SorvelFeature::history);
    EXPECT_EQ(reports(h.analytics),
              (std::vector<Report>{{"section_exited", "settings"}, {"section_opened", "history"}}));

    // A section change in front: exit, then opening.
    h.analytics.events.clear();
    mainHook->setFeature(SorvelFeature::duplicates);
    EXPECT_EQ(reports(h.analytics),
              (std::vector<Report>{{"section_exited", "history"}, {"section_opened", "duplicates"}}));

    // Not active: reports nothing until it is.
    h.analytics.events.clear();
    mainHook->setActive(false);
    EXPECT_EQ(reports(h.analytics), (std::vector<Report>{{"section_exited", "duplicates"}}));
    mainHook->setActive(true);
    EXPECT_EQ(reports(h.analytics).back(), (Report{"section_opened", "duplicates"}));

    // A screen that goes away reports its exit.
    h.analytics.events.clear();
    delete main.screen;
    EXPECT_EQ(reports(h.analytics), (std::vector<Report>{{"section_exited", "duplicates"}}));
}

TEST(AnalyticsScreen, InactiveFromTheStartReportsNothing) {
    ScreenHarness h;
    TestWindow main("main");
    auto* hook = new AnalyticsScreen(main.screen, SorvelFeature::overview, false, h.telemetry);
    ASSERT_TRUE(main.activate());
    test::processEvents();
    EXPECT_TRUE(h.analytics.events.empty());
    hook->setActive(true);
    EXPECT_EQ(reports(h.analytics), (std::vector<Report>{{"section_opened", "overview"}}));
}

TEST(AnalyticsScreen, OptingOutDisablesTheHookWithoutAnExitEvent) {
    ScreenHarness h;
    TestWindow main("main");
    auto* hook = new AnalyticsScreen(main.screen, SorvelFeature::cleanup, true, h.telemetry);
    ASSERT_TRUE(main.activate());
    ASSERT_TRUE(test::waitUntil([&] { return hook->reported() == SorvelFeature::cleanup; }));
    h.analytics.events.clear();

    h.telemetry.setConsent(false, false);
    EXPECT_FALSE(hook->reported());
    EXPECT_TRUE(h.analytics.events.empty());

    h.telemetry.setConsent(true, false);  // tracking again: the visible screen opens again
    EXPECT_EQ(reports(h.analytics), (std::vector<Report>{{"section_opened", "cleanup"}}));
}

TEST(QtTelemetryTimer, FiresOnceAndARestartReplacesThePendingCall) {
    QtTelemetryTimer timer;
    int first = 0;
    int second = 0;
    timer.start(std::chrono::milliseconds(1), [&first] { ++first; });
    timer.start(std::chrono::milliseconds(1), [&second] { ++second; });
    ASSERT_TRUE(test::waitUntil([&] { return second == 1; }));
    EXPECT_EQ(first, 0);

    timer.start(std::chrono::milliseconds(1), [&first] { ++first; });
    timer.cancel();
    timer.start(std::chrono::milliseconds(1), [&second] { ++second; });
    ASSERT_TRUE(test::waitUntil([&] { return second == 2; }));
    EXPECT_EQ(first, 0);
}

TEST(SearchFieldTracking, TypingReportsOneSearchPerPauseWithTheCountShownForThatText) {
    ScreenHarness h;
    h.telemetry.screenOpened(SorvelFeature::developer);
    h.analytics.events.clear();
    auto timer = std::make_shared<ManualTimer::State>();
    auto field = std::make_unique<QLineEdit>();
    std::vector<QString> asked;
    new SearchFieldTracking(
        field.get(), SorvelFeature::developer,
        [&asked](const QString& query) {
            asked.push_back(query);
            return static_cast<std::int64_t>(10 - query.size());
        },
        h.telemetry, std::make_unique<ManualTimer>(timer));

    QTest::keyClicks(field.get(), QStringLiteral("nod"));
    EXPECT_EQ(asked, (std::vector<QString>{"n", "no", "nod"}));
    EXPECT_EQ(timer->starts, 3);
    EXPECT_EQ(timer->delay, std::chrono::milliseconds(700));
    ASSERT_TRUE(ManualTimer::fire(*timer));
    ASSERT_EQ(h.analytics.events.size(), 1u);
    EXPECT_EQ(h.analytics.events[0].properties.at("action"), SorvelTelemetryProperty::text("search"));
    EXPECT_EQ(h.analytics.events[0].properties.at("result_count"), SorvelTelemetryProperty::number(7));

    // Clearing the field cancels what was pending and reports nothing.
    QTest::keyClick(field.get(), Qt::Key_E);
    field->clear();
    EXPECT_FALSE(ManualTimer::fire(*timer));
    // The field going away takes its pending report along.
    QTest::keyClick(field.get(), Qt::Key_X);
    field.reset();
    EXPECT_FALSE(ManualTimer::fire(*timer));
    EXPECT_EQ(h.analytics.events.size(), 1u);
}

}  // namespace
}  // namespace sorvel
