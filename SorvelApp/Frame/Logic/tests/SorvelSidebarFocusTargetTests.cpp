// What holds keyboard focus in the sidebar, in which order, and where an arrow key moves it.
#include "SorvelApp/Frame/Logic/SorvelSidebarFocusTarget.h"

#include <gtest/gtest.h>

#include <string_view>

namespace sorvel {
namespace {

// The heading keeps its place after the five sections whether it is open or closed. Closed, that
// makes 5 + 1 = 6 targets with the heading last; open, the three tools follow it at indexes 6 to
// 8, making 9.
TEST(SorvelSidebarFocusTarget, FocusOrderHasTheToolsAfterTheHeadingOnlyWhileOpen) {
    const std::string_view sections[] = {"overview", "applications", "explore", "duplicates", "developer"};
    const std::string_view tools[] = {"ssd", "activity", "history"};
    const auto closed = SorvelSidebarFocusTarget::focusOrder(sections, tools, false);
    ASSERT_EQ(closed.size(), 6u);
    EXPECT_EQ(closed.back(), SorvelSidebarFocusTarget::tools());
    const auto open = SorvelSidebarFocusTarget::focusOrder(sections, tools, true);
    ASSERT_EQ(open.size(), 9u);
    EXPECT_EQ(open[5], SorvelSidebarFocusTarget::tools());
    EXPECT_EQ(open[6], SorvelSidebarFocusTarget::sectionTarget("ssd"));
    EXPECT_EQ(open[8], SorvelSidebarFocusTarget::sectionTarget("history"));
}

// At either end a move gives back the same target, not an empty result. An empty result means that
// the key moves nothing here: the direction is not up or down, or the current target is not in the
// order.
TEST(SorvelSidebarFocusTarget, MovesClampAtBothEndsAndIgnoreOtherDirections) {
    const std::string_view sections[] = {"overview", "applications", "explore", "duplicates", "developer"};
    const std::string_view tools[] = {"ssd", "activity", "history"};
    const auto order = SorvelSidebarFocusTarget::focusOrder(sections, tools, false);
    using D = SidebarMoveDirection;
    const auto home = SorvelSidebarFocusTarget::sectionTarget("overview");
    const auto heading = SorvelSidebarFocusTarget::tools();
    EXPECT_EQ(SidebarFocus::move(order, home, D::up), home);
    EXPECT_EQ(SidebarFocus::move(order, home, D::down), SorvelSidebarFocusTarget::sectionTarget("applications"));
    EXPECT_EQ(SidebarFocus::move(order, SorvelSidebarFocusTarget::sectionTarget("developer"), D::down), heading);
    EXPECT_EQ(SidebarFocus::move(order, heading, D::down), heading);
    EXPECT_EQ(SidebarFocus::move(order, heading, D::left), std::nullopt);
    // The order was built closed, so "ssd" is not in it and has no neighbour to move to, although
    // up is a valid direction.
    EXPECT_EQ(SidebarFocus::move(order, SorvelSidebarFocusTarget::sectionTarget("ssd"), D::up), std::nullopt);
}

}  // namespace
}  // namespace sorvel
