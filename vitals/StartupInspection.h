// Lists the launchd configuration files that can start programs at login or boot. Only reads: nothing is loaded,
// started or changed, and whether a job runs is not told.
#pragma once

#include "vitals/StartupSnapshot.h"

#include <cstdint>
#include <vector>

namespace sorvel::StartupInspection {

inline constexpr std::int64_t maxEntries = 512;
inline constexpr std::int64_t maxBytes = 262144;
inline constexpr std::size_t maxFolders = 3;

// Contract
//
// The first three folders, each opened from "/" one component at a time without following a link (one in the
// path makes the folder unavailable). Each folder's entries are read in the system's order, at most `entryLimit`
// of them (clamped to 1...512; the next one ends the listing); every regular ".plist" file among them with one
// link, at most `byteLimit` bytes (clamped to 1...262144), is read without following a link and must not change
// while read; its `Label` is taken when it is a non-empty string of at most 512 bytes of UTF-8 without control or
// format characters. Every problem is an entry's note or a folder's coverage message; nothing throws. Blocks on
// the file system: not for the main thread. Every descriptor is closed before it returns.
StartupSnapshot inspect(const std::vector<StartupFolder>& folders, std::int64_t entryLimit = maxEntries,
                        std::int64_t byteLimit = maxBytes);

}  // namespace sorvel::StartupInspection
