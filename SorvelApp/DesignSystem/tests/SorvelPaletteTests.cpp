/*
 * Checks the palette's colours and the choice of appearance against values written out by hand.
 * The palette tests resolve each listed member for both schemes through one table, then cover the
 * fixed coral, the repeating series and members that share a value. The last test crosses a stored
 * setting with a light and a dark desktop. The tests share no state, so they can run in any order.
 */
#include "SorvelApp/DesignSystem/SorvelAppearance.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"

#include <gtest/gtest.h>

#include <string>

namespace sorvel {
namespace {

// One palette member with its expected values as 0xRRGGBB. No alpha byte is written, because the
// comparison builds its colours through a QColor constructor that ignores alpha.
struct Row {
    const char* name;
    DynamicColor color;
    std::uint32_t light;
    std::uint32_t dark;
};

TEST(SorvelPalette, EveryDynamicMemberHasItsLightAndDarkValue) {
    const Row rows[] = {
        {"canvas", SorvelPalette::canvas, 0xEEEDFD, 0x24213D},
        {"card", SorvelPalette::card, 0xFFFFFF, 0x302C49},
        {"fill", SorvelPalette::fill, 0xF5F3FF, 0x37324F},
        {"ink", SorvelPalette::ink, 0x302E45, 0xF1EEFB},
        {"inkMuted", SorvelPalette::inkMuted, 0x686478, 0xC0BAD4},
        {"green", SorvelPalette::green, 0x377154, 0xA0DFBA},
        {"greenTint", SorvelPalette::greenTint, 0xEDF6F0, 0x263E35},
        {"amber", SorvelPalette::amber, 0x825514, 0xEFCD91},
        {"amberTint", SorvelPalette::amberTint, 0xFFF5E5, 0x463927},
        {"line", SorvelPalette::line, 0xE1DFF1, 0x48415F},
        {"violet", SorvelPalette::violet, 0x5752C5, 0xC2B5FF},
        {"coralInk", SorvelPalette::coralInk, 0xB4461F, 0xF5A98D},
        {"coral", SorvelPalette::coral, 0xE46C42, 0xF28D67},
        {"violetTint", SorvelPalette::violetTint, 0xEEE9FF, 0x413664},
        {"track", SorvelPalette::track, 0xEBE8FB, 0x3D3760},
        {"divider", SorvelPalette::divider, 0xEFEDF8, 0x3D3858},
        {"softLine", SorvelPalette::softLine, 0xECE9FB, 0x4A4368},
        {"lavender", SorvelPalette::lavender, 0xD9D5F0, 0x5A5280},
        {"lavenderLine", SorvelPalette::lavenderLine, 0xB9B2F5, 0x8A80D0},
        {"violetFill", SorvelPalette::violetFill, 0x5752C5, 0xA89AED},
        {"raised", SorvelPalette::raised, 0xFFFFFF, 0x201A3B},
        {"violetMuted", SorvelPalette::violetMuted, 0xC9C6EA, 0x4E4875},
        {"greenFill", SorvelPalette::greenFill, 0x377154, 0x5FAE86},
        {"amberFill", SorvelPalette::amberFill, 0xC98A2B, 0xD6A24F},
        {"coralFill", SorvelPalette::coralFill, 0xE46C42, 0xF28D67},
        {"greenWash", SorvelPalette::greenWash, 0xF6FBF8, 0x2A3F37},
        {"greenBorder", SorvelPalette::greenBorder, 0xD3EADB, 0x3D5F4E},
        {"amberWash", SorvelPalette::amberWash, 0xFFFAF1, 0x41362A},
        {"amberBorder", SorvelPalette::amberBorder, 0xF1DFBF, 0x6A5433},
        {"pendingRing", SorvelPalette::pendingRing, 0xCFCBE9, 0x5A5280},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // QColor(QRgb) drops the alpha byte and makes an opaque colour. 0xEEEDFD therefore
        // compares as solid although its top byte is zero, and a member resolving to a translucent
        // colour would fail.
        EXPECT_EQ(row.color.resolve(ColorScheme::light), QColor(QRgb(row.light)));
        EXPECT_EQ(row.color.resolve(ColorScheme::dark), QColor(QRgb(row.dark)));
        EXPECT_EQ(row.color.resolve(ColorScheme::dark).alphaF(), 1.0f);
    }
}

// The optional argument has three outcomes to cover: dark, light and no value. Only the first
// counts as dark.
TEST(SorvelPalette, OnlyADarkAppearanceIsDark) {
    EXPECT_TRUE(isDarkAppearance(ColorScheme::dark));
    EXPECT_FALSE(isDarkAppearance(ColorScheme::light));
    // An appearance with no match among the two resolves to light.
    EXPECT_FALSE(isDarkAppearance(std::nullopt));
}

TEST(SorvelPalette, FixedCoralIsTheSameInBothAppearances) {
    // 242, 141, 103 is 0xF28D67, the value coral takes in the dark scheme. The fixed member keeps
    // it in the light scheme too, where coral itself is 0xE46C42.
    EXPECT_EQ(SorvelPalette::coralFixed.resolve(ColorScheme::light), QColor(242, 141, 103));
    EXPECT_EQ(SorvelPalette::coralFixed.resolve(ColorScheme::dark), QColor(242, 141, 103));
}

TEST(SorvelPalette, SeriesColoursRepeatEverySevenItems) {
    const std::uint32_t expected[] = {0xB7ACE9, 0xD4C5EF, 0xF9B99F, 0xAAA5E3, 0xDED3F7, 0xF5A98D, 0xBAC8ED};
    // The series is compared by its raw light hex, so no scheme is resolved here. The order
    // matters as much as the values, since an item's position picks its colour.
    for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(SorvelPalette::series[i].light.hex, expected[i]);
    // Index 7 is the first past the end and comes back to entry 0. Index 13 gives 13 mod 7 = 6,
    // the last entry, so both ends of the second round are covered.
    EXPECT_EQ(SorvelPalette::seriesColor(7).light.hex, 0xB7ACE9u);
    EXPECT_EQ(SorvelPalette::seriesColor(13).light.hex, 0xBAC8EDu);
}

// coral and coralFill agree in both schemes. violet and violetFill share 0x5752C5 in light but
// part in dark, 0xC2B5FF against 0xA89AED, so replacing one with the other would change only the
// dark appearance.
TEST(SorvelPalette, MembersWithEqualValuesStaySeparate) {
    EXPECT_EQ(SorvelPalette::coral, SorvelPalette::coralFill);
    EXPECT_EQ(SorvelPalette::violet.light, SorvelPalette::violetFill.light);
    EXPECT_NE(SorvelPalette::violet.dark, SorvelPalette::violetFill.dark);
}

// Each case gives the stored setting and the scheme expected on either desktop. Matching is exact
// and case-sensitive: "Dark" is not "dark", so it gives light even on a dark desktop, and "System"
// does not follow the desktop. Only a missing value or "system" does.
TEST(SorvelAppearance, OnlySystemFollowsTheDesktopAndOnlyDarkIsDark) {
    struct Case {
        std::optional<std::string> stored;
        ColorScheme onLightDesktop;
        ColorScheme onDarkDesktop;
    };
    const Case cases[] = {
        {std::nullopt, ColorScheme::light, ColorScheme::dark}, {"system", ColorScheme::light, ColorScheme::dark},
        {"dark", ColorScheme::dark, ColorScheme::dark},        {"light", ColorScheme::light, ColorScheme::light},
        {"Dark", ColorScheme::light, ColorScheme::light},      {"System", ColorScheme::light, ColorScheme::light},
        {"", ColorScheme::light, ColorScheme::light},
    };
    for (const Case& c : cases) {
        // A missing setting has no text to print, so it gets a label of its own in the failure
        // trace.
        SCOPED_TRACE(c.stored.value_or("(nothing)"));
        EXPECT_EQ(SorvelAppearance::colorScheme(c.stored, ColorScheme::light), c.onLightDesktop);
        EXPECT_EQ(SorvelAppearance::colorScheme(c.stored, ColorScheme::dark), c.onDarkDesktop);
    }
}

}  // namespace
}  // namespace sorvel
