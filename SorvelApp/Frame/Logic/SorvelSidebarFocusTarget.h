// What can hold keyboard focus in the sidebar (a section's row or the tools heading), the order the
// arrow keys walk, and one step of that walk.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sorvel {

struct SorvelSidebarFocusTarget {
    enum class Kind { section, tools };

    Kind kind = Kind::tools;
    // The section's value for a section target.
    std::string section;

    static SorvelSidebarFocusTarget sectionTarget(std::string_view value) {
        return {Kind::section, std::string(value)};
    }
    static SorvelSidebarFocusTarget tools() { return {Kind::tools, {}}; }

    // One section target per main section, then the tools heading, then the tool sections while open.
    static std::vector<SorvelSidebarFocusTarget>
    focusOrder(std::span<const std::string_view> sections, std::span<const std::string_view> tools, bool toolsExpanded);

    bool operator==(const SorvelSidebarFocusTarget&) const = default;
};

enum class SidebarMoveDirection { up, down, left, right };

namespace SidebarFocus {
// The target an arrow key moves to from `current`: up and down step through the order without
// wrapping; other directions, or a target not in the order, give none (nothing moves).
std::optional<SorvelSidebarFocusTarget> move(const std::vector<SorvelSidebarFocusTarget>& order,
                                             const SorvelSidebarFocusTarget& current, SidebarMoveDirection direction);
}  // namespace SidebarFocus

}  // namespace sorvel
