// The one sentence with the running totals of every cleanup, shown by the cleanup log and the Home screen.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace sorvel {

// "So far with Sorvel: " and the totals greater than 0 ("… moved to Trash", "about … of files deleted");
// none when neither is.
std::optional<std::string> cleanupTotalsText(std::int64_t moved, std::int64_t freed);

}  // namespace sorvel
