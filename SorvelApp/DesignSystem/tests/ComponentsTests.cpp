// The numeric rules and drawn states of the shared components.
#include "SorvelApp/DesignSystem/BundleImage.h"
#include "SorvelApp/DesignSystem/SorvelAppTile.h"
#include "SorvelApp/DesignSystem/SorvelBrandLogo.h"
#include "SorvelApp/DesignSystem/SorvelButton.h"
#include "SorvelApp/DesignSystem/SorvelCheckBox.h"
#include "SorvelApp/DesignSystem/SorvelControlStyle.h"
#include "SorvelApp/DesignSystem/SorvelLinkButton.h"
#include "SorvelApp/DesignSystem/SorvelCapacityBar.h"
#include "SorvelApp/DesignSystem/SorvelNotice.h"
#include "SorvelApp/DesignSystem/SorvelPageHeader.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SorvelPillButton.h"
#include "SorvelApp/DesignSystem/SorvelProgressBar.h"
#include "SorvelApp/DesignSystem/SorvelSheet.h"
#include "SorvelApp/DesignSystem/SorvelSpinner.h"
#include "SorvelApp/DesignSystem/SorvelStatusChip.h"
#include "SorvelApp/DesignSystem/SorvelStepDot.h"
#include "SorvelApp/DesignSystem/SorvelSuccessBadge.h"
#include "SorvelApp/DesignSystem/SorvelSymbols.h"
#include "SorvelApp/DesignSystem/SymbolView.h"
#include "SorvelApp/Toolkit/Accessibility.h"
#include "SorvelApp/Toolkit/Box.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Toolkit/tests/FixedAppearanceTest.h"
#include "SorvelApp/tests/AppTestSupport.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>
#include <QtGui/QStandardItemModel>
#include <QtTest/QTest>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <tuple>
#include <vector>

