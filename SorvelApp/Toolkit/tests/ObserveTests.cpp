#include "SorvelApp/Toolkit/Observe.h"
#include "SorvelApp/tests/AppTestSupport.h"

#include <QtCore/QObject>
#include <QtCore/QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace sorvel {
namespace {

// Many values published at once are drawn once, after the publishing has returned to the event loop; a refresh the
// owner ran by itself drops the one scheduled; an owner that is gone refreshes nothing.
TEST(ObserveCoalesced, RefreshesOnceAfterTheValuesChangedAndOnlyWhileTheOwnerLives) {
    Published<int> count{0};
    Published<std::string> text;
    auto owner = std::make_unique<QObject>();
    int refreshes = 0;
    const Observe::Coalescer coalescer = Observe::coalesced(owner.get(), count, text, [&] { ++refreshes; });

    // A posted call queued before the values change still runs before the redraw.
    bool postedRanFirst = false;
    QTimer::singleShot(0, owner.get(), [&] { postedRanFirst = refreshes == 0; });
    count = 1;
    text = "a";
    count = 2;
    coalescer.request();
    EXPECT_EQ(refreshes, 0);
    EXPECT_TRUE(coalescer.isPending());
    test::processEvents();
    EXPECT_EQ(refreshes, 1);
    EXPECT_FALSE(coalescer.isPending());
    EXPECT_TRUE(postedRanFirst);

    count = 3;
    coalescer.drop();
    EXPECT_FALSE(coalescer.isPending());
    test::processEvents();
    EXPECT_EQ(refreshes, 1);

    text = "b";
    owner.reset();
    text = "c";
    test::processEvents();
    EXPECT_EQ(refreshes, 1);
}

}  // namespace
}  // namespace sorvel
