// The main window's default size and growth.
#include "SorvelApp/Frame/MainWindowPlacement.h"
#include "SorvelApp/Toolkit/Animation.h"
#include "SorvelApp/tests/AppTestSupport.h"

#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

namespace sorvel {
namespace {

TEST(MainWindowPlacement, AWindowIsKeptInsideTheVisibleFrame) {
    const WindowRect visible{0, 25, 1440, 875};
    struct Case {
        const char* what;
        WindowRect frame;
        WindowSize minimum;
        WindowRect kept;
    };
    const Case cases[] = {
        {"inside already", {100, 100, 900, 700}, {}, {100, 100, 900, 700}},
        {"past the bottom", {270, 40, 900, 875}, {}, {270, 25, 900, 875}},
        {"taller than the screen", {270, 40, 900, 900}, {}, {270, 25, 900, 875}},
        {"above the top and left of it", {-30, 0, 600, 600}, {}, {0, 25, 600, 600}},
        {"past the right edge", {1000, 100, 600, 600}, {}, {840, 100, 600, 600}},
        {"its minimum taller than the screen: the title bar stays in view",
         {10, 300, 500, 700},
         {500, 1000},
         {10, 25, 500, 1000}},
    };
    for (const Case& each : cases)
        EXPECT_EQ(MainWindowPlacement::keptInside(each.frame, visible, each.minimum), each.kept) << each.what;
}

TEST(MainWindowPlacement, DefaultSizeFitsTheVisibleArea) {
    EXPECT_EQ(MainWindowPlacement::defaultSize(WindowSize{1440, 900}), (WindowSize{1280, 820}));
    EXPECT_EQ(MainWindowPlacement::defaultSize(WindowSize{1024, 640}), (WindowSize{1024, 640}));
    EXPECT_EQ(MainWindowPlacement::defaultSize(std::nullopt), (WindowSize{1280, 820}));
    EXPECT_EQ(MainWindowPlacement::heightLimit(875), 720);
    EXPECT_EQ(MainWindowPlacement::heightLimit(600), 600);
    EXPECT_EQ(MainWindowPlacement::heightLimit(std::nullopt), 720);
}

TEST(MainWindowPlacement, ANarrowLaunchWindowGrowsAroundItsTopCentre) {
    const WindowRect visible{0, 25, 1440, 875};
    const WindowSize preferred{1280, 820};
    // 1048 x 700 at (196, 100): grows to 1280 x 820, centre line and top edge kept, then pulled inside.
    const auto grown = MainWindowPlacement::grownFrame({196, 100, 1048, 700}, visible, 1048, 720, preferred);
    ASSERT_TRUE(grown);
    EXPECT_EQ(grown->width, 1280);
    EXPECT_EQ(grown->height, 820);
    EXPECT_EQ(grown->x, 196 + 524 - 640);
    EXPECT_EQ(grown->y, 900 - 820);  // moved up just enough to end at the visible frame's bottom

    // Left alone: a window the user sized, one too tall for a launch window, one already big enough.
    EXPECT_FALSE(MainWindowPlacement::grownFrame({0, 25, 1300, 900}, visible, 1048, 720, preferred));
    EXPECT_FALSE(MainWindowPlacement::grownFrame({0, 25, 1048, 790}, visible, 1048, 720, preferred));
    EXPECT_FALSE(MainWindowPlacement::grownFrame({0, 25, 1048, 820}, visible, 1048, 720, {1000, 800}));
    // Within a point of the launch width still counts.
    EXPECT_TRUE(MainWindowPlacement::grownFrame({0, 25, 1048.8, 700}, visible, 1048, 720, preferred));
}

TEST(MainWindowPlacement, TheNewFrameIsEasedInUnlessMotionIsReduced) {
    for (bool animated : {true, false}) {
        SCOPED_TRACE(animated);
        QWidget window;
        window.resize(1048, 700);
        window.move(40, 60);
        window.show();
        ASSERT_TRUE(test::waitUntil([&] { return window.isVisible(); }));
        const QRect outer = window.frameGeometry();
        const QRect inner = window.geometry();
        MainWindowPlacement::setFrame(&window, {20, 30, 1280, 820}, animated);
        EXPECT_EQ(runningAnimationCount(&window) > 0, animated);
        ASSERT_TRUE(test::waitUntil([&] { return runningAnimationCount(&window) == 0; }));
        EXPECT_EQ(window.frameGeometry().topLeft(), QPoint(20, 30));
        EXPECT_EQ(window.frameGeometry().size(), QSize(1280, 820));
        EXPECT_EQ(window.geometry().size(),
                  QSize(1280 - (outer.width() - inner.width()), 820 - (outer.height() - inner.height())));
    }
}

}  // namespace
}  // namespace sorvel
