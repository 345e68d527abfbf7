// "Move to SSD" in the real program, light and dark, on a loop-mounted drive (root only): the screen with the
// drive, a folder ticked, the move confirmation, the task sheet's check view, the moved item and its undo.
// Runs under scripts/ui-tour.
#include "SorvelApp/tests/window/RealWindow.h"
#include "SorvelScanner/RelocationEngine/tests/LoopDrive.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

namespace sorvel::real_window {
namespace {

using namespace std::chrono_literals;

TEST(UiTour, MoveToSSDSection) {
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
        RunningApp app(
            LaunchOptions{.dark = dark, .prepareHome = [&](const auto& home) { fillMoveToSSDHome(home, id); }});
        ASSERT_TRUE(openMoveToSSD(app));
        ASSERT_TRUE(app.waitFor(QStringLiteral("TourDrive"), {}, 10s));
        tourPhotograph(app, out, "ssd-01-screen", scheme, 1s);

        app.click(*app.waitFor(QStringLiteral("Folders"), {}, 10s));
        const auto row = app.waitFor(QStringLiteral("Projects"), {}, 20s);
        ASSERT_TRUE(row);
        // the size is measured before the folder can move
        ASSERT_TRUE(app.waitForPrefix(QStringLiteral("Move to \u201CTourDrive\u201D"), 10s));
        std::this_thread::sleep_for(2s);
        app.click(*row);
        const auto move = app.waitFor(QStringLiteral("Move 1 item to \u201CTourDrive\u201D"), {}, 10s);
        ASSERT_TRUE(move);
        tourPhotograph(app, out, "ssd-02-selected", scheme, 700ms);

        app.click(*move);
        ASSERT_TRUE(app.waitFor(QStringLiteral("Move to TourDrive"), {}, 10s));
        tourPhotograph(app, out, "ssd-03-confirm", scheme, 1500ms);
        std::optional<ProbedWidget> tick;
        for (const auto& widget : app.ofKind(QStringLiteral("sorvel::PlainButton")))
            if (widget.name.startsWith(QStringLiteral("I have")) || widget.name.contains(QStringLiteral("backup")))
                tick = widget;
        ASSERT_TRUE(tick);
        app.click(*tick);
        std::this_thread::sleep_for(700ms);
        tourPhotograph(app, out, "ssd-04-confirm-ticked", scheme, 300ms);
        app.click(*app.waitFor(QStringLiteral("Move to TourDrive"), {}, 10s));

        ASSERT_TRUE(app.waitFor(QStringLiteral("Open Projects"), {}, 60s)) << "the check view of the finished move";
        tourPhotograph(app, out, "ssd-05-check", scheme, 1500ms);
        // The sheet refits its height just after the view comes, which moves the button: it is clicked where it stays.
        const auto open = app.waitUntilSettled(QStringLiteral("Open Projects"));
        ASSERT_TRUE(open);
        // The desktop here has no opener for folders: the sheet says so and keeps the original.
        app.click(*open);
        EXPECT_TRUE(app.waitForPrefix(QStringLiteral("\u201CProjects\u201D didn\u2019t open"), 10s) ||
                    app.waitForPrefix(QStringLiteral("\u201CProjects\u201D didn't open"), 2s));
        tourPhotograph(app, out, "ssd-06-open-failed", scheme, 1s);
        app.click(*app.waitFor(QStringLiteral("Decide later"), {}, 10s));
        const auto undo = app.waitFor(QStringLiteral("Undo"), {}, 20s);
        ASSERT_TRUE(undo) << "the moved item waits for its check";
        tourPhotograph(app, out, "ssd-07-moved-item", scheme, 1s);
        app.click(*undo);
        EXPECT_TRUE(app.waitFor(QStringLiteral("Back on this Mac"), {}, 60s)) << "the undone move";
        tourPhotograph(app, out, "ssd-08-back", scheme, 1s);
    }
}

}  // namespace
}  // namespace sorvel::real_window
