// The order a file browser lists names in: letter case ignored, numbers compared by value, user's collation.
#pragma once

#include <string_view>

namespace sorvel {

// <0, 0, >0. Names equal but for case or spelling still get a fixed order (then by their bytes), so 0 means
// the same bytes. Bytes that are not UTF-8 collate as their replacement characters. Thread-safe.
int localizedStandardCompare(std::string_view a, std::string_view b);

}  // namespace sorvel
