// The scan indicators' geometry and their still form: the band's path and fade, the grid's lines, the bar's
// segment, and no motion under reduced motion.
#include "SorvelApp/DesignSystem/SorvelScanIndicators.h"
#include "SorvelApp/Toolkit/Environment.h"
#include "SorvelApp/tests/AppTestSupport.h"

#include <QtGui/QImage>

#include <gtest/gtest.h>

#include <utility>

namespace sorvel {
namespace scan_indicator_tests {

// The band is 44 wide and travels from -44 to the right edge, a distance of width + 44. At 1.6 of
// 3.2 seconds it is halfway: 444 * 0.5 - 44 = 178.
TEST(SorvelScanIndicators, TheBandSweepsInThreePointTwoSecondsThenRests) {
    const double width = 400;
    const auto start = SorvelFocusedLight::band(0, width);
    ASSERT_TRUE(start);
    EXPECT_DOUBLE_EQ(start->x, -44) << "it enters from beyond the left edge";
    EXPECT_DOUBLE_EQ(start->fade, 0);
    const auto middle = SorvelFocusedLight::band(1.6, width);
    ASSERT_TRUE(middle);
    EXPECT_NEAR(middle->x, (width + 44) * 0.5 - 44, 1e-9);
    EXPECT_DOUBLE_EQ(middle->fade, 1);
    // At 90% of the sweep the fade is already down to half, so the band dims before it reaches the
    // far edge.
    EXPECT_NEAR(SorvelFocusedLight::band(3.2 * 0.9, width)->fade, 0.5, 1e-9);
    // 3.5 seconds falls in the rest between the sweep's end at 3.2 and the next cycle at 3.8.
    // There is no band at all then, rather than one with zero fade.
    EXPECT_EQ(SorvelFocusedLight::band(3.5, width), std::nullopt);
    EXPECT_NEAR(SorvelFocusedLight::band(3.8 + 1.6, width)->x, middle->x, 1e-6) << "every cycle takes the same path";
}

// Lines stand every 36 from zero, and one that lands exactly on the end is kept; at 80 the next
// would be 108, so the list stops at 72. A bar of 200 gets a segment of 76, or 38%. The same share
// of 50 would be 19, but the result is 24, so a narrow bar keeps a wider segment.
TEST(SorvelScanIndicators, GridLinesAndSegmentWidths) {
    EXPECT_EQ(SorvelFocusedLight::gridLines(72), (std::vector<double>{0, 36, 72}));
    EXPECT_EQ(SorvelFocusedLight::gridLines(80), (std::vector<double>{0, 36, 72}));
    EXPECT_DOUBLE_EQ(SorvelSweepBar::segmentWidth(50), 24);
    EXPECT_DOUBLE_EQ(SorvelSweepBar::segmentWidth(200), 76);
}

TEST(SorvelScanIndicators, ReducedMotionOrAnInactiveInputKeepsThemStill) {
    // The first and third arguments must be true and the second, reduced motion, false. Each of
    // the first three calls breaks just one of these conditions.
    EXPECT_FALSE(ScanIndicators::animating(true, true, true));
    EXPECT_FALSE(ScanIndicators::animating(true, false, false));
    EXPECT_FALSE(ScanIndicators::animating(false, false, true));
    EXPECT_TRUE(ScanIndicators::animating(true, false, true));

    QWidget root;
    // Reduced motion is set on the parent before the indicators exist, so they never see a moment
    // in which motion is allowed. The root owns all three and deletes them.
    Environment::setReduceMotion(&root, true);
    auto* dot = new SorvelActivityDot(true, &root);
    auto* bar = new SorvelSweepBar(true, &root);
    auto* light = new SorvelFocusedLight(true, &root);
    root.show();
    // Showing the root and running its events gives an indicator the chance to start moving before
    // the checks below.
    test::processEvents();
    EXPECT_FALSE(dot->isAnimating());
    EXPECT_DOUBLE_EQ(dot->drawnOpacity(), 1);
    EXPECT_FALSE(bar->isAnimating());
    EXPECT_FALSE(light->isAnimating());
}

// The still light is drawn from a backdrop kept between frames: after a resize or a change of appearance it must
// look exactly like a light made fresh in that state.
TEST(SorvelScanIndicators, TheStillLightFollowsItsSizeAndAppearance) {
    // Draws the same state twice: once with a new light under its own parent, once with the reused
    // light after its parent's scheme and its own size change. The images are values, so they
    // outlive the temporary parent.
    const auto drawn = [](QSize size, ColorScheme scheme, SorvelFocusedLight* reused) {
        QWidget fresh;
        Environment::setReduceMotion(&fresh, true);
        Environment::setColorScheme(&fresh, scheme);
        auto* light = new SorvelFocusedLight(true, &fresh);
        light->resize(size);
        const QImage expected = light->grab().toImage();
        Environment::setColorScheme(reused->parentWidget(), scheme);
        reused->resize(size);
        test::processEvents();
        return std::pair(reused->grab().toImage(), expected);
    };
    QWidget root;
    Environment::setReduceMotion(&root, true);
    auto* light = new SorvelFocusedLight(true, &root);
    // The steps change the scheme alone, then the size alone, then both at once with a smaller
    // size. One light goes through them all, so a backdrop left over from the step before would
    // show up as a difference.
    for (const auto& [size, scheme] :
         {std::pair(QSize(300, 120), ColorScheme::light), std::pair(QSize(300, 120), ColorScheme::dark),
          std::pair(QSize(520, 200), ColorScheme::dark), std::pair(QSize(200, 90), ColorScheme::light)}) {
        const auto [shown, expected] = drawn(size, scheme, light);
        EXPECT_EQ(shown, expected) << size.width() << "x" << size.height()
                                   << (scheme == ColorScheme::dark ? " dark" : " light");
    }
}

}  // namespace scan_indicator_tests
}  // namespace sorvel
