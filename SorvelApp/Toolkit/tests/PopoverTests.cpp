#include <gtest/gtest.h>

#include "SorvelApp/Toolkit/Environment.h"
#include "SorvelApp/Toolkit/Popover.h"
#include "SorvelApp/tests/AppTestSupport.h"

#include <QtCore/QPointer>
#include <QtGui/QImage>
#include <QtTest/QTest>
#include <QtWidgets/QDialog>

namespace sorvel {
namespace {

// A dialog opened from the popover (a colour picker) leaves it open; a click outside or Escape closes it.
TEST(Popover, StaysOpenForItsOwnDialogsAndClosesOnAClickOutside) {
    QWidget owner;
    owner.resize(400, 300);
    owner.show();
    QPointer<Popover> popover = new Popover(&owner);
    popover->resize(100, 100);
    popover->show();

    auto* dialog = new QDialog(popover);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    EXPECT_TRUE(popover->holds(dialog));
    QTest::mouseClick(dialog, Qt::LeftButton);
    test::processEvents();
    ASSERT_TRUE(popover);
    EXPECT_TRUE(popover->isVisible());
    dialog->close();
    test::processEvents();
    ASSERT_TRUE(popover);
    EXPECT_TRUE(popover->isVisible());

    QTest::mouseClick(&owner, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_TRUE(test::waitUntil([&] { return popover.isNull(); }));

    popover = new Popover(&owner);
    popover->show();
    QTest::keyClick(popover, Qt::Key_Escape);
    EXPECT_TRUE(test::waitUntil([&] { return popover.isNull(); }));

    // Escape closes it also while the keyboard stays with the owner's window.
    popover = new Popover(&owner);
    popover->show();
    QTest::keyClick(&owner, Qt::Key_Escape);
    EXPECT_TRUE(test::waitUntil([&] { return popover.isNull(); }));
}

// The popover is the card surface in either appearance, and without a compositor its mask cuts the rounded
// corners (no grey square around it).
TEST(Popover, PaintsTheRoundedCardSurface) {
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        QWidget owner;
        Environment::setColorScheme(&owner, scheme);
        owner.show();
        auto* popover = new Popover(&owner);
        popover->resize(200, 120);
        popover->show();
        test::processEvents();
        ASSERT_FALSE(popover->isTranslucent());  // offscreen: no compositor
        EXPECT_FALSE(popover->mask().contains(QPoint(0, 0)));
        EXPECT_FALSE(popover->mask().contains(QPoint(199, 119)));
        EXPECT_TRUE(popover->mask().contains(QPoint(100, 60)));
        const QImage shot = popover->grab().toImage();
        EXPECT_EQ(shot.pixelColor(100, 60), popoverSurface.resolve(scheme));
        EXPECT_EQ(shot.pixelColor(100, 0), popoverBorder.resolve(scheme));
        popover->close();
    }
}

}  // namespace
}  // namespace sorvel
