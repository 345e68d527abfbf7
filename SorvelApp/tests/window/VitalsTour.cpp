// The Activity section in the real program, light and dark: live readings and the process table, paused, and the
// startup items inspected from a home with launchd jobs of its own. Runs under scripts/ui-tour.
#include "SorvelApp/tests/window/RealWindow.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace sorvel::real_window {
namespace {

using namespace std::chrono_literals;

// Two jobs in the home's LaunchAgents, one of them a link that is not followed.
void fillLaunchAgents(const std::filesystem::path& home) {
    const auto agents = home / "Library/LaunchAgents";
    std::filesystem::create_directories(agents);
    std::ofstream(agents / "com.example.backup.plist")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>Label</key>"
           "<string>com.example.backup</string><key>RunAtLoad</key><true/></dict></plist>\n";
    std::filesystem::create_symlink(agents / "com.example.backup.plist", agents / "com.example.linked.plist");
}

TEST(UiTour, ActivitySection) {
    const char* out = std::getenv("SORVEL_TOUR_OUT");
    if (out == nullptr) GTEST_SKIP() << "scripts/ui-tour runs the tour";
    if (!RealDisplay::shared().unavailableReason().empty()) GTEST_SKIP() << RealDisplay::shared().unavailableReason();
    std::filesystem::create_directories(out);

    for (const bool dark : {false, true}) {
        const std::string scheme = dark ? "dark" : "light";
        RunningApp app(LaunchOptions{.dark = dark, .prepareHome = fillLaunchAgents});
        ASSERT_TRUE(app.waitFor(QStringLiteral("Activity"), {}, 60s));
        bool opened = false;
        for (int attempt = 0; attempt < 4 && !opened; ++attempt) {
            app.click(leftmost(app, QStringLiteral("Activity")));
            opened = app.waitFor(QStringLiteral("Apps using resources"), {}, 10s).has_value();
        }
        ASSERT_TRUE(opened);
        // a few readings, so the charts have a line
        tourPhotograph(app, out, "activity-01-live", scheme, 7s);

        const auto pause = app.waitFor(QStringLiteral("Pause"), {}, 10s);
        ASSERT_TRUE(pause);
        app.click(*pause);
        EXPECT_TRUE(app.waitFor(QStringLiteral("Paused readings"), {}, 10s));
        tourPhotograph(app, out, "activity-02-paused", scheme, 1s);
        app.click(*app.waitFor(QStringLiteral("Resume"), {}, 10s));
        EXPECT_TRUE(app.waitFor(QStringLiteral("Live processes"), {}, 10s));
        std::this_thread::sleep_for(2500ms);
        // paused, the list of processes holds still while the page scrolls past it
        app.click(*app.waitFor(QStringLiteral("Pause"), {}, 10s));
        EXPECT_TRUE(app.waitFor(QStringLiteral("Paused readings"), {}, 10s));

        // down to the startup items
        const auto window = app.mainWindow();
        ASSERT_TRUE(window);
        app.moveMouse(window->center());
        std::optional<ProbedWidget> inspect;
        const auto onScreen = [&] {
            inspect = app.find(QStringLiteral("Inspect"));
            return inspect && inspect->rect.top() > window->top() + 120 &&
                   inspect->rect.bottom() < window->bottom() - 60;
        };
        // every process is listed: a long way down
        for (int step = 0; step < 1500; ++step) {
            if (step % 20 == 0) std::this_thread::sleep_for(300ms);  // the probe catches up
            if (onScreen()) break;
            app.click(window->center(), 5);
        }
        std::this_thread::sleep_for(1s);
        ASSERT_TRUE(onScreen());
        ASSERT_TRUE(inspect);
        tourPhotograph(app, out, "activity-03-startup-before", scheme, 700ms);
        app.click(*inspect);
        EXPECT_TRUE(app.waitFor(QStringLiteral("Refresh"), {}, 20s));
        tourPhotograph(app, out, "activity-04-startup-items", scheme, 1s);
    }
}

}  // namespace
}  // namespace sorvel::real_window