namespace sorvel {
namespace {

// Adds one cleanup to the fixed-appearance fixture: the image root is static state, and a test
// that points it at an empty directory must not leave later tests without their pictures.
class ComponentTest : public test::FixedAppearanceTest {
protected:
    void TearDown() override {
        // An override replaces the base teardown, so it has to be called by name; without this
        // line whatever the base class undoes would carry over into the next test.
        FixedAppearanceTest::TearDown();
        BundleImage::setResourceRoot(QString());
    }
};

TEST(SorvelAppTile, HashesAndColoursOfNames) {
    // Only the empty name and "A" state their hash as a number. The longer names take it from
    // nameHash itself, so what those rows pin is the colour and the letter, and the last row pins
    // just the upper-cased "Ü". The written-out formula for "Mail" below checks the hash of a
    // longer name.
    struct Case {
        QString name;
        std::uint32_t hash;
        std::uint32_t colour;
        QString letter;
    };
    const Case cases[] = {
        {QString(), 0, 0x5752C5, QStringLiteral("?")},
        {QStringLiteral("A"), 65, 0x7A4BB0, QStringLiteral("A")},
        {QStringLiteral("Mail"), SorvelAppTile::nameHash(QStringLiteral("Mail")), 0x825514, QStringLiteral("M")},
        {QStringLiteral("Safari"), SorvelAppTile::nameHash(QStringLiteral("Safari")), 0x3F6FB5, QStringLiteral("S")},
        {QStringLiteral("Xcode"), SorvelAppTile::nameHash(QStringLiteral("Xcode")), 0xB4461F, QStringLiteral("X")},
        {QStringLiteral("übersicht"), SorvelAppTile::nameHash(QStringLiteral("übersicht")),
         SorvelAppTile::fallbackColor(QStringLiteral("übersicht")).hex, QStringLiteral("Ü")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(SorvelAppTile::nameHash(c.name), c.hash);
        EXPECT_EQ(SorvelAppTile::fallbackColor(c.name).hex, c.colour);
        EXPECT_EQ(SorvelAppTile::letter(c.name), c.letter);
    }
    // "Mail" = ((77 × 31 + 97) × 31 + 105) × 31 + 108.
    EXPECT_EQ(SorvelAppTile::nameHash(QStringLiteral("Mail")), ((77u * 31 + 97) * 31 + 105) * 31 + 108);
    // U+00DC precomposed hashes as the single scalar 220; decomposed it is two scalars.
    EXPECT_EQ(SorvelAppTile::nameHash(QString(QChar(0x00DC))), 220u);
    // Names are hashed without being normalised first: the two scalars give 85 × 31 + 776 = 3411,
    // while the precomposed letter, which looks the same, gives 220. The same name in the two
    // spellings can therefore get two colours.
    EXPECT_EQ(SorvelAppTile::nameHash(QStringLiteral("U\u0308")), 85u * 31 + 0x308);
    // The letter is a base character together with its combining mark, upper-cased as one; taking
    // the first QChar alone would lose the diaeresis.
    EXPECT_EQ(SorvelAppTile::letter(QStringLiteral("u\u0308ber")), QStringLiteral("U\u0308"));
    // A long name wraps its hash modulo 2^32.
    EXPECT_NO_THROW(SorvelAppTile::nameHash(QString(200, QLatin1Char('z'))));
}

TEST_F(ComponentTest, TilesAreDimmedAndHidden) {
    SorvelAppTile tile(QStringLiteral("Mail"), std::nullopt, 44, true);
    EXPECT_EQ(tile.drawnOpacity(), 0.5);
    EXPECT_EQ(tile.sizeHint(), QSize(44, 44));
    EXPECT_TRUE(Accessibility::isHidden(&tile));
    tile.resize(44, 44);
    const QImage image = test::render(&tile);
    // Sampled at mid height, 3 pixels in from the left edge, away from the corners and the centre.
    // The dimming has to reach the drawn pixels and not just the reported opacity; one step of an
    // 8-bit alpha is about 0.004, so 0.02 leaves room for rounding.
    const QColor sampled = test::pixelAt(image, 3, 22);
    EXPECT_NEAR(sampled.alphaF(), 0.5, 0.02);
}

TEST(SorvelProgressBar, FillWidths) {
    struct Case {
        double fraction, width, height, expected;
    };
    // The fraction is held to 0...1 and the fill is never narrower than the bar is high. So 0.5 of
    // 200 is 100 and 1.5 stops at 200, while 0.01 would be 2 wide and is raised to 8, the same
    // width that 0 and -0.3 get.
    const Case cases[] = {{0.5, 200, 8, 100}, {0, 200, 8, 8},   {-0.3, 200, 8, 8},
                          {1.5, 200, 8, 200}, {1, 320, 6, 320}, {0.01, 200, 8, 8}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(SorvelProgressBar::fillWidth(c.fraction, c.width, c.height), c.expected);
}

TEST_F(ComponentTest, CapacityBarFillWidth) {
    struct Case {
        std::optional<double> fraction;
        double minimumFill;
        std::optional<double> expected;
    };
    // Here the smallest fill is the caller's choice, on a bar 100 wide: 0.001 would be 0.1 wide
    // and is raised to 5, 0.5 is already past its minimum and stays 50, and 1.7 and -0.2 are held
    // to 100 and 0. No fraction gives no width at all, which is not the same as a width of 0.
    const Case cases[] = {
        {std::nullopt, 4, std::nullopt},  // no share: the track alone, even with a minimum
        {0.0, 0, 0.0},
        {0.0, 4, 4.0},
        {0.001, 5, 5.0},  // a sliver stays visible
        {0.5, 5, 50.0},
        {1.7, 0, 100.0},
        {-0.2, 0, 0.0},
    };
    for (const Case& c : cases) EXPECT_EQ(SorvelCapacityBar::fillWidth(c.fraction, 100, c.minimumFill), c.expected);
}

TEST_F(ComponentTest, CapacityBarPaintsTrackAndShareInTheirColours) {
    SorvelCapacityBar bar(SorvelPalette::line, QSize(100, 6));
    bar.resize(100, 6);
    bar.setShare(0.5, SorvelPalette::coralFixed);
    QImage image = bar.grab().toImage();
    // Half of 100 ends the fill at x = 50, so 25 lies well inside the fill and 75 well inside the
    // track, both on the middle row. A grabbed image has device pixels: these positions hold at a
    // device pixel ratio of 1.
    EXPECT_EQ(image.pixelColor(25, 3).rgb(), SorvelPalette::coralFixed.resolve(ColorScheme::light).rgb());
    EXPECT_EQ(image.pixelColor(75, 3).rgb(), SorvelPalette::line.resolve(ColorScheme::light).rgb());
    bar.setShare(std::nullopt, SorvelPalette::coralFixed);
    image = bar.grab().toImage();
    // The share's colour was passed again, but without a share it must not show: the pixel that
    // was coral a moment ago is track now.
    EXPECT_EQ(image.pixelColor(25, 3).rgb(), SorvelPalette::line.resolve(ColorScheme::light).rgb());
}

TEST_F(ComponentTest, StatusChipTones) {
    using Tone = SorvelStatusChip::Tone;
    EXPECT_EQ(SorvelStatusChip::textColor(Tone::ready), SorvelPalette::green);
    EXPECT_EQ(SorvelStatusChip::backgroundColor(Tone::ready), SorvelPalette::greenTint);
    EXPECT_EQ(SorvelStatusChip::textColor(Tone::attention), SorvelPalette::amber);
    EXPECT_EQ(SorvelStatusChip::backgroundColor(Tone::attention), SorvelPalette::amberTint);
    // A problem has a text colour of its own but lies on the same amber tint as attention, so a
    // change to that tint shows in both tones.
    EXPECT_EQ(SorvelStatusChip::textColor(Tone::problem), SorvelPalette::coralInk);
    EXPECT_EQ(SorvelStatusChip::backgroundColor(Tone::problem), SorvelPalette::amberTint);
    EXPECT_EQ(SorvelStatusChip::textColor(Tone::violet), SorvelPalette::violet);
    EXPECT_EQ(SorvelStatusChip::backgroundColor(Tone::violet), SorvelPalette::violetTint);
    EXPECT_EQ(SorvelStatusChip::textColor(Tone::neutral), SorvelPalette::inkMuted);
    EXPECT_EQ(SorvelStatusChip::backgroundColor(Tone::neutral), SorvelPalette::fill);
    // A card in a tone: only ready and attention have a wash and a border of their own.
    const std::vector<std::tuple<Tone, std::optional<DynamicColor>, DynamicColor>> cards{
        {Tone::ready, SorvelPalette::greenWash, SorvelPalette::greenBorder},
        {Tone::attention, SorvelPalette::amberWash, SorvelPalette::amberBorder},
        {Tone::problem, std::nullopt, SorvelPalette::softLine},
        {Tone::violet, std::nullopt, SorvelPalette::softLine},
        {Tone::neutral, std::nullopt, SorvelPalette::softLine},
    };
    for (const auto& [tone, wash, border] : cards) {
        // The tone's number is streamed so that a failure tells which row of the table broke; the
        // loop sets no trace of its own.
        EXPECT_EQ(SorvelStatusChip::washColor(tone), wash) << static_cast<int>(tone);
        EXPECT_EQ(SorvelStatusChip::borderColor(tone), border) << static_cast<int>(tone);
    }

    SorvelStatusChip plain(QStringLiteral("Skipped"), Tone::neutral);
    EXPECT_EQ(plain.symbol(), nullptr);
    SorvelStatusChip withSymbol(QStringLiteral("Ready"), Tone::ready, std::string("checkmark"));
    ASSERT_NE(withSymbol.symbol(), nullptr);
    // The symbol is hidden from assistive tools because the text already says the status; the chip
    // as a whole is then read as "Ready" alone.
    EXPECT_TRUE(Accessibility::isHidden(withSymbol.symbol()));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&withSymbol)->text(QAccessible::Name), QStringLiteral("Ready"));
}

TEST_F(ComponentTest, StatusChipShowsAnotherStatusInPlace) {
    using Tone = SorvelStatusChip::Tone;
    SorvelStatusChip compact({}, Tone::neutral, std::nullopt, SorvelStatusChip::Size::compact);
    SorvelStatusChip regular(QStringLiteral("Ready"), Tone::ready);
    EXPECT_LT(compact.text()->pointSize(), regular.text()->pointSize());

    // One call has to bring along everything that depends on the status: the text, its colour, the
    // background and the accessible name. The checks below read each of them from the same chip,
    // which began neutral and without text.
    compact.setStatus(QStringLiteral("Stopped"), Tone::problem);
    EXPECT_EQ(compact.text()->text(), QStringLiteral("Stopped"));
    EXPECT_EQ(compact.text()->resolvedColor(), SorvelPalette::coralInk.resolve(ColorScheme::light));
    // The qualifier is needed: the chip's own static backgroundColor(Tone) hides the one inherited
    // from Box, and without `Box::` the call with no argument would not compile.
    EXPECT_EQ(compact.Box::backgroundColor(), SorvelPalette::amberTint);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&compact)->text(QAccessible::Name), QStringLiteral("Stopped"));

    SorvelStatusChip withSymbol(QStringLiteral("Ready"), Tone::ready, std::string("checkmark"));
    withSymbol.setStatus(QStringLiteral("Off"), Tone::attention);
    EXPECT_EQ(withSymbol.Box::backgroundColor(), SorvelPalette::amberTint);
}

// Each size keeps its text, padding and corners; a detail follows in the regular weight and joins the name.
TEST_F(ComponentTest, StatusChipSizesAndDetail) {
    using Size = SorvelStatusChip::Size;
    // The weight is optional because a cell chip leaves it unset, and unset is compared as such,
    // not as a regular weight. The cell is also the one size with a rounded rectangle in place of
    // a capsule.
    const struct {
        Size size;
        double points;
        std::optional<FontWeight> weight;
        Edges padding;
        Shape::Kind corners;
    } cases[] = {
        {Size::regular, 12, FontWeight::semibold, Edges::symmetric(12, 6), Shape::Kind::capsule},
        {Size::compact, 10, FontWeight::medium, Edges::symmetric(7, 2), Shape::Kind::capsule},
        {Size::heading, 11, FontWeight::bold, Edges::symmetric(9, 3), Shape::Kind::capsule},
        {Size::cell, 10, std::nullopt, Edges::symmetric(8, 5), Shape::Kind::roundedRectangle},
    };
    for (const auto& each : cases) {
        SorvelStatusChip chip(QStringLiteral("In use"), SorvelStatusChip::Tone::attention, std::nullopt, each.size);
        EXPECT_EQ(chip.text()->style().size, each.points);
        EXPECT_EQ(chip.text()->style().weight, each.weight);
        EXPECT_EQ(chip.paddingEdges(), each.padding);
        EXPECT_EQ(chip.backgroundShape().kind, each.corners);
        // The tone changes here and the size does not. The corners belong to the size, so
        // restyling the chip for its new status must leave them as they were.
        chip.setStatus(QStringLiteral("Ready"), SorvelStatusChip::Tone::ready);
        EXPECT_EQ(chip.backgroundShape().kind, each.corners);
    }

    SorvelStatusChip figure(QStringLiteral("1.2 GB"), SorvelStatusChip::Tone::ready);
    figure.setDetail(QStringLiteral("cleanable"));
    ASSERT_NE(figure.detail(), nullptr);
    // With no weight set, the detail falls back to the text's default, so it stands behind the
    // semibold status at the same 12 points.
    EXPECT_EQ(figure.detail()->style().weight, std::nullopt);
    EXPECT_EQ(figure.detail()->style().size, 12);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&figure)->text(QAccessible::Name),
              QStringLiteral("1.2 GB cleanable"));
    // Only the status text is passed, yet the detail added earlier has to stay and take the new
    // tone's amber too, or the chip would show two tones at once.
    figure.setStatus(QStringLiteral("3 GB"), SorvelStatusChip::Tone::attention);
    EXPECT_EQ(figure.detail()->resolvedColor(), SorvelPalette::amber.resolve(ColorScheme::light));
}

