// The smallest window at the larger text size, light and dark: Home's review list, and the move confirmation of
// "Move to SSD" (on a loop-mounted drive, root only) inside the window, clear of its title bar. Runs under
// scripts/ui-tour.
#include "SorvelApp/tests/window/RealWindow.h"
#include "SorvelScanner/RelocationEngine/tests/LoopDrive.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace sorvel::real_window {
namespace {

using namespace std::chrono_literals;

void write(const std::filesystem::path& path, std::size_t bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
}

// Enough caches that the review list has more rows than the smallest window shows, and folders to move.
void fillHome(const std::filesystem::path& home, const std::string& driveID) {
    fillMoveToSSDHome(home, driveID);
    for (int i = 0; i < 12; ++i)
        write(home / ("Library/Caches/com.example.app" + std::to_string(i)) / "cache.db", 2'000'000 + 100'000 * i);
}

TEST(UiTour, SmallestWindowAtTheLargerTextSize) {
    const char* out = std::getenv("SORVEL_TOUR_OUT");
    if (out == nullptr) GTEST_SKIP() << "scripts/ui-tour runs the tour";
    if (!RealDisplay::shared().unavailableReason().empty()) GTEST_SKIP() << RealDisplay::shared().unavailableReason();
    std::filesystem::create_directories(out);

    for (const bool dark : {false, true}) {
        const std::string scheme = dark ? "dark" : "light";
        testing::LoopDrive drive(testing::LoopDrive::Format::ext4, "TourDrive");
        if (drive.empty()) GTEST_SKIP() << "needs root and loop devices for the tour's drive";
        const std::string id = driveIdentity(drive.path());
        ASSERT_FALSE(id.empty());
        RunningApp app(LaunchOptions{.dark = dark,
                                     .extraDefaults = "<key>textSize</key><string>larger</string>\n",
                                     .prepareHome = [&](const auto& home) { fillHome(home, id); }});
        const auto click = [&](const QString& name) {
            if (!app.waitFor(name, {}, 20s)) return false;
            const auto widget = app.waitUntilSettled(name);
            if (widget) app.click(*widget);
            return widget.has_value();
        };
        ASSERT_TRUE(app.waitFor(QStringLiteral("Your Mac at a glance"), {}, 60s));
        app.resizeMainWindow(QSize(1040, 628));
        std::this_thread::sleep_for(1s);
        const auto window = app.mainWindow();
        ASSERT_TRUE(window);

        ASSERT_TRUE(click(QStringLiteral("Start scan")));
        ASSERT_TRUE(app.waitFor(QStringLiteral("Review details"), {}, 120s));
        ASSERT_TRUE(click(QStringLiteral("Review details")));
        ASSERT_TRUE(app.waitFor(QStringLiteral("Filter temporary-file findings"), {}, 20s));
        tourPhotograph(app, out, "smallest-01-home-review", scheme, 1500ms);
        ASSERT_TRUE(openMoveToSSD(app));
        app.click(*app.waitFor(QStringLiteral("Folders"), {}, 10s));
        const auto row = app.waitFor(QStringLiteral("Projects"), {}, 20s);
        ASSERT_TRUE(row);
        ASSERT_TRUE(app.waitForPrefix(QStringLiteral("Move to \u201CTourDrive\u201D"), 10s));
        std::this_thread::sleep_for(2s);
        app.click(*row);
        const auto move = app.waitFor(QStringLiteral("Move 1 item to \u201CTourDrive\u201D"), {}, 10s);
        ASSERT_TRUE(move);
        app.click(*move);
        const auto confirm = app.waitFor(QStringLiteral("Move to TourDrive"), {}, 10s);
        ASSERT_TRUE(confirm);
        tourPhotograph(app, out, "smallest-02-move-confirmation", scheme, 1500ms);
        // The sheet's heading is in the window, below its title bar, and the sheet scrolls its list inside.
        const auto heading = app.waitFor(QStringLiteral("Move Projects to TourDrive?"), {}, 5s);
        ASSERT_TRUE(heading);
        EXPECT_GT(heading->rect.top(), window->top() + 20);
        EXPECT_LT(heading->rect.bottom(), window->bottom());
    }
}

}  // namespace
}  // namespace sorvel::real_window
