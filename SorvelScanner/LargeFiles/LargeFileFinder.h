// Lists the largest regular files below a node of a finished scan tree, and writes such a list as CSV.
#pragma once

#include "LargeFileCandidate.h"
#include "LargeFileFilter.h"
#include "model/NodeStore.h"
#include "model/SizeMode.h"
#include "platform/FileURL.h"

#include <array>
#include <chrono>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace sorvel::LargeFileFinder {

// Compared with a file's lower-cased extension.
inline constexpr std::array<std::string_view, 13> installerAndArchiveExtensions = {
    "dmg", "pkg", "mpkg", "iso", "xip", "zip", "rar", "7z", "tar", "gz", "tgz", "bz2", "xz"};

bool isInstallerOrArchive(const FileURL& url);

// Regular files at or below `root` (packages are not entered) that pass `filter` and lie in no personal
// location of `home`, largest first (equal sizes by node id), at most `limit`. An invalid root gives nothing.
// Reads only the tree, never the disk. Throws CancellationError when `stop` is requested.
std::vector<LargeFileCandidate> find(const NodeStore& store, NodeID root, SizeMode mode, const LargeFileFilter& filter,
                                     size_t limit, std::chrono::system_clock::time_point now, const FileURL& home,
                                     std::stop_token stop = {});

// "Name,Bytes,Last modified,Path" and one line per candidate, every line ending in a line feed.
std::string csv(const std::vector<LargeFileCandidate>& candidates);

}  // namespace sorvel::LargeFileFinder
