// Small Home sentences: a counted noun and the note on a result from another scan depth.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sorvel {

// The count with the locale's grouping and the singular noun only for exactly 1.
std::string groupedCount(std::int64_t count, std::string_view singular, std::string_view plural);
// None when the shown result's depth is the one the next scan uses.
std::optional<std::string> scanModeNote(bool resultDeep, bool selectedDeep);

}  // namespace sorvel
