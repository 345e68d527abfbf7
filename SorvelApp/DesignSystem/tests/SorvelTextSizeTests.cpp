/*
 * Follows the text size setting from its stored string to the pixels of a font. The first tests
 * cover the parts alone: names and scales, the fallback for unknown strings, the rule for font
 * sizes, and the family and weight. The last joins them by writing the setting and reading the
 * fonts of live texts under a root.
 */
#include "SorvelApp/DesignSystem/Logic/SorvelTextSize.h"
#include "SorvelApp/DesignSystem/SorvelFont.h"
#include "SorvelApp/DesignSystem/SorvelTextSizePreference.h"
#include "SorvelApp/Toolkit/Box.h"
#include "SorvelApp/Toolkit/Environment.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/tests/AppTestSupport.h"
#include "platform/UserDefaults.h"

#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

namespace sorvel {
namespace {

// The raw values are also what the setting stores, as the last test does with "larger". Renaming
// one would turn a saved choice into an unknown value, which scales by 1.
TEST(SorvelTextSize, CasesValuesAndScales) {
    ASSERT_EQ(TextSize::allCases.size(), 3u);
    EXPECT_EQ(TextSize::rawValue(SorvelTextSize::standard), "standard");
    EXPECT_EQ(TextSize::rawValue(SorvelTextSize::large), "large");
    EXPECT_EQ(TextSize::rawValue(SorvelTextSize::larger), "larger");
    EXPECT_EQ(TextSize::scale(SorvelTextSize::standard), 1.0);
    EXPECT_EQ(TextSize::scale(SorvelTextSize::large), 1.15);
    EXPECT_EQ(TextSize::scale(SorvelTextSize::larger), 1.3);
    EXPECT_EQ(TextSize::fromRawValue("larger"), SorvelTextSize::larger);
}

// Lookup is exact and case-sensitive, so "Large" is as unknown as "huge". An unknown or missing
// value gives the standard scale instead of an error.
TEST(SorvelTextSize, UnknownStoredValuesScaleByOne) {
    const std::optional<std::string> cases[] = {std::string("Large"), std::string(""), std::string("huge"),
                                                std::nullopt};
    for (const auto& stored : cases) EXPECT_EQ(TextSize::scaleForStoredValue(stored), 1.0);
    EXPECT_FALSE(TextSize::fromRawValue("Large"));
    EXPECT_EQ(TextSize::scaleForStoredValue(std::string("large")), 1.15);
}

// The cases fit these steps: raise the size to at least 11, scale it, round it and stop at 20. So
// 9 at 1.3 becomes 11 * 1.3 = 14.3, then 14, and 19 at 1.3 stops at 20. Sizes above 20 stay as
// they are, fractions included, and a scale below 1 does not shrink 13.
TEST(SorvelFont, PointSizesFollowTheRule) {
    struct Case {
        double size, scale, expected;
    };
    const Case cases[] = {
        {13, 1.15, 15}, {13, 1.3, 17},   {11, 1.15, 13},  {12, 1.15, 14},    {10, 1.0, 11}, {19, 1.3, 20},
        {24, 1.3, 24},  {12.5, 1.0, 13}, {19.6, 1.0, 20}, {20.4, 1.0, 20.4}, {9, 1.3, 14},  {13, 0.8, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.size << " at " << c.scale);
        EXPECT_DOUBLE_EQ(sorvelFontSize(c.size, c.scale), c.expected);
    }
}

TEST(SorvelFont, UsesInterWithTheWeight) {
    const QFont font = sorvelFont(13, FontWeight::semibold, std::nullopt, 1.3);
    EXPECT_EQ(font.pixelSize(), 17);
    EXPECT_EQ(font.weight(), QFont::DemiBold);
    EXPECT_EQ(sorvelFont(10, FontWeight::heavy).weight(), QFont::ExtraBold);
    EXPECT_EQ(sorvelFontFamily(), QStringLiteral("Inter"));
}

TEST(SorvelTextSizePreference, TheStoredSizeReachesEveryTextBelowTheRoot) {
    QTemporaryDir folder;
    // The settings live in a temporary folder, so the test neither reads nor changes the user's
    // own. The folder is declared first and so outlives them.
    UserDefaults defaults("local.sorvel.test", FileURL(folder.path().toStdString(), true));
    auto* body = new Text(QStringLiteral("Body"), {.size = 13});
    auto* heading = new Text(QStringLiteral("Heading"), {.size = 24});
    std::unique_ptr<Box> root(VStack(Qt::AlignLeft, 0, {body, heading}));
    auto* outside = new Text(QStringLiteral("Outside"), {.size = 13});
    std::unique_ptr<QWidget> outsideOwner(outside);

    SorvelTextSizePreference::apply(root.get(), defaults);
    EXPECT_EQ(body->font().pixelSize(), 13);

    defaults.set("textSize", "larger");
    // The change is given a turn of the event loop to reach the texts before they are read.
    test::processEvents();
    EXPECT_EQ(Environment::of(body).sorvelTextScale, 1.3);
    EXPECT_EQ(body->font().pixelSize(), 17);
    EXPECT_EQ(heading->font().pixelSize(), 24);
    // A text outside every root keeps the default scale.
    EXPECT_EQ(outside->font().pixelSize(), 13);

    // A wrong capital makes the value unknown, and the text goes from 17 back to 13. This shows
    // that a later change can also undo the scale.
    defaults.set("textSize", "Larger");
    test::processEvents();
    EXPECT_EQ(body->font().pixelSize(), 13);
}

}  // namespace
}  // namespace sorvel
