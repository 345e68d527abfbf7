// The order of the platform's localized case-insensitive comparison, and sorting by it through collation keys.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvel::LocalizedCaseInsensitiveOrder {

// <0, 0, >0 by the user's collation with letter case ignored (accents and other marks count, digits one by one).
// Bytes that are not UTF-8 collate as their replacement characters, as names are shown. Thread-safe.
int compare(std::string_view a, std::string_view b);

// The text's collation key: keys compare bytewise exactly as compare() compares their texts.
std::string sortKey(std::string_view text);

// Puts `items` in ascending (or descending) order of the texts `textOf` gives, stably: items whose texts compare
// equal keep their order, as a stable sort by compare() would leave them. Each text's key is computed once, and a
// long list is keyed and sorted on several threads (`textOf` must allow that).
void sort(std::vector<std::int32_t>& items, const std::function<std::string_view(std::int32_t)>& textOf,
          bool ascending);

}  // namespace sorvel::LocalizedCaseInsensitiveOrder
