// The result notice's details popover: it opens once, closes by itself, and goes with the notice when the bar
// replaces the notice while the popover is open (the notice's handlers never run on a notice being destroyed).
#include "SorvelApp/Cleanup/CleanupResultNotice.h"
#include "SorvelApp/tests/AppTestSupport.h"

#include <QtCore/QPointer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <memory>

namespace sorvel {
namespace {

CleanupOutcome oneDeleted() {
    CleanupOutcome outcome;
    outcome.entries.push_back(
        {FileURL("/home/ann/Pictures/Trip/photo 1.jpg"), CleanupStatus::deleted, "Deleted", 52'000});
    return outcome;
}

TEST(CleanupResultNotice, DetailsPopoverGoesWhenClosedAndWithTheNotice) {
    QWidget window;
    window.resize(700, 200);
    auto notice = std::make_unique<CleanupResultNotice>(
        oneDeleted(), [] {}, &window);
    window.show();
    test::processEvents();

    QTest::mouseClick(notice->detailsButton(), Qt::LeftButton);
    QPointer<QWidget> popover = notice->detailsPopover();
    ASSERT_TRUE(popover);
    notice->showDetails();
    EXPECT_EQ(notice->detailsPopover(), popover.data()) << "one popover at a time";
    popover->close();
    EXPECT_TRUE(test::waitUntil([&] { return popover.isNull(); }));
    EXPECT_EQ(notice->detailsPopover(), nullptr);

    notice->showDetails();
    popover = notice->detailsPopover();
    ASSERT_TRUE(popover);
    notice.reset();
    EXPECT_TRUE(popover.isNull());
}

}  // namespace
}  // namespace sorvel
