// The user's excluded paths: the user default "exclusions", which scans, duplicate analyses and cleanups leave
// alone. The one place its key is spelled.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sorvel {

class UserDefaults;

namespace ScanExclusions {

inline constexpr std::string_view key = "exclusions";

// The stored list; empty when there is none.
std::vector<std::string> read(const UserDefaults& defaults);

}  // namespace ScanExclusions

}  // namespace sorvel
