/*
 * Renders a small segmented bar off screen and reads single pixels to check where each part lands.
 * Both tests draw through one helper, which fixes the size and scheme and takes the segments from
 * a layout callback. One test probes along the middle of the bar, the other its corners.
 */
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SorvelSegmentedBar.h"
#include "SorvelApp/Toolkit/Environment.h"
#include "SorvelApp/tests/AppTestSupport.h"

#include <gtest/gtest.h>

namespace sorvel {
namespace {

using Segment = SorvelSegmentedBar::Segment;

// A 100 × 10 bar laid out by `layout`, drawn in the light scheme at twice the points.
QImage drawn(SorvelSegmentedBar::Style style, SorvelSegmentedBar::Layout layout) {
    SorvelSegmentedBar bar(style);
    // The scheme is fixed so that the colours match those resolved by light() below, whatever the
    // desktop uses.
    Environment::setColorScheme(&bar, ColorScheme::light);
    bar.resize(100, 10);
    bar.setSegmentLayout(std::move(layout));
    return test::render(&bar);
}

QColor light(const DynamicColor& colour) { return colour.resolve(ColorScheme::light); }

// The first segment covers 0 to 30 and its gap 30 to 33. The second covers 33 to 53 with its
// separator inside that width, at 33 to 35, and its gap ends at 56. A separator for the empty
// segment would cover 56 to 58, which is why 57 is probed.
TEST(SorvelSegmentedBar, SegmentsFillFromTheLeadingEdgeWithSeparatorsGapsAndTheTrackBeyond) {
    const SorvelSegmentedBar::Style style{
        .track = SorvelPalette::track, .separator = SorvelPalette::card, .separatorWidth = 2, .gap = 3};
    const QImage image = drawn(style, [](double width) {
        // The callback gets the width in points, 100, not the doubled pixel width of the image.
        EXPECT_EQ(width, 100);
        return std::vector<Segment>{
            {.width = 30, .tone = SorvelPalette::violetFill, .separator = false},
            {.width = 20, .tone = SorvelPalette::coralFill, .separator = true},
            // No width: nothing, not even its separator.
            {.width = 0, .tone = SorvelPalette::greenFill, .separator = true},
        };
    });
    struct Probe {
        const char* name;
        double x;
        DynamicColor colour;
    };
    const Probe probes[] = {
        {"the first segment", 15, SorvelPalette::violetFill},
        {"the gap after it", 31.5, SorvelPalette::track},
        {"the second segment's separator", 34, SorvelPalette::card},
        {"the second segment", 45, SorvelPalette::coralFill},
        {"the gap after it", 54.5, SorvelPalette::track},
        {"where the empty segment stands", 57, SorvelPalette::track},
        {"the track beyond", 80, SorvelPalette::track},
    };
    for (const Probe& probe : probes) {
        SCOPED_TRACE(probe.name);
        // Probing at y = 5, half the height, keeps clear of the rounded ends.
        EXPECT_TRUE(test::near(test::pixelAt(image, probe.x, 5), light(probe.colour)));
    }
}

TEST(SorvelSegmentedBar, EveryToneStaysInsideTheCapsulesRoundedEnds) {
    // A tone is either a plain colour or a hatch. Both kinds are tried, since each has to stay
    // within the rounded shape.
    for (const SorvelSegmentedBar::Tone tone :
         {SorvelSegmentedBar::Tone(SorvelPalette::violetFill), SorvelSegmentedBar::Tone(SorvelHatch::Tone::amber),
          SorvelSegmentedBar::Tone(SorvelHatch::Tone::lavender)}) {
        // One segment takes the full width, so it reaches both rounded ends at once. With a height
        // of 10 the radius is 5, and a point 0.2 in from each side lies about 6.8 from the centre
        // of the curve.
        const QImage image = drawn(
            {.track = SorvelPalette::track, .separator = SorvelPalette::card, .separatorWidth = 2, .gap = 0},
            [tone](double width) { return std::vector<Segment>{{.width = width, .tone = tone, .separator = false}}; });
        // The corners lie outside the capsule; the middle is the segment's.
        for (const auto& [x, y] : {std::pair{0.2, 0.2}, {99.8, 0.2}, {0.2, 9.8}, {99.8, 9.8}})
            EXPECT_EQ(test::pixelAt(image, x, y).alpha(), 0) << x << "," << y;
        // Without this check an image with nothing drawn would pass the corner checks too.
        EXPECT_EQ(test::pixelAt(image, 50, 5).alpha(), 255);
    }
}

}  // namespace
}  // namespace sorvel
