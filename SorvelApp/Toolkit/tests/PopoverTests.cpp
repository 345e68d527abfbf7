#include <gtest/gtest.h>

#include "SorvelApp/Toolkit/Popover.h"
#include "SorvelApp/tests/AppTestSupport.h"

#include <QtCore/QPointer>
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
}

}  // namespace
}  // namespace sorvel
