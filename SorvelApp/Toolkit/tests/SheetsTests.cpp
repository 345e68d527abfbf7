#include "SorvelApp/Toolkit/Sheets.h"
#include "SorvelApp/Toolkit/Environment.h"
#include "SorvelApp/tests/AppTestSupport.h"

#include <QtGui/QScreen>
#include <QtWidgets/QAbstractScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace sorvel {
namespace {

QWidget* content(int width = 300, int height = 200) {
    auto* widget = new QWidget;
    widget->setFixedSize(width, height);
    return widget;
}

TEST(Sheets, MaximumHeightFollowsTheScreen) {
    EXPECT_EQ(Sheets::maximumHeight(1000.0), 920.0);
    EXPECT_EQ(Sheets::maximumHeight(350.0), 300.0);
    EXPECT_EQ(Sheets::maximumHeight(std::nullopt), 820.0);
}

TEST(Sheets, OneSheetPerWindow) {
    QWidget window;
    window.resize(800, 600);
    window.show();
    int firstCode = -1;
    SheetWindow* first = Sheets::present(&window, content(), [&](int code) { firstCode = code; });
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->windowModality(), Qt::WindowModal);
    EXPECT_EQ(Sheets::attachedSheet(&window), first);
    EXPECT_FALSE(Sheets::canPresent(&window));
    // A sheet cannot carry a sheet of its own either.
    EXPECT_TRUE(Sheets::isSheet(first));
    EXPECT_FALSE(Sheets::canPresent(first));

    bool secondEnded = false;
    EXPECT_EQ(Sheets::present(&window, content(), [&](int) { secondEnded = true; }), nullptr);

    // Ending frees the window before the caller hears of it, so the caller may present again.
    SheetWindow* third = nullptr;
    QObject::connect(first, &QDialog::finished, &window, [] {});
    Sheets::end(first, 1);
    EXPECT_EQ(firstCode, 1);
    EXPECT_EQ(Sheets::attachedSheet(&window), nullptr);
    third = Sheets::present(&window, content(), [](int) {});
    EXPECT_NE(third, nullptr);
    Sheets::end(third, 0);
    EXPECT_FALSE(secondEnded);
}

TEST(Sheets, CentredOnItsWindowAndNoTallerThanAllowed) {
    QWidget window;
    window.setGeometry(100, 100, 800, 600);
    window.show();
    SheetWindow* sheet = Sheets::present(
        &window, content(300, 900), [](int) {}, 500.0);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->height(), 500);
    EXPECT_EQ(sheet->width(), 300);
    EXPECT_EQ(sheet->geometry().center().x(), window.geometry().center().x());
    Sheets::end(sheet, 0);
}

// In the smallest window a tall sheet is never taller than the window: it stays inside it, clear of its title bar,
// scrolls its content instead, and follows the window when it shrinks or grows again.
TEST(Sheets, NeverTallerThanItsWindow) {
    QWidget window;
    window.setGeometry(0, 0, 1040, 628);
    window.show();
    // A screen limit well above the window's, so that the window's is the one that holds.
    SheetWindow* sheet = Sheets::present(
        &window, content(560, 900), [](int) {}, 2000.0);
    ASSERT_NE(sheet, nullptr);
    const auto inside = [&] {
        EXPECT_LE(sheet->height(), window.height() - 2 * Sheets::windowMargin);
        // Where the window is wholly on the screen (the offscreen screen is smaller than the smallest window), the
        // centred sheet lies inside it.
        if (!window.screen()->availableGeometry().contains(window.geometry())) return;
        EXPECT_GE(sheet->geometry().top(), window.geometry().top());
        EXPECT_LE(sheet->geometry().bottom(), window.geometry().bottom());
    };
    inside();
    EXPECT_EQ(sheet->height(), 628 - 2 * Sheets::windowMargin);
    const auto* scroll = sheet->findChild<QAbstractScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0) << "the content scrolls inside the sheet";

    window.resize(640, 500);
    test::processEvents();
    ASSERT_TRUE(window.screen()->availableGeometry().contains(window.geometry()));
    inside();
    window.resize(1040, 1100);
    test::processEvents();
    inside();
    EXPECT_EQ(sheet->height(), 900) << "room again: the whole content";
    Sheets::end(sheet, 0);
}

