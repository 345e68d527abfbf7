// The orders of the Explore outline, and the direction each starts in.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace sorvel {

enum class OutlineSortKey { size, name, items, kind };

// A key with its direction, as a column header shows it.
struct OutlineSort {
    OutlineSortKey key = OutlineSortKey::size;
    bool ascending = false;
    bool operator==(const OutlineSort&) const = default;
};

namespace OutlineSortKeys {

inline constexpr std::array<OutlineSortKey, 4> allCases{OutlineSortKey::size, OutlineSortKey::name,
                                                        OutlineSortKey::items, OutlineSortKey::kind};

// "size", "name", "items", "kind".
std::string_view rawValue(OutlineSortKey key);
std::optional<OutlineSortKey> fromRawValue(std::string_view value);
// Names and kinds start ascending, sizes and counts descending.
bool defaultAscending(OutlineSortKey key);
// The item of the screen's "Sort" picker.
std::string_view pickerTitle(OutlineSortKey key);

}  // namespace OutlineSortKeys

}  // namespace sorvel
