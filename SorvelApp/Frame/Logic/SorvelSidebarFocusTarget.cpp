#include "SorvelApp/Frame/Logic/SorvelSidebarFocusTarget.h"

#include <algorithm>

namespace sorvel {

std::vector<SorvelSidebarFocusTarget> SorvelSidebarFocusTarget::focusOrder(std::span<const std::string_view> sections,
                                                                           std::span<const std::string_view> tools,
                                                                           bool toolsExpanded) {
    std::vector<SorvelSidebarFocusTarget> order;
    for (std::string_view section : sections) order.push_back(sectionTarget(section));
    order.push_back(SorvelSidebarFocusTarget::tools());
    if (toolsExpanded) {
        for (std::string_view section : tools) order.push_back(sectionTarget(section));
    }
    return order;
}

std::optional<SorvelSidebarFocusTarget> SidebarFocus::move(const std::vector<SorvelSidebarFocusTarget>& order,
                                                           const SorvelSidebarFocusTarget& current,
                                                           SidebarMoveDirection direction) {
    if (direction != SidebarMoveDirection::up && direction != SidebarMoveDirection::down) return std::nullopt;
    const auto found = std::find(order.begin(), order.end(), current);
    if (found == order.end()) return std::nullopt;
    const auto index = static_cast<std::size_t>(found - order.begin());
    const std::size_t next =
        direction == SidebarMoveDirection::down ? std::min(index + 1, order.size() - 1) : (index == 0 ? 0 : index - 1);
    return order[next];
}

}  // namespace sorvel