// An action beside a warning: both centred, the text without the warning's extra line spacing.
TEST_F(ComponentTest, NoticeTakesAnActionBesideItsText) {
    SorvelNotice notice(QStringLiteral("The firewall is off."), "", SorvelNotice::Tone::warning);
    // Read before the action is added, so that the 0 further down is shown to be the action's
    // doing and not the notice's default.
    EXPECT_EQ(notice.text()->style().lineSpacing, 2);
    auto* action = SorvelLinkButton::textLink(QStringLiteral("Open Firewall settings"), SorvelPalette::amber, 12);
    notice.setAction(action);
    // The link is made without a parent. setAction puts it under the notice, which as its Qt
    // parent then deletes it; the test must not delete it itself.
    EXPECT_EQ(action->parentWidget(), &notice);
    EXPECT_EQ(notice.text()->style().lineSpacing, 0);
    EXPECT_EQ(notice.text()->style().color, SorvelPalette::amber);
    // The notice is never shown, so no layout pass comes by itself: it gets its height for this
    // width first, then its layout is activated by hand. Without that the geometries compared
    // below would not be set.
    notice.resize(600, notice.heightForWidth(600));
    notice.stackLayout()->activate();
    // Centres of integer rectangles can differ by one when one height is odd and the other even,
    // hence the tolerance of 1.
    EXPECT_NEAR(notice.text()->geometry().center().y(), action->geometry().center().y(), 1);
}

TEST_F(ComponentTest, PageHeaderEyebrow) {
    // An eyebrow needs a section title that says something the page title does not: none given, or
    // one equal to the page title, yields no text. What remains is upper-cased.
    EXPECT_EQ(SorvelPageHeader::eyebrowText(std::nullopt, QStringLiteral("Home")), std::nullopt);
    EXPECT_EQ(SorvelPageHeader::eyebrowText(QStringLiteral("Home"), QStringLiteral("Home")), std::nullopt);
    EXPECT_EQ(SorvelPageHeader::eyebrowText(QStringLiteral("Move to SSD"), QStringLiteral("Moved items")),
              QStringLiteral("MOVE TO SSD"));

    QWidget root;
    auto* header = new SorvelPageHeader(QStringLiteral("Moved items"), QStringLiteral("What was moved"), &root);
    // The root is never shown, so isVisible() would be false in every case. isVisibleTo asks
    // whether the eyebrow would show if the root did, which depends on the header's own choice.
    EXPECT_FALSE(header->eyebrow()->isVisibleTo(&root));
    // Set on the root after the header was built: the header has to follow a later change of its
    // environment, not just read the section title once at construction.
    Environment::setSectionTitle(&root, QStringLiteral("Move to SSD"));
    EXPECT_TRUE(header->eyebrow()->isVisibleTo(&root));
    EXPECT_EQ(header->eyebrow()->text(), QStringLiteral("MOVE TO SSD"));
    EXPECT_TRUE(Accessibility::isHidden(header->eyebrow()));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(header->title())->role(), QAccessible::Heading);
    // The scale is also set late and on the root, and all three texts must pick it up. QFont keeps
    // pixel sizes as integers, so the expected values are whole pixels.
    Environment::setTextScale(&root, 1.3);
    EXPECT_EQ(header->title()->font().pixelSize(), 24);
    EXPECT_EQ(header->subtitle()->font().pixelSize(), 17);
    EXPECT_EQ(header->eyebrow()->font().pixelSize(), 14);
}

TEST_F(ComponentTest, StandardButtonColoursFollowTheScheme) {
    QWidget root;
    // The flag makes the button primary: filled in violet, without a border. The other one is
    // drawn as a card with a line around it.
    auto* primary = new SorvelButton(QStringLiteral("Scan"), true, &root);
    auto* secondary = new SorvelButton(QStringLiteral("Cancel"), false, &root);
    EXPECT_EQ(primary->fillColor(), QColor(0x57, 0x52, 0xC5));
    EXPECT_EQ(primary->labelColor(), QColor(Qt::white));
    EXPECT_EQ(primary->borderColor(), std::nullopt);
    EXPECT_EQ(secondary->fillColor(), SorvelPalette::card.resolve(ColorScheme::light));
    EXPECT_EQ(secondary->borderColor(), SorvelPalette::line.resolve(ColorScheme::light));
    // In dark the fill becomes a lighter violet, so the label turns from white to a near-black
    // violet to stay readable on it. Both colours have to switch together.
    Environment::setColorScheme(&root, ColorScheme::dark);
    EXPECT_EQ(primary->fillColor(), QColor(0xA8, 0x9A, 0xED));
    EXPECT_EQ(primary->labelColor(), QColor(0x20, 0x1A, 0x3B));
    primary->setEnabled(false);
    secondary->setEnabled(false);
    EXPECT_EQ(primary->drawnOpacity(), 0.45);
    EXPECT_EQ(secondary->drawnOpacity(), 0.45);
}

