// The one-time copy of the former release's preferences ("local.quenlow.app") into the current ones.
#pragma once

#include "platform/UserDefaults.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvel::PreferencesMigration {

inline constexpr std::string_view legacyDomain = "local.quenlow.app";
// Present in the current preferences once the migration has run; holds the domain it ran from.
inline constexpr std::string_view markerKey = "sorvelPreferencesMigratedFrom";
// Keys with these prefixes (case-sensitive) belong to the system and are never copied.
inline constexpr std::array<std::string_view, 6> excludedKeyPrefixes{"NS",     "Apple",    "com.apple.",
                                                                     "WebKit", "NavPanel", "AK"};

// Runs the copy once per preferences store and then writes the marker (also when nothing was copied).
// Nothing happens without a current domain or when it is the former domain itself. Returns the keys copied.
std::vector<std::string> runIfNeeded(std::optional<std::string_view> currentDomain, UserDefaults& defaults);

// Copies each key of the former domain that `into` has no value for (in any domain of its search list),
// leaving out the system's keys and the marker. `legacyValues` stands in for the former domain's stored
// values; without it they are read from `into`'s preferences folder. Returns the keys copied, sorted.
std::vector<std::string> adopt(std::string_view from, UserDefaults& into, std::optional<std::string_view> currentDomain,
                               const std::optional<UserDefaults::Dictionary>& legacyValues = std::nullopt);

}  // namespace sorvel::PreferencesMigration
