// The kinds of Mac-wide junk under the system library that only the administrator helper removes.
#pragma once

#include <optional>
#include <string_view>

namespace sorvel::SystemJunk {

enum class Kind { cache, log, leftover };

// "cache", "log", "leftover".
std::string_view rawValue(Kind kind);
std::optional<Kind> kindFromRawValue(std::string_view text);

}  // namespace sorvel::SystemJunk
