/*
 * Checks how values set on one widget reach the widgets below it, and how text and stacks turn
 * such values into fonts, colours and positions. Most cases build a small tree of stacks, set a
 * value on the root or a middle box, and read it back through Environment::of() or from a Text's
 * font and palette. The std::unique_ptr on a root owns the whole tree through Qt's parent links,
 * so the raw pointers to inner widgets last as long as their root. System-wide values come from
 * the shared SystemAppearance instance, which some cases override.
 */
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/Toolkit/Box.h"
#include "SorvelApp/Toolkit/Environment.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/Toolkit/SystemAppearance.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Toolkit/tests/FixedAppearanceTest.h"
#include "SorvelApp/tests/AppTestSupport.h"

#include <gtest/gtest.h>

#include <QtCore/QPointer>

#include <memory>

namespace sorvel {
namespace {

using EnvironmentTest = test::FixedAppearanceTest;

TEST_F(EnvironmentTest, ValuesReachEverythingBelowAndTheNearestSettingWins) {
    auto* inner = new Text(QStringLiteral("Inner"));
    Box* middle = VStack(Qt::AlignLeft, 0, {inner});
    std::unique_ptr<Box> root(VStack(Qt::AlignLeft, 0, {middle}));

    // With nothing set on an ancestor, a widget reads the default values. This has to run before
    // the setters below.
    EXPECT_EQ(Environment::of(inner), EnvironmentValues{});
    Environment::setTextScale(root.get(), 1.3);
    Environment::setColorScheme(root.get(), ColorScheme::dark);
    Environment::setSectionTitle(root.get(), QStringLiteral("Home"));
    EXPECT_EQ(Environment::of(inner).sorvelTextScale, 1.3);
    EXPECT_EQ(Environment::of(inner).colorScheme, ColorScheme::dark);
    EXPECT_EQ(Environment::of(inner).sorvelSectionTitle, QStringLiteral("Home"));

    Environment::setTextScale(middle, 1.15);
    // Setting std::nullopt counts as a setting of its own: it hides the root's "Home" from the
    // widgets below instead of letting it through.
    Environment::setSectionTitle(middle, std::nullopt);
    EXPECT_EQ(Environment::of(inner).sorvelTextScale, 1.15);
    EXPECT_EQ(Environment::of(inner).sorvelSectionTitle, std::nullopt);
    // A setting travels downwards, so the root keeps 1.3 while its descendant reads 1.15.
    EXPECT_EQ(Environment::of(root.get()).sorvelTextScale, 1.3);
}

TEST_F(EnvironmentTest, AChangeRendersWhatReadsItAgain) {
    auto* text = new Text(QStringLiteral("Body"), {.size = 13, .color = SorvelPalette::ink});
    std::unique_ptr<Box> root(VStack(Qt::AlignLeft, 0, {text}));
    EXPECT_EQ(text->font().pixelSize(), 13);
    EXPECT_EQ(text->palette().color(QPalette::WindowText), QColor(0x30, 0x2E, 0x45));
    // No events are processed between these setters and the checks, so the text has to update
    // within the calls. The size is rounded to a whole pixel: 13 * 1.15 = 14.95 becomes 15.
    Environment::setTextScale(root.get(), 1.15);
    Environment::setColorScheme(root.get(), ColorScheme::dark);
    EXPECT_EQ(text->font().pixelSize(), 15);
    EXPECT_EQ(text->palette().color(QPalette::WindowText), QColor(0xF1, 0xEE, 0xFB));
}

TEST_F(EnvironmentTest, AWidgetMovedUnderAnotherRootTakesItsValues) {
    auto* text = new Text(QStringLiteral("Moved"), {.size = 12});
    std::unique_ptr<Box> first(VStack(Qt::AlignLeft, 0, {text}));
    std::unique_ptr<Box> second(VStack(Qt::AlignLeft, 0, {}));
    Environment::setTextScale(second.get(), 1.3);
    EXPECT_EQ(text->font().pixelSize(), 12);
    // Adding the text to another stack reparents it, and with that its scale changes from 1 to
    // 1.3: 12 * 1.3 = 15.6 becomes 16. From here on the second root owns it.
    second->add(text);
    EXPECT_EQ(text->font().pixelSize(), 16);
}

TEST_F(EnvironmentTest, ReducedMotionIsTheSystemsSettingOrTheApplications) {
    auto* leaf = new QWidget;
    std::unique_ptr<Box> root(VStack(Qt::AlignLeft, 0, {leaf}));
    EXPECT_FALSE(Environment::of(leaf).sorvelReduceMotion);
    Environment::setReduceMotion(root.get(), true);
    EXPECT_TRUE(Environment::of(leaf).sorvelReduceMotion);
    // The two fields differ on purpose of source: the accessibility field reports the system's
    // setting alone, so the application's own switch leaves it false.
    EXPECT_FALSE(Environment::of(leaf).accessibilityReduceMotion);
    // Cleared first, so that the true expected next can come from the system override alone.
    Environment::setReduceMotion(root.get(), false);
    SystemAppearance::instance().setReduceMotionOverride(true);
    EXPECT_TRUE(Environment::of(leaf).sorvelReduceMotion);
    // Setting it off below a root cannot switch the system's setting off.
    Environment::setReduceMotion(leaf, false);
    EXPECT_TRUE(Environment::of(leaf).sorvelReduceMotion);
}

TEST_F(EnvironmentTest, TheColourSchemeDefaultsToTheSystems) {
    QWidget widget;
    EXPECT_EQ(Environment::of(&widget).colorScheme, ColorScheme::light);
    SystemAppearance::instance().setColorSchemeOverride(ColorScheme::dark);
    EXPECT_EQ(Environment::of(&widget).colorScheme, ColorScheme::dark);
}

// Answers a change by deleting a widget that comes later in the same broadcast.
class Pruner : public View {
public:
    // A QPointer turns null once its widget is deleted, so a second notification deletes a null
    // pointer, which does nothing.
    QPointer<QWidget> victim;

protected:
    void environmentChanged() override { delete victim.data(); }
};

TEST_F(EnvironmentTest, AWidgetMayDeleteOthersWhileTheChangeIsHandedDown) {
    auto* pruner = new Pruner;
    auto* victim = new Text(QStringLiteral("Gone"));
    // The pruner stands before the stack that holds the victim, so the victim is deleted before
    // the change has reached it.
    std::unique_ptr<Box> root(VStack(Qt::AlignLeft, 0, {pruner, VStack(Qt::AlignLeft, 0, {victim})}));
    // Assigned after the tree is built, so a notification during building would find no victim to
    // delete.
    pruner->victim = victim;
    Environment::setColorScheme(root.get(), ColorScheme::dark);
    EXPECT_TRUE(pruner->victim.isNull());
}

TEST(SystemAppearance, PortalValues) {
    EXPECT_EQ(SystemAppearance::colorSchemeFromPortal(1), ColorScheme::dark);
    // Of the values tried here, 1 alone selects dark; the unexpected 7 falls back to light like 0
    // and 2.
    EXPECT_EQ(SystemAppearance::colorSchemeFromPortal(0), ColorScheme::light);
    EXPECT_EQ(SystemAppearance::colorSchemeFromPortal(2), ColorScheme::light);
    EXPECT_EQ(SystemAppearance::colorSchemeFromPortal(7), ColorScheme::light);
    EXPECT_TRUE(SystemAppearance::reduceMotionFromPortal(1));
    EXPECT_FALSE(SystemAppearance::reduceMotionFromPortal(0));
    EXPECT_FALSE(SystemAppearance::reduceMotionFromPortal(3));
}

TEST_F(EnvironmentTest, StacksAlignTheirChildrenAndPad) {
    auto* narrow = new QWidget;
    narrow->setFixedSize(40, 10);
    auto* wide = new QWidget;
    wide->setMinimumHeight(10);
    fillWidth(wide);
    std::unique_ptr<Box> stack(VStack(Qt::AlignLeft, 8, {narrow, wide}));
    stack->padding(Edges::symmetric(10, 5));
    stack->resize(200, 100);
    // The stack is never shown, so its layout has to be run by hand before the geometry is read.
    stack->stackLayout()->activate();
    EXPECT_EQ(narrow->geometry(), QRect(10, 5, 40, 10));
    EXPECT_EQ(wide->x(), 10);
    // The filling child gets what the side padding leaves: 200 - 10 - 10 = 180.
    EXPECT_EQ(wide->width(), 180);
    // Top padding, the narrow child's height and the spacing add up to 23.
    EXPECT_EQ(wide->y(), 5 + 10 + 8);
}

TEST(Text, ALongLineIsCutWhereItsStyleSays) {
    const QString path = QStringLiteral("/Users/me/Library/Caches/com.example.Editor/Shaders/compiled/large-file.bin");
    struct Case {
        Qt::TextElideMode mode;
        bool keepsStart;
        bool keepsEnd;
    };
    for (const Case& c : {Case{Qt::ElideRight, true, false}, Case{Qt::ElideMiddle, true, true}}) {
        SCOPED_TRACE(c.mode);
        Text text(path, {.size = 11, .truncates = true, .truncationMode = c.mode});
        text.resize(160, 20);
        const QString shown = text.displayedText();
        EXPECT_LT(shown.size(), path.size());
        EXPECT_TRUE(shown.contains(QStringLiteral("…")));
        EXPECT_EQ(shown.startsWith(QStringLiteral("/Users")), c.keepsStart);
        EXPECT_EQ(shown.endsWith(QStringLiteral(".bin")), c.keepsEnd);
        // Widening the same widget brings the full path back, so the cut depends on the current
        // width and does not alter the stored text.
        text.resize(2000, 20);
        EXPECT_EQ(text.displayedText(), path);  // it fits: nothing is cut
    }
}

// A line allowed to shrink keeps its whole text while 80 % of its size fits, and is cut only below that.
TEST(Text, AShrinkingLineShrinksBeforeItIsCut) {
    const QString title = QStringLiteral("Swift, CocoaPods & Carthage");
    Text text(title, {.size = 11, .truncates = true, .minimumScaleFactor = 0.8});
    // The widths below are fractions of this measured one, so the checks do not depend on which
    // font the machine supplies.
    const int natural = text.fontMetrics().horizontalAdvance(title);
    text.resize(natural, 20);
    EXPECT_EQ(text.displayedFont().pixelSize(), 11);
    // Nine tenths of the width lies above the 80 % limit, so a smaller font is enough and no
    // letters are lost.
    text.resize(natural * 9 / 10, 20);
    EXPECT_EQ(text.displayedText(), title);
    EXPECT_LT(text.displayedFont().pixelSize(), 11);
    EXPECT_GE(text.displayedFont().pixelSize(), 9);
    text.resize(natural / 2, 20);
    // The smallest size is 11 * 0.8 = 8.8, rounded to 9. Half the width is too little even for
    // that, so the text is cut as well.
    EXPECT_EQ(text.displayedFont().pixelSize(), 9);
    EXPECT_TRUE(text.displayedText().endsWith(QStringLiteral("…")));

    // Told to, it wraps at its own size rather than lose words.
    Text wrapping(title, {.size = 11, .truncates = true, .minimumScaleFactor = 0.8, .wrapsBelowMinimumScale = true});
    EXPECT_EQ(wrapping.heightForWidth(natural), wrapping.fontMetrics().height());
    wrapping.resize(natural / 2, 40);
    EXPECT_EQ(wrapping.displayedText(), title);
    EXPECT_EQ(wrapping.displayedFont().pixelSize(), 11);
    // At half its natural width the title needs two lines or more, where the full width above
    // needed one.
    EXPECT_GE(wrapping.heightForWidth(natural / 2), 2 * wrapping.fontMetrics().height());
}

}  // namespace
}  // namespace sorvel
