// Finding what removed apps left in the user's Library, by names and dates alone: items named like a bundle
// identifier that belongs to no installed or running app and were not touched for two weeks. Never opens the
// items; an unlistable folder or an unreadable item is skipped. Synchronous, stateless, any thread.
#pragma once

#include "AppLeftover.h"
#include "platform/FileURL.h"

#include <array>
#include <chrono>
#include <functional>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace sorvel::AppLeftoverFinder {

struct Location {
    std::string_view folder;  // inside the home's Library
    std::string_view suffix;  // what a leftover's name must end with there (case kept)
};

inline constexpr std::array<Location, 7> locations = {{{"Application Support", ""},
                                                       {"Caches", ""},
                                                       {"Logs", ""},
                                                       {"Preferences", ".plist"},
                                                       {"Saved Application State", ".savedState"},
                                                       {"HTTPStorages", ""},
                                                       {"WebKit", ""}}};

// An item modified within this many days of the scan is left alone.
inline constexpr int recentActivityDays = 14;

// Vendor namespaces shared by unrelated publishers: they never make two identifiers related.
inline constexpr std::array<std::string_view, 4> sharedNamespaces = {"com.github", "io.github", "org.nodejs",
                                                                     "com.electron"};

// Sorvel's own identifiers: always installed, wherever the app runs from (it is not inside a bundle here), so its
// settings and data are never offered as a removed app's leftovers.
inline constexpr std::string_view ownIdentifierPrefix = "local.sorvel.";

using IsRegistered = std::function<bool(const std::string& identifier)>;
using Clock = std::chrono::system_clock;

// The leftovers in `home`'s Library: locations in table order, names in byte order within each. `knownIdentifiers`
// are the installed and running apps' identifiers; `isRegistered` tells whether the system still knows an app of
// an identifier. A stop request ends it with CancellationError.
std::vector<AppLeftover> find(const FileURL& home, const std::set<std::string>& knownIdentifiers,
                              const IsRegistered& isRegistered, Clock::time_point now, std::stop_token stop = {});

// Three or more dot-separated parts of ASCII letters, digits and hyphens, the whole string.
bool isBundleIdentifier(std::string_view text);
// The identifier is one of `known`, lies under or above one, or shares its vendor namespace (case ignored).
bool related(std::string_view identifier, const std::set<std::string>& known);
// The first two parts of a lower-cased identifier of three or more parts, unless that is a shared namespace.
std::optional<std::string> namespaceOf(std::string_view lowercasedIdentifier);

// Whether `identity` was modified before `cutoff` (to the nanosecond).
bool modifiedBefore(const FileIdentity& identity, Clock::time_point cutoff);

}  // namespace sorvel::AppLeftoverFinder
