// The application data folder (~/Library/Application Support/Sorvel) and the adoption of the former
// release's folder ("Quenlow") beside it.
#pragma once

#include "platform/FileURL.h"

#include <string>
#include <string_view>
#include <vector>

namespace sorvel::AppStorageLocation {

inline constexpr std::string_view directoryName = "Sorvel";
inline constexpr std::string_view legacyDirectoryName = "Quenlow";

// The home directory, then "Library/Application Support", then the folder name; nothing is created.
FileURL directory();
FileURL legacyDirectory();

// Copies the entries the current folder lacks from the former one; their names, or none when anything
// fails. Runs at every launch.
std::vector<std::string> adoptLegacyRecordsIfNeeded();

// Copies each visible entry of `from` whose name `to` does not hold yet (`to` is created when there is
// something to copy). Entries are copied, never moved; links are copied as links and never followed,
// also when `from` itself is one (then it counts as no folder). Entries whose copy fails are skipped.
// Returns the names copied, sorted. Throws FileError when `from` cannot be listed or `to` not created.
std::vector<std::string> adoptLegacyContents(const FileURL& from, const FileURL& to);

// The path with "." and ".." components resolved lexically, repeated and trailing slashes dropped.
std::string standardizedPath(std::string_view path);

}  // namespace sorvel::AppStorageLocation