TEST_F(ComponentTest, AStandardButtonCanLeadWithASymbol) {
    QWidget root;
    auto* plain = new SorvelButton(QStringLiteral("Rescan"), false, &root);
    auto* withSymbol = new SorvelButton(QStringLiteral("Rescan"), false, &root);
    withSymbol->setSymbol("arrow.clockwise");
    const double side = SorvelSymbols::side(12);
    // The symbol adds its own side and a gap of 6 to the width. The hint is in whole pixels while
    // the side is a double, so the sum may be off by up to 1.
    EXPECT_NEAR(withSymbol->sizeHint().width() - plain->sizeHint().width(), side + 6, 1.0);
    EXPECT_GE(withSymbol->sizeHint().height(), plain->sizeHint().height());

    // The symbol is drawn inside the capsule: with an empty title it is all that shows there.
    auto inkInside = [](const QString& title, std::optional<std::string> symbol) {
        // Counts the pixels inside the button that clearly differ from its fill. The button is
        // sized to its own hint, so an empty title leaves little more than the capsule and the
        // symbol.
        SorvelButton button(title, false);
        button.setSymbol(std::move(symbol));
        button.resize(button.sizeHint());
        const QImage image = button.grab().toImage();
        const QColor fill = button.fillColor();
        int count = 0;
        // Four rows at the top and bottom and half the height at either end are skipped. That
        // keeps the border and the round ends, which differ from the fill too, out of the count.
        for (int y = 4; y < image.height() - 4; ++y)
            for (int x = image.height() / 2; x < image.width() - image.height() / 2; ++x) {
                const QColor pixel = image.pixelColor(x, y);
                // The comparison binds looser than the sums and tighter than the assignment, so
                // each pixel adds 1 or 0: 1 when its three channel differences come to more than
                // 60 together.
                count += std::abs(pixel.red() - fill.red()) + std::abs(pixel.green() - fill.green()) +
                             std::abs(pixel.blue() - fill.blue()) >
                         60;
            }
        return count;
    };
    // The control: with neither title nor symbol nothing is counted, so the pixels counted in the
    // next check can only come from the arrow.
    EXPECT_EQ(inkInside(QString(), std::nullopt), 0);
    EXPECT_GT(inkInside(QString(), std::string("arrow.clockwise")), 10);

    // A name the table does not know leaves the plain button.
    withSymbol->setSymbol("no.such.symbol");
    // This button had a valid symbol before. The unknown name must also give back the room that
    // the arrow took, or the hint would stay wider than the plain button's.
    EXPECT_EQ(withSymbol->sizeHint(), plain->sizeHint());
}

TEST_F(ComponentTest, ProgressBarTakesANewTint) {
    // Built full, so the middle pixel sampled below lies in the fill and not in the track, and no
    // change of fraction is under way when the picture is taken.
    SorvelProgressBar bar(1.0, 8, SorvelPalette::violet);
    bar.resize(200, 8);
    bar.setTint(SorvelPalette::green);
    EXPECT_EQ(bar.tint(), SorvelPalette::green);
    const QImage image = bar.grab().toImage();
    EXPECT_EQ(image.pixelColor(100, 4).rgb(), SorvelPalette::green.resolve(ColorScheme::light).rgb());
}

TEST_F(ComponentTest, ProgressBarKeepsUpWithReportsFasterThanItsAnimation) {
    // A copy of many small files reports every few milliseconds: the bar must follow, not ease again from a
    // standstill at each report and stay far behind the "of" text beside it.
    SorvelProgressBar bar(0.0, 8, SorvelPalette::violet);
    bar.resize(200, 8);
    QElapsedTimer clock;
    clock.start();
    constexpr double span = 600;  // ms over which the reports go from 0 to 1
    while (clock.elapsed() < span) {
        // The share follows the clock, not a count of rounds, so a slow machine sends fewer
        // reports but still reaches 1 after 600 ms.
        bar.setFraction(static_cast<double>(clock.elapsed()) / span);
        // Runs the event loop for a moment between reports; without it no animation would advance
        // and the displayed share could not be judged.
        QTest::qWait(3);
    }
    bar.setFraction(1.0);
    // At most one animation (0.22 s) behind: what was reported 0.22 s ago or later is shown.
    EXPECT_GT(bar.displayedFraction(), 0.45);
    // Longer than one animation of 220 ms, so any easing still under way has finished and the bar
    // must stand exactly at its last figure.
    QTest::qWait(400);
    EXPECT_DOUBLE_EQ(bar.displayedFraction(), 1.0);
}

// The moving bar beside a "174.2 MB of 290 MB" text: a figure that comes while the bar still eases towards the
// last one is drawn at once, so bar and text say the same share; a lone change still eases.
TEST_F(ComponentTest, ProgressBarDrawsAFigureThatComesWhileItEasesAtOnce) {
    SorvelProgressBar bar(0.2, 8, SorvelPalette::violet);
    bar.resize(200, 8);
    // Counts the running animations among the bar's QObject descendants. An animation created
    // without the bar above it in the object tree would be missed, and the count of 1 below would
    // fail.
    const auto easing = [&bar] {
        const auto animations = bar.findChildren<QAbstractAnimation*>();
        return std::count_if(animations.begin(), animations.end(),
                             [](auto* each) { return each->state() == QAbstractAnimation::Running; });
    };
    bar.setFraction(0.4);
    // No events are processed between the call and this check, so an easing bar still stands at
    // its old share. A bar that jumped would already show 0.4.
    EXPECT_DOUBLE_EQ(bar.displayedFraction(), 0.2) << "a lone change eases";
    EXPECT_EQ(easing(), 1);
    bar.setFraction(0.6);
    // The second figure arrives while the first still eases: the bar goes straight to 0.6, and the
    // running animation must stop, or its next step would pull the bar back towards 0.4.
    EXPECT_DOUBLE_EQ(bar.displayedFraction(), 0.6);
    EXPECT_EQ(easing(), 0);
    const QImage image = bar.grab().toImage();
    const QRgb violet = SorvelPalette::violet.resolve(ColorScheme::light).rgb();
    // 60 % of 200 ends the fill at x = 120. The samples lie 5 pixels to either side of it, clear
    // of a blended edge.
    EXPECT_EQ(image.pixelColor(115, 4).rgb(), violet) << "filled up to 60 % of 200";
    EXPECT_NE(image.pixelColor(125, 4).rgb(), violet);
}

TEST_F(ComponentTest, PillButtonLooks) {
    QWidget root;
    root.resize(300, 100);
    auto* primary = new SorvelPillButton(QStringLiteral("Start"), true, false, &root);
    auto* secondary = new SorvelPillButton(QStringLiteral("Review"), false, false, &root);
    // Moved below the first button so that the two do not overlap once the window is shown.
    secondary->move(0, 50);
    root.show();
    EXPECT_EQ(primary->fillColor(), SorvelPalette::violetFill.resolve(ColorScheme::light));
    EXPECT_EQ(primary->labelColor(), SorvelPalette::raised.resolve(ColorScheme::light));
    EXPECT_TRUE(primary->hasShadow());
    EXPECT_EQ(secondary->fillColor(), SorvelPalette::card.resolve(ColorScheme::light));
    EXPECT_EQ(secondary->borderColor(), SorvelPalette::lavender.resolve(ColorScheme::light));
    // Hovering softens a secondary button's fill, and changes nothing on a primary one.
    QEvent enter(QEvent::HoverEnter);
    // The hover events are sent by hand, so the result does not depend on where the pointer
    // happens to be. No leave event follows, so both buttons still count as hovered when they are
    // disabled below.
    QCoreApplication::sendEvent(secondary, &enter);
    QCoreApplication::sendEvent(primary, &enter);
    EXPECT_EQ(secondary->fillColor(), SorvelPalette::fill.resolve(ColorScheme::light));
    EXPECT_EQ(primary->fillColor(), SorvelPalette::violetFill.resolve(ColorScheme::light));
    // Disabled: muted violet with white text and no shadow; the secondary keeps its card and line,
    // its text at 45 %, even while hovered.
    primary->setEnabled(false);
    secondary->setEnabled(false);
    EXPECT_EQ(primary->fillColor(), SorvelPalette::violetMuted.resolve(ColorScheme::light));
    EXPECT_EQ(primary->labelColor(), QColor(Qt::white));
    EXPECT_FALSE(primary->hasShadow());
    // The shadow's effect has to be gone altogether, not just left unreported by hasShadow().
    EXPECT_EQ(primary->graphicsEffect(), nullptr);
    EXPECT_EQ(secondary->fillColor(), SorvelPalette::card.resolve(ColorScheme::light));
    // Here the fading is in the label's alpha, not in an opacity of the whole button, so the card
    // and its line keep their full strength.
    EXPECT_NEAR(secondary->labelColor().alphaF(), 0.45, 0.01);
    // Qt does not pass mouse presses on to a disabled widget, so the pill must not shrink as a
    // pressed one would; a scale of 1 is its resting size.
    QTest::mousePress(primary, Qt::LeftButton, {}, primary->rect().center());
    EXPECT_EQ(primary->drawnScale(), 1.0);
    // The third argument picks the smaller pill, whose least height is 30.
    EXPECT_EQ(SorvelPillButton(QStringLiteral("x"), true, true).minimumSizeHint().height(), 30);
}