// Without a compositor (offscreen, or Xvfb without one) a sheet is opaque: it paints the surface colour
// and its mask cuts the rounded corners, so nothing black shows around it. It also grows with its content.
TEST(Sheets, OpaqueRoundedSurfaceWithoutACompositorAndGrowingWithItsContent) {
    QWidget window;
    window.setGeometry(100, 100, 800, 600);
    window.show();
    auto* inner = content(300, 200);
    SheetWindow* sheet = Sheets::present(
        &window, inner, [](int) {}, 500.0, 20);
    ASSERT_NE(sheet, nullptr);
    EXPECT_FALSE(sheet->isTranslucent());
    EXPECT_FALSE(sheet->testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_FALSE(sheet->mask().contains(QPoint(0, 0)));
    EXPECT_FALSE(sheet->mask().contains(QPoint(sheet->width() - 1, sheet->height() - 1)));
    EXPECT_TRUE(sheet->mask().contains(QPoint(sheet->width() / 2, sheet->height() / 2)));
    EXPECT_TRUE(sheet->mask().contains(QPoint(sheet->width() / 2, 0)));

    // The content asks for more room: the sheet follows, up to its limit.
    inner->setFixedSize(300, 350);
    EXPECT_TRUE(test::waitUntil([&] { return sheet->height() == 350; }));
    inner->setFixedSize(300, 900);
    EXPECT_TRUE(test::waitUntil([&] { return sheet->height() == 500; }));
    Sheets::end(sheet, 0);
}

// Content that wants more height than it allows itself gets a panel of its own limit, with nothing bare under it.
TEST(Sheets, ContentThatCapsItsHeightIsNotGivenMore) {
    QWidget window;
    window.setGeometry(100, 100, 800, 600);
    window.show();
    auto* inner = new QWidget;
    auto* layout = new QVBoxLayout(inner);
    auto* tall = new QWidget;
    tall->setMinimumSize(300, 450);
    layout->addWidget(tall);
    inner->setMaximumHeight(320);
    SheetWindow* sheet = Sheets::present(
        &window, inner, [](int) {}, 500.0);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->height(), 320);
    Sheets::end(sheet, 0);
}

// The window under a sheet is veiled, and the panel casts a shadow on it that is deepest at its lower edge, fades
// out within its spread and follows the panel when it grows; in both schemes.
TEST(Sheets, VeilAndShadowOnTheWindowUnderTheSheet) {
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        QWidget window;
        Environment::setColorScheme(&window, scheme);
        window.setGeometry(100, 100, 800, 600);
        window.show();
        auto* inner = content(300, 200);
        SheetWindow* sheet = Sheets::present(
            &window, inner, [](int) {}, 500.0);
        ASSERT_NE(sheet, nullptr);
        QWidget* scrim = window.findChild<QWidget*>(QStringLiteral("sheet-scrim"));
        ASSERT_NE(scrim, nullptr);
        const auto lowerEdge = [&] { return scrim->mapFromGlobal(sheet->geometry().bottomLeft()).y(); };
        const auto darkness = [&](const QImage& image, QPoint at) { return 255 - qGray(image.pixel(at)); };
        test::processEvents();
        QImage veiled = window.grab().toImage();
        const int x = scrim->width() / 2;
        const int underEdge = darkness(veiled, {x, lowerEdge() + 4});
        const int beyondSpread = darkness(veiled, {x, lowerEdge() + sheetShadowDrop + sheetShadowBlur + 4});
        EXPECT_GT(underEdge, beyondSpread + 20);
        EXPECT_EQ(beyondSpread, darkness(veiled, {4, 4}));
        EXPECT_GT(darkness(veiled, {4, 4}), 0) << "the veil";

        inner->setFixedSize(300, 320);
        EXPECT_TRUE(test::waitUntil([&] { return sheet->height() == 320; }));
        test::processEvents();
        veiled = window.grab().toImage();
        EXPECT_GT(darkness(veiled, {x, lowerEdge() + 4}), beyondSpread + 20);
        Sheets::end(sheet, 0);
        EXPECT_TRUE(
            test::waitUntil([&] { return window.findChild<QWidget*>(QStringLiteral("sheet-scrim")) == nullptr; }));
    }
}

TEST(Sheets, TheParentIsTheActiveWindowElseAVisibleOrdinaryWindow) {
    QWidget hiddenWindow;
    QDialog dialog;
    dialog.show();
    QWidget window;
    window.show();
    test::processEvents();
    QWidget* candidate = Sheets::parentWindowCandidate();
    if (QApplication::activeWindow() != nullptr) {
        EXPECT_EQ(candidate, QApplication::activeWindow());
    } else {
        EXPECT_EQ(candidate, &window);
    }
    // Dialogs and sheets are never chosen when nothing is active.
    if (QApplication::activeWindow() == nullptr) {
        EXPECT_NE(candidate, &dialog);
    }
}

}  // namespace
}  // namespace sorvel
