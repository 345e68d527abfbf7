// The folder a folder panel opens at when the user picks what to scan: the user default "preferredScanFolder".
// The one place its key is spelled.
#pragma once

#include <string_view>

namespace sorvel::PreferredScanFolder {

inline constexpr std::string_view key = "preferredScanFolder";

}  // namespace sorvel::PreferredScanFolder