// WCAG contrast of a colour laid over an opaque one.
double contrast(QColor over, const QColor& under) {
    const double a = over.alphaF();
    // Lays one channel of the upper colour over the lower one by its alpha and then turns the mix
    // into linear light. The mixing must come first, since it is the encoded values that are
    // blended on screen.
    const auto channel = [a](double top, double bottom) {
        const double c = top * a + bottom * (1 - a);
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    const auto luminance = [](double r, double g, double b) { return 0.2126 * r + 0.7152 * g + 0.0722 * b; };
    const double top = luminance(channel(over.redF(), under.redF()), channel(over.greenF(), under.greenF()),
                                 channel(over.blueF(), under.blueF()));
    // Mixing a channel with itself gives the same value whatever the alpha is, so the same helper
    // yields the plain luminance of the lower colour.
    const double bottom = luminance(channel(under.redF(), under.redF()), channel(under.greenF(), under.greenF()),
                                    channel(under.blueF(), under.blueF()));
    // The lighter of the two goes on top, so the ratio is at least 1 and the order of the
    // arguments does not turn it upside down. Equal colours give 1, and black on white gives 1.05
    // / 0.05 = 21.
    return (std::max(top, bottom) + 0.05) / (std::min(top, bottom) + 0.05);
}

// What tells states and surfaces apart must hold in dark as in light: a disabled primary pill reads fainter than
// an enabled one, and the soft fill of chips, tracks and badges stands off the card they lie on.
TEST_F(ComponentTest, DisabledAndSoftFillsStandApartInBothSchemes) {
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        SCOPED_TRACE(scheme == ColorScheme::dark ? "dark" : "light");
        QWidget root;
        Environment::setColorScheme(&root, scheme);
        auto* enabled = new SorvelPillButton(QStringLiteral("Move"), true, false, &root);
        auto* disabled = new SorvelPillButton(QStringLiteral("Move"), true, false, &root);
        disabled->setEnabled(false);
        // Compared as a share and not with a fixed limit, because the enabled contrast differs
        // between the schemes: if it were 5, the disabled label would have to stay below 3.
        EXPECT_LT(contrast(disabled->labelColor(), disabled->fillColor()),
                  contrast(enabled->labelColor(), enabled->fillColor()) * 0.6);
        // A ratio of 1 would mean that the fill cannot be told from the card. The soft fill is
        // meant to be faint, so the limit lies just above that.
        EXPECT_GT(contrast(SorvelPalette::fill.resolve(scheme), SorvelPalette::card.resolve(scheme)), 1.07);
    }
}

TEST_F(ComponentTest, APillButtonMakesRoomForItsSymbolOnEitherSide) {
    SorvelPillButton plain(QStringLiteral("Scan one kind"), false);
    SorvelPillButton leading(QStringLiteral("Scan one kind"), false);
    SorvelPillButton trailing(QStringLiteral("Scan one kind"), false);
    leading.setSymbol({.name = "chevron.down", .pointSize = 10});
    trailing.setSymbol({.name = "chevron.down", .pointSize = 10, .trails = true, .weight = FontWeight::bold});
    const int room = trailing.sizeHint().width() - plain.sizeHint().width();
    // The room is the symbol's side at 10 points plus a gap of 6; rounding the hint to whole
    // pixels accounts for the tolerance.
    EXPECT_NEAR(room, SorvelSymbols::side(10) + 6, 1.0);
    EXPECT_EQ(leading.sizeHint(), trailing.sizeHint());
    // All three get the same size, so one window of columns means the same place in each. The
    // plain pill becomes wider than it needs, which leaves its ends bare.
    for (auto* button : {&plain, &leading, &trailing}) button->resize(trailing.sizeHint());
    // The chevron inks the right end of a trailing pill and the left end of a leading one, where the plain label
    // leaves the fill bare.
    const auto inkIn = [](SorvelPillButton& button, int from, int to) {
        // Counts the pixels in these columns that are darker than the fill by more than 40 of 255,
        // over the middle half of the height, so the outline at top and bottom stays out. It finds
        // dark ink on a light fill only, which suits a secondary pill in the light scheme.
        const QImage image = button.grab().toImage();
        const QColor fill = button.fillColor();
        int count = 0;
        for (int x = from; x < to; ++x)
            for (int y = image.height() / 4; y < image.height() * 3 / 4; ++y)
                if (fill.lightness() - image.pixelColor(x, y).lightness() > 40) ++count;
        return count;
    };
    const int width = trailing.width();
    const int half = static_cast<int>(SorvelSymbols::side(10) / 2);
    // Each window is half a symbol wide and begins 19 pixels in from its end of the pill, where
    // the outer half of the chevron is drawn. The plain pill is checked in the same window first,
    // so a hit in the other one is the chevron and not the label. A change of the pill's side
    // padding moves these windows.
    EXPECT_EQ(inkIn(plain, width - 19 - half, width - 19), 0);
    EXPECT_GT(inkIn(trailing, width - 19 - half, width - 19), 0);
    EXPECT_EQ(inkIn(plain, 19, 19 + half), 0);
    EXPECT_GT(inkIn(leading, 19, 19 + half), 0);
}

TEST_F(ComponentTest, LinksFadeWhilePressed) {
    SorvelLinkButton link(QStringLiteral("Learn more"));
    EXPECT_EQ(link.labelFont().pixelSize(), 11);
    EXPECT_EQ(link.labelColor(), SorvelPalette::violet.resolve(ColorScheme::light));
    // Without a layout the link keeps Qt's default size; it is given its own size first, so the
    // press in its middle lands on a link as it would appear.
    link.resize(link.sizeHint());
    QTest::mousePress(&link, Qt::LeftButton, {}, link.rect().center());
    EXPECT_EQ(link.drawnOpacity(), 0.6);
    QTest::mouseRelease(&link, Qt::LeftButton, {}, link.rect().center());
    // The fade lasts only as long as the press: the release must bring full opacity back, with no
    // trace left behind.
    EXPECT_EQ(link.drawnOpacity(), 1.0);
    // textLink hands back a plain pointer to a link without a parent, so the test owns it and has
    // to delete it.
    std::unique_ptr<SorvelLinkButton> textLink(
        SorvelLinkButton::textLink(QStringLiteral("Open"), SorvelPalette::coralInk, 13));
    EXPECT_EQ(textLink->labelFont().weight(), QFont::DemiBold);
    // The height follows the link's own font, with 8 pixels added and the sum rounded up, so a
    // larger font raises the hint with it.
    EXPECT_EQ(textLink->sizeHint().height(), qCeil(QFontMetricsF(textLink->labelFont()).height() + 8));
}

