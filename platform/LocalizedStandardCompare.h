// The order a file browser lists names in: letter case ignored, numbers compared by value, user's collation.
#pragma once

#include <compare>
#include <string>
#include <string_view>

namespace sorvel {

// <0, 0, >0. Names equal but for case or spelling still get a fixed order (then by their bytes), so 0 means
// the same bytes. Bytes that are not UTF-8 collate as their replacement characters. Thread-safe.
int localizedStandardCompare(std::string_view a, std::string_view b);

// A name's place in that order, made once to sort many names: keys order (<) as localizedStandardCompare orders
// their names. Thread-safe.
struct LocalizedStandardKey {
    std::string caseless;
    std::string cased;
    std::string name;

    auto operator<=>(const LocalizedStandardKey&) const = default;
};
LocalizedStandardKey localizedStandardKey(std::string_view name);

}  // namespace sorvel
