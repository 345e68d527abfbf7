// The activity screen, the startup items and the security overview photographed light and dark under
// build/screenshots/vitals/ for people to look at.
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/Shared/Logic/NotificationCenter.h"
#include "SorvelApp/Telemetry/Logic/tests/TelemetryTestSupport.h"
#include "SorvelApp/Vitals/ActivityProcessTable.h"
#include "SorvelApp/Vitals/ActivityView.h"
#include "SorvelApp/Vitals/SorvelSecurityOverview.h"
#include "SorvelApp/Vitals/StartupInspectionView.h"
#include "SorvelApp/Vitals/tests/VitalsTestKit.h"
#include "SorvelApp/tests/AppTestSupport.h"
#include "vitals/ActivityMonitor.h"
#include "SorvelApp/Toolkit/QtMainThreadExecutor.h"

#include <gtest/gtest.h>

#include <thread>

namespace sorvel {
namespace {

// The area passed with each picture when it is saved, which keeps these apart from other screens'
// screenshots.
const QString vitalsArea = QStringLiteral("vitals");

// The scheme is part of the name, so the two passes do not overwrite each other: "activity" gives
// "activity-light" and "activity-dark".
QString vitalsShotName(const char* name, ColorScheme scheme) {
    return QString::fromLatin1(name) + (scheme == ColorScheme::dark ? "-dark" : "-light");
}

// Pending events run first so that layout and state changes are in the picture. The widget is
// drawn at double scale over the canvas colour of the same scheme. A picture that can't be saved
// fails the test without stopping the remaining ones.
void photographVitals(QWidget* widget, const char* name, ColorScheme scheme) {
    test::processEvents();
    EXPECT_TRUE(test::saveScreenshot(vitalsArea, test::render(widget, 2.0, SorvelPalette::canvas.resolve(scheme)),
                                     vitalsShotName(name, scheme)));
}

// Everything is built anew for each scheme, so the dark pictures carry nothing over from the light
// pass.
TEST(VitalsScreenshots, ActivityScreenWithStartupItems) {
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        telemetry_testing::TelemetryHarness harness;
        NotificationCenter notifications{QtMainThreadExecutor::shared()};
        vitals_testing::LaunchFolders fixture;
        // A handful of this machine's processes, so the table fits the photograph.
        auto processes = ActivityReader::processes();
        // The minimum matters because resize would also grow a shorter list with blank entries:
        // 300 processes become 8, but 5 stay 5.
        processes.resize(std::min<std::size_t>(processes.size(), 8));
        // The process list is captured by value, so every sample sees the same processes and the
        // row count can be compared at the end. The interval of 600,000 ms is ten minutes, far
        // longer than the test, which leaves the sampling to the loop below.
        ActivityView view(ActivityView::Services{
            .monitor = std::make_unique<ActivityMonitor>(ActivityMonitor::Services{
                .clock = systemActivityClock(), .applications = [processes] { return processes; }}),
            .startup = fixture.controller(),
            .defaults = harness.defaults,
            .telemetry = harness.telemetry,
            .notifications = notifications,
            .openURL = [](const std::string&, QObject*, std::function<void(bool)> answered) { answered(false); },
            .interval = std::chrono::milliseconds(600'000),
        });
        Environment::setColorScheme(&view, scheme);
        Environment::setReduceMotion(&view, true);
        view.resize(1100, 1750);
        view.show();
        view.setActive(true);
        // The three samples are taken by hand after pauses of 700 ms, about 2.1 seconds in all.
        // The sleep blocks this thread, so no events are handled during the pauses.
        for (int i = 0; i < 3; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(700));
            view.monitor().sample();
        }
        // This clicks the first button found among the startup items. It has to be the one that
        // starts the inspection, or the wait below would run out.
        view.startupItems()->findChild<QAbstractButton*>()->click();
        ASSERT_TRUE(test::waitUntil([&] { return !view.startupItems()->snapshotBlock()->isHidden(); }));
        EXPECT_EQ(view.table()->rows().size(), processes.size());
        photographVitals(&view, "activity", scheme);
    }
}

TEST(VitalsScreenshots, StartupItemsBeforeAndAfterAnInspection) {
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        vitals_testing::LaunchFolders fixture;
        auto controller = fixture.controller();
        telemetry_testing::TelemetryHarness harness;
        StartupInspectionView view(
            {*controller, harness.telemetry,
             [](const std::string&, QObject*, std::function<void(bool)> answered) { answered(false); }});
        Environment::setColorScheme(&view, scheme);
        view.padding(20);
        // Wrapped text can need more height at a fixed width than the size hint gives, so the
        // larger value is used. heightForWidth returns -1 where height does not depend on width,
        // and the maximum then falls back to the hint.
        view.resize(760, std::max(view.sizeHint().height(), view.heightForWidth(760)));
        view.show();
        photographVitals(&view, "startup-initial", scheme);
        controller->runInspection();
        ASSERT_TRUE(test::waitUntil([&] { return !*controller->inspecting; }));
        // The listed entries change the height needed, so the size is worked out again before the
        // second picture.
        view.resize(760, std::max(view.sizeHint().height(), view.heightForWidth(760)));
        photographVitals(&view, "startup-items", scheme);
    }
}

TEST(VitalsScreenshots, SecurityOverviewStates) {
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        vitals_testing::FakeTools tools;
        tools.printing(SecurityControl::fileVault, "FileVault is On.\n");
        tools.printing(SecurityControl::firewall, "Firewall is disabled. (State = 0)\n");
        // System Integrity Protection is left without a script, so its card shows the unreadable
        // state beside cards that have answers.
        tools.printing(SecurityControl::gatekeeper, "assessments enabled\n");
        auto store = tools.store();
        SorvelSecurityOverview view(*store);
        // Every opening is refused, so the settings request further down leaves its failure
        // message in the last two pictures.
        view.setOpenURL([](const std::string&, QObject*, std::function<void(bool)> answered) { answered(false); });
        Environment::setColorScheme(&view, scheme);
        Environment::setReduceMotion(&view, true);
        view.resize(760, 330);
        view.show();
        photographVitals(&view, "security-unchecked", scheme);
        // The picture is taken before waiting for the end, to catch the check under way. Events
        // run while it is prepared, so how far the cards have got can differ between runs.
        store->check();
        photographVitals(&view, "security-checking", scheme);
        ASSERT_TRUE(test::waitUntil([&] { return !store->progress->running; }, 20000));
        view.openSettings(SecurityControl::firewall,
                          "x-apple.systempreferences:com.apple.preference.security?Firewall");
        photographVitals(&view, "security-checked", scheme);
        // At 480 the view is narrower than the 500 at which the overview's own test finds the
        // cards out of a single row. The extra height makes room for the further rows.
        view.resize(480, 470);
        photographVitals(&view, "security-narrow", scheme);
    }
}

}  // namespace
}  // namespace sorvel