TEST_F(ComponentTest, LinkSymbolLeadsTheTitleAndScalesWithIt) {
    SorvelLinkButton link(QStringLiteral("Back"));
    const QSize plain = link.sizeHint();
    link.setSymbol("chevron.left");
    EXPECT_DOUBLE_EQ(link.symbolSide(), SorvelSymbols::side(11));
    // Strictly more than the symbol's side, because there is also a gap between it and the title.
    EXPECT_GT(link.sizeHint().width(), plain.width() + link.symbolSide());
    link.setSymbol("no.such.symbol");
    EXPECT_EQ(link.sizeHint(), plain) << "an unknown symbol takes no room";
    // Put back after the unknown name, as the scaled side and the drawing below need a symbol that
    // exists.
    link.setSymbol("chevron.left");
    Environment::setTextScale(&link, 1.5);
    // The side comes from the title's 11 points and the text scale, so symbol and title grow
    // together.
    EXPECT_DOUBLE_EQ(link.symbolSide(), SorvelSymbols::side(11, 1.5));

    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        Environment::setColorScheme(&link, scheme);
        link.resize(link.sizeHint());
        // Starts out transparent, so a pixel the link leaves alone has no alpha and cannot be
        // mistaken for its ink.
        QImage image(link.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        link.render(&image);
        // The symbol's column is drawn in the label's colour.
        const QColor ink = link.labelColor();
        // Looks only at the leftmost columns, as many as the symbol is wide, so the title further
        // right cannot satisfy the search. One nearly opaque pixel close to the label's red and
        // blue is enough; the margin of 40 allows for smoothed edges. Running this in both schemes
        // shows that the symbol is recoloured with the label.
        bool found = false;
        for (int y = 0; y < image.height() && !found; ++y)
            for (int x = 0; x < qFloor(link.symbolSide()) && !found; ++x) {
                const QColor pixel = image.pixelColor(x, y);
                found = pixel.alpha() > 200 && std::abs(pixel.red() - ink.red()) < 40 &&
                        std::abs(pixel.blue() - ink.blue()) < 40;
            }
        EXPECT_TRUE(found) << "scheme " << static_cast<int>(scheme);
    }
}

TEST_F(ComponentTest, CheckBoxAndItsToggle) {
    SorvelCheckBox off(false);
    // No fill is reported as no colour, not as a transparent one: an empty box consists of its
    // outline alone.
    EXPECT_EQ(off.fillColor(), std::nullopt);
    EXPECT_EQ(off.outlineColor(), SorvelPalette::lavenderLine.resolve(ColorScheme::light));
    SorvelCheckBox on(true);
    EXPECT_EQ(on.fillColor(), SorvelPalette::violetFill.resolve(ColorScheme::light));
    EXPECT_EQ(on.sizeHint(), QSize(20, 20));
    // The box by itself is only a picture of the state. The toggle around it carries the role, the
    // name and the checked state that are read further down.
    EXPECT_TRUE(Accessibility::isHidden(&on));

    SorvelCheckBoxToggle toggle(QStringLiteral("Empty the Trash"));
    toggle.resize(toggle.sizeHint());
    toggle.show();
    // The label gets its place from a layout pass, which needs the shown window and its events;
    // the click below aims at the label's geometry.
    test::processEvents();
    // A click on the label toggles too.
    QTest::mouseClick(&toggle, Qt::LeftButton, {}, toggle.label()->geometry().center());
    EXPECT_TRUE(toggle.isChecked());
    // The toggle's checked state and the drawn box are two objects: both are checked, as a click
    // that changed only one would show the wrong state.
    EXPECT_TRUE(toggle.checkBox()->isOn());
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&toggle);
    EXPECT_EQ(accessible->role(), QAccessible::CheckBox);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Empty the Trash"));
    EXPECT_TRUE(accessible->state().checked);
    toggle.setEnabled(false);
    EXPECT_EQ(toggle.drawnOpacity(), 0.5);
    // A box that cannot be changed is a flat tile in both schemes, never the live outline or fill.
    for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        Environment::setColorScheme(&toggle, scheme);
        for (bool on : {false, true}) {
            // Set directly on the box, since the disabled toggle takes no clicks. That way both
            // states are seen in both schemes while the toggle stays disabled.
            toggle.checkBox()->setOn(on);
            const DynamicColor liveOutline = on ? SorvelPalette::violetFill : SorvelPalette::lavenderLine;
            // The disabled box has a fill in both states, muted violet when on and the track
            // colour when off, whereas a live box that is off has none.
            EXPECT_EQ(toggle.checkBox()->fillColor(),
                      (on ? SorvelPalette::violetMuted : SorvelPalette::track).resolve(scheme));
            EXPECT_NE(toggle.checkBox()->outlineColor(), liveOutline.resolve(scheme));
            EXPECT_EQ(toggle.checkBox()->graphicsEffect(), nullptr) << "the tile keeps its own colours";
        }
    }
    toggle.checkBox()->setOn(true);
    // Its label is drawn in the scheme's ink, not in a button's text colour.
    Environment::setColorScheme(&toggle, ColorScheme::dark);
    // Two things have to agree: the role says which palette entry the label paints with, and that
    // entry must hold the ink. With either one alone the label could still come out in another
    // colour.
    EXPECT_EQ(toggle.label()->foregroundRole(), QPalette::WindowText);
    EXPECT_EQ(toggle.label()->palette().color(QPalette::WindowText), SorvelPalette::ink.resolve(ColorScheme::dark));
}

TEST_F(ComponentTest, StepDotStates) {
    SorvelStepDot todo(SorvelStepState::todo);
    EXPECT_EQ(todo.centreText(), QString());
    SorvelStepDot numbered(SorvelStepState::todo, 3);
    EXPECT_EQ(numbered.centreText(), QStringLiteral("3"));
    SorvelStepDot now(SorvelStepState::now);
    EXPECT_FALSE(now.showsSpinner());
    EXPECT_EQ(now.centreText(), QString());
    // The spinner takes the place of the number: the dot was given a 2, yet its centre text is
    // empty while it spins.
    SorvelStepDot spinning(SorvelStepState::now, 2, true);
    EXPECT_TRUE(spinning.showsSpinner());
    EXPECT_EQ(spinning.centreText(), QString());
    EXPECT_EQ(spinning.sizeHint(), QSize(22, 22));
    spinning.resize(22, 22);
    // The spinner is 16 wide and centred in the dot of 22: (22 - 16) / 2 = 3 on each side.
    EXPECT_EQ(spinning.spinner()->geometry(), QRect(3, 3, 16, 16));
    // Leaving the `now` state has to take the spinner away, even though the dot was built with
    // spinning asked for.
    spinning.setState(SorvelStepState::done);
    EXPECT_FALSE(spinning.showsSpinner());
    EXPECT_TRUE(Accessibility::isHidden(&spinning));

    // Colours sampled from the drawn dots.
    for (auto [state, colour] : {std::pair{SorvelStepState::done, SorvelPalette::greenFill},
                                 std::pair{SorvelStepState::wait, SorvelPalette::amberTint},
                                 std::pair{SorvelStepState::now, SorvelPalette::violetTint}}) {
        // The sample at (5, 11) lies 6 pixels left of the centre on the middle row. That is inside
        // the disc of radius 11, and off the centre where a mark may be drawn.
        SorvelStepDot dot(state);
        dot.resize(22, 22);
        EXPECT_TRUE(test::near(test::pixelAt(test::render(&dot), 5, 11), colour.resolve(ColorScheme::light)));
    }
}

