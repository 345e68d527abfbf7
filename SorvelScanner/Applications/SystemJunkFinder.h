// Listing the Mac-wide junk under the system library for review: caches, logs and crash reports, and leftovers
// of removed apps (support folders, launch daemons and agents whose program is gone). Applies the same refusal
// rules the helper applies before it removes anything. Skips what it cannot read; synchronous, stateless.
#pragma once

#include "AppLeftoverFinder.h"
#include "SystemJunk.h"
#include "SystemJunkItem.h"
#include "platform/FileURL.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace sorvel::SystemJunkFinder {

// Searched in this order, relative to the library.
inline constexpr std::array<std::string_view, 7> folders = {
    "Caches",        "Logs",        "Logs/DiagnosticReports", "Logs/DiagnosticReports/Retired", "Application Support",
    "LaunchDaemons", "LaunchAgents"};

// The candidates: folders in the order above, names in byte order within each. `knownIdentifiers` are the
// installed and running apps' identifiers; `isRegistered` tells whether the system still knows an app of an
// identifier. A stop request ends it with CancellationError.
std::vector<SystemJunkItem> find(const FileURL& library, const std::set<std::string>& knownIdentifiers,
                                 const AppLeftoverFinder::IsRegistered& isRegistered, std::uint32_t rootOwner,
                                 AppLeftoverFinder::Clock::time_point now,
                                 const SystemJunk::ProgramExists& programExists, std::stop_token stop = {});

// The name shown as an item's owner: a leftover's identifier, else the name without its last extension.
std::string owner(const FileURL& item, SystemJunk::Kind kind);

}  // namespace sorvel::SystemJunkFinder
