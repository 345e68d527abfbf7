// The user's excluded paths: the user default "exclusions", which scans, duplicate analyses and cleanups leave
// alone. The one place its key is spelled, and the one place its format is read and written.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvel {

class UserDefaults;

namespace ScanExclusions {

inline constexpr std::string_view key = "exclusions";

// The text elements of the stored array, in order; anything else in it is passed over, so one stray value never
// drops the user's folders. Empty when there is no array.
std::vector<std::string> read(const UserDefaults& defaults);
// Stores the whole list, replacing whatever was there; an empty list stays an empty array.
void write(UserDefaults& defaults, const std::vector<std::string>& list);

// The folder as it is stored: its real location, symbolic links resolved, so that the folder stays skipped where
// it really lives; the path as given when it cannot be resolved.
std::string storedPath(const std::string& chosen);
// The list with `path` at its end; nothing when an entry names the same place (the one normal form of paths: NFC,
// no trailing "/").
std::optional<std::vector<std::string>> adding(const std::vector<std::string>& list, const std::string& path);
// The list without any entry naming the same place as `entry`, the others in their order.
std::vector<std::string> removing(const std::vector<std::string>& list, const std::string& entry);

}  // namespace ScanExclusions

}  // namespace sorvel