TEST_F(ComponentTest, TheSuccessBadgeDrawsItsDiscWhenShown) {
    // The two ends of the animation, as pure functions of the progress. The halo's first value
    // goes from 0.7 to 1.9 while its second falls from 0.55 to 0; the disc goes from 0.4 and 0 to
    // 1 and 1, so at the end only the disc is left.
    EXPECT_EQ(SorvelSuccessBadge::halo(0), (SorvelSuccessBadge::Layer{0.7, 0.55}));
    EXPECT_EQ(SorvelSuccessBadge::halo(1), (SorvelSuccessBadge::Layer{1.9, 0.0}));
    EXPECT_EQ(SorvelSuccessBadge::disc(0), (SorvelSuccessBadge::Layer{0.4, 0.0}));
    EXPECT_EQ(SorvelSuccessBadge::disc(1), (SorvelSuccessBadge::Layer{1.0, 1.0}));
    QWidget host;
    auto* badge = new SorvelSuccessBadge(SorvelPalette::greenFill, 44, &host);
    // The host leaves 20 pixels around the badge on each side: 20 + 44 + 20 = 84.
    badge->setGeometry(20, 20, 44, 44);
    host.resize(84, 84);
    // The progress is set by hand, so the picture shows the finished badge and does not depend on
    // a running animation.
    badge->setProgress(1.0);
    const QImage image = test::render(&host);
    // This point is 6 pixels inside the badge's left edge at half its height (20 + 22 = 42), so it
    // meets the disc beside whatever is drawn in the middle.
    EXPECT_TRUE(test::near(test::pixelAt(image, 26, 42), SorvelPalette::greenFill.resolve(ColorScheme::light)));
}

TEST_F(ComponentTest, SheetWidths) {
    auto* panelContent = new QWidget;
    // The content must take all the width it is offered; only then does its width below tell how
    // much room the panel leaves inside its padding.
    fillWidth(panelContent);
    panelContent->setMinimumHeight(10);
    auto* panel = new SorvelSheetPanel({panelContent});
    auto* title =
        new SorvelSheetTitle(QStringLiteral("A title long enough to wrap over more than one line of this sheet"));
    QWidget host;
    auto* sheet = new SorvelSheet(480, {title, panel});
    auto* layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(sheet);
    host.show();
    // The widths come from a layout pass over the nested sheet, panel and content, so the window
    // is shown and its events are processed before anything is measured.
    test::processEvents();
    EXPECT_EQ(sheet->width(), 480);
    // The widths narrow from the outside in: the sheet takes 56 of its 480 for itself, which
    // leaves 424, and the panel takes 32 of those, which leaves 392.
    EXPECT_EQ(panel->width(), 424);
    EXPECT_EQ(panelContent->width(), 392);
    EXPECT_EQ(title->detail(), nullptr);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(title->title())->role(), QAccessible::Heading);
    // More than one and a half line heights means at least two lines: the title wrapped inside the
    // sheet instead of being cut or widening it.
    EXPECT_GT(title->title()->height(), QFontMetrics(title->title()->font()).height() * 1.5);
    SorvelSheetTitle detailed(QStringLiteral("Title"), QStringLiteral("Detail"));
    ASSERT_NE(detailed.detail(), nullptr);
    EXPECT_EQ(detailed.detail()->style().lineSpacing, 2);
}

TEST_F(ComponentTest, AWrappingTextStopsAtItsLineLimit) {
    // Each of the 40 letters becomes "word ", which makes 200 characters. The replacement does not
    // scan the text it has just put in, so the "w" of each new word is left alone.
    const QString words = QString(40, QLatin1Char('w')).replace(QLatin1Char('w'), QStringLiteral("word "));
    Text capped(words, TextStyle{.wraps = true, .lineLimit = 2});
    Text free(words, TextStyle{.wraps = true});
    const int line = QFontMetrics(capped.font()).lineSpacing();
    EXPECT_EQ(capped.heightForWidth(200), 2 * line);
    // The uncapped text shows that the sample is long enough: it needs more than three lines at
    // this width, so the two lines of the capped one are due to the limit.
    EXPECT_GT(free.heightForWidth(200), 3 * line);
    // A text within its limit takes its own height.
    Text shortText(QStringLiteral("word"), TextStyle{.wraps = true, .lineLimit = 2});
    // The limit is a maximum, not a reserved height: one word must not take the room of two lines.
    EXPECT_LT(shortText.heightForWidth(200), 2 * line);
}

TEST_F(ComponentTest, NoticeWrapsWithItsIconAtTheTop) {
    SorvelNotice notice(QString(40, QLatin1Char('w')).replace(QLatin1Char('w'), QStringLiteral("word ")),
                        "lock.shield");
    // The width is chosen first and the height follows from it, as a layout would do. At 260 the
    // forty words need several lines.
    notice.resize(260, notice.heightForWidth(260));
    notice.stackLayout()->activate();
    EXPECT_GT(notice.text()->height(), QFontMetrics(notice.text()->font()).height() * 2);
    // The text is more than two lines high by the check above, so an icon centred on it would sit
    // lower. It stays at 14, beside the first line.
    EXPECT_EQ(notice.icon()->y(), 14);
    EXPECT_EQ(notice.text()->style().color, SorvelPalette::inkMuted);
}

// The warning tone is amber and names itself by its text; without an icon it is the text alone.
TEST_F(ComponentTest, WarningNoticeIsAmberAndNamedByItsText) {
    SorvelNotice notice(QStringLiteral("The drive is almost full."), "exclamationmark.triangle",
                        SorvelNotice::Tone::warning);
    EXPECT_EQ(notice.text()->style().color, SorvelPalette::amber);
    // The name is set without any call from the test: the notice takes it from its own text.
    EXPECT_EQ(notice.accessibleName(), QStringLiteral("The drive is almost full."));

    SorvelNotice bare(QStringLiteral("The firewall is off."), "", SorvelNotice::Tone::warning);
    EXPECT_EQ(bare.icon(), nullptr);
    // Looks for the widget itself too, so a symbol view that was built but not returned by icon()
    // would still be noticed.
    EXPECT_TRUE(bare.findChildren<SymbolView*>().isEmpty());
}

TEST(SorvelSymbols, EveryNamedSymbolHasAnIcon) {
    for (const SymbolEntry& entry : SorvelSymbols::table()) {
        SCOPED_TRACE(std::string(entry.name));
        const QImage image = SorvelSymbols::render(entry.name, 24, Qt::red, 2.0);
        // An assertion and not an expectation, as the loops below would find nothing in a null
        // image; it ends the whole test at the first symbol that has no picture.
        ASSERT_FALSE(image.isNull());
        // One nearly opaque pixel proves that something was drawn. The search stops there, which
        // keeps the walk over the whole table short.
        bool drawn = false;
        for (int y = 0; y < image.height() && !drawn; ++y) {
            for (int x = 0; x < image.width() && !drawn; ++x) drawn = image.pixelColor(x, y).alpha() > 200;
        }
        EXPECT_TRUE(drawn);
    }
    // A name outside the table is not an error: it has no path and renders as a null image, which
    // is why buttons given such a name can simply leave the symbol out.
    EXPECT_FALSE(SorvelSymbols::resourcePath("no.such.symbol"));
    EXPECT_TRUE(SorvelSymbols::render("no.such.symbol", 24, Qt::red).isNull());
}

TEST(SorvelSymbols, HeavierWeightsDrawThickerLines) {
    // Counts the pixels that are more than half opaque, so a smoothed edge counts only where the
    // line covers most of it.
    const auto ink = [](const QImage& image) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) count += image.pixelColor(x, y).alpha() > 128 ? 1 : 0;
        return count;
    };
    const int regular = ink(SorvelSymbols::render("trash", 48, Qt::black, 1.0, FontWeight::regular));
    const int heavy = ink(SorvelSymbols::render("trash", 48, Qt::black, 1.0, FontWeight::heavy));
    // Both are drawn at the same size, so more ink means thicker lines. At least a quarter more is
    // asked for: with 400 pixels at the regular weight, the heavy one needs more than 500.
    EXPECT_GT(heavy, regular + regular / 4);
}

TEST_F(ComponentTest, BrandLogoPlatesAndFallbacks) {
    using Style = SorvelBrandLogoStyle;
    using Contrast = SorvelBrandContrast;
    // The plate belongs to the wordmark. With light contrast it gets one even in the light scheme;
    // with automatic contrast the scheme decides and only dark brings it. A mark has none, not
    // even with light contrast in dark.
    EXPECT_TRUE(SorvelBrandLogo::isPlated(Style::wordmark, Contrast::light, ColorScheme::light));
    EXPECT_FALSE(SorvelBrandLogo::isPlated(Style::wordmark, Contrast::automatic, ColorScheme::light));
    EXPECT_TRUE(SorvelBrandLogo::isPlated(Style::wordmark, Contrast::automatic, ColorScheme::dark));
    EXPECT_FALSE(SorvelBrandLogo::isPlated(Style::mark, Contrast::light, ColorScheme::dark));
    EXPECT_EQ(SorvelBrandLogo::plateOpacity(ColorScheme::dark), 0.92);
    EXPECT_EQ(SorvelBrandLogo::plateOpacity(ColorScheme::light), 0.96);

    QWidget root;
    // The flag before the parent decides whether the logo is announced: this one is read as
    // "Sorvel", while the mark, built with false, is hidden from assistive tools.
    auto* wordmark = new SorvelBrandLogo(Style::wordmark, Contrast::light, true, &root);
    wordmark->setGeometry(0, 0, 150, 48);
    auto* mark = new SorvelBrandLogo(Style::mark, Contrast::automatic, false, &root);
    mark->setGeometry(0, 60, 30, 30);
    EXPECT_TRUE(wordmark->picture().has_value());
    EXPECT_TRUE(mark->picture().has_value());
    EXPECT_EQ(QAccessible::queryAccessibleInterface(wordmark)->text(QAccessible::Name), QStringLiteral("Sorvel"));
    EXPECT_TRUE(Accessibility::isHidden(mark));
    EXPECT_FALSE(Accessibility::isHidden(wordmark));
    // The plate shows white behind the wordmark's margin.
    QImage image = test::render(&root);
    // The point lies in the middle of the logo's width, 2 pixels below its top edge. The alpha of
    // 245 is the light plate's opacity: 0.96 × 255 = 244.8.
    EXPECT_TRUE(test::near(test::pixelAt(image, 75, 2), QColor(255, 255, 255, 245), 4));

    // Without the images: the name in dark ink on the plate, the violet paw print for the mark.
    QTemporaryDir empty;
    BundleImage::setResourceRoot(empty.path());
    // The same widget showed its picture before the root changed, so it must look the picture up
    // anew and not hold on to the earlier result.
    EXPECT_FALSE(wordmark->picture().has_value());
    // On the plate the name keeps this fixed dark ink. Without a plate, as in the check below, it
    // takes the ink of the scheme instead.
    EXPECT_EQ(wordmark->fallbackTextColor(), QColor(0x30, 0x2E, 0x45));
    SorvelBrandLogo unplated(Style::wordmark, Contrast::automatic, true);
    Environment::setColorScheme(&unplated, ColorScheme::light);
    EXPECT_EQ(unplated.fallbackTextColor(), SorvelPalette::ink.resolve(ColorScheme::light));
    image = test::render(&root);
    bool violet = false;
    // The mark lies at (0, 60) and is 30 by 30; the search covers that square less 2 pixels on
    // each side and stops at the first violet pixel, so the exact outline of the paw does not
    // matter.
    for (int y = 62; y < 88 && !violet; ++y) {
        for (int x = 2; x < 28 && !violet; ++x)
            violet = test::near(test::pixelAt(image, x, y), SorvelPalette::violet.resolve(ColorScheme::light), 2);
    }
    EXPECT_TRUE(violet);
}

}  // namespace
}  // namespace sorvel

namespace sorvel {
namespace {

// A column's sort arrow never lands on its title, also on a right-aligned one: the title's pixels are the
// same with and without the arrow.
TEST(SorvelControlStyle, SortArrowLeavesTheColumnTitleClear) {
    // No rows are needed, as only the header is drawn. Its titles come from the three columns.
    QStandardItemModel model(0, 3);
    model.setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Size"), QStringLiteral("Items")});
    for (int column = 1; column < 3; ++column)
        model.setHeaderData(column, Qt::Horizontal, QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter),
                            Qt::TextAlignmentRole);
    // Declared before the header so that it outlives it: setStyle does not take ownership, and
    // locals are destroyed in reverse order. The same holds for the model above.
    SorvelControlStyle style;
    QHeaderView header(Qt::Horizontal);
    header.setStyle(&style);
    header.setModel(&model);
    header.setSortIndicatorShown(true);
    header.setMinimumSectionSize(48);
    header.resize(300, 24);
    // The widths add up to the header's 300, so every section is fully in view. Columns 1 and 2
    // are narrow, which leaves a right-aligned title little room beside an arrow.
    for (const auto& [column, width] : {std::pair{0, 150}, {1, 86}, {2, 64}}) header.resizeSection(column, width);
    header.show();
    const auto shot = [&](int sorted) {
        header.setSortIndicator(sorted, Qt::DescendingOrder);
        test::processEvents();
        return header.grab().toImage();
    };
    // Sorting by column 0 puts the arrow there, so this picture shows columns 1 and 2 without one.
    // It is the reference for both rounds of the loop.
    const QImage plain = shot(0);
    // Taken just inside the top left corner of column 1, away from its right-aligned title.
    const QColor background = plain.pixelColor(header.sectionPosition(1) + 2, 2);
    for (const int column : {1, 2}) {
        const QImage sorted = shot(column);
        int title = 0;
        int arrow = 0;
        for (int x = header.sectionPosition(column); x < header.sectionPosition(column) + header.sectionSize(column);
             ++x)
            for (int y = 0; y < header.height() - 1; ++y) {
                // A pixel that differs from the background in the reference belongs to the title
                // and has to be the same in the sorted picture. One that was background before and
                // is not any more belongs to the arrow.
                if (plain.pixelColor(x, y) != background) {
                    ++title;
                    EXPECT_EQ(sorted.pixelColor(x, y), plain.pixelColor(x, y)) << "column " << column << " at " << x;
                } else if (sorted.pixelColor(x, y) != background) {
                    ++arrow;
                }
            }
        // Both counts must be above zero, or the comparison would prove nothing: with no title or
        // no arrow drawn, no two pixels could ever collide.
        EXPECT_GT(title, 0);
        EXPECT_GT(arrow, 0) << "no sort arrow in column " << column;
    }
}

}  // namespace
}  // namespace sorvel
