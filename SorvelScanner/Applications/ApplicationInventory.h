// Finding the installed application bundles under a few root folders, without following links.
//
// The walk never fails for one unreadable place: each becomes a coverage entry and the walk goes on; only a stop
// request ends it (CancellationError, nothing returned). Bundles are leaves: one bounded Info.plist read each,
// never listed. Every folder and bundle counts once per call, by device and inode, also across roots. Synchronous
// and free of shared state: run it on a worker thread and stop it through the token.
#pragma once

#include "ApplicationInventoryResult.h"
#include "InstalledApplication.h"
#include "platform/FileURL.h"

#include <set>
#include <stop_token>
#include <string>
#include <vector>

namespace sorvel::ApplicationInventory {

// Below a root, folders this deep are not listed: bundles are found down to this many levels.
inline constexpr int depthLimit = 12;

// "/Applications", "/System/Applications", then the home's "Applications".
std::vector<FileURL> defaultRoots(const FileURL& home);

// The apps under `roots` (a root may itself be a bundle), sorted by name as a file browser lists them, with one
// `measured` entry for every root under which nothing else was recorded. `exclusions` are the user's skipped paths.
ApplicationInventoryResult scan(const std::vector<FileURL>& roots, const std::vector<std::string>& exclusions,
                                std::stop_token stop = {});

// The identifiers of `applications`, absent ones left out, case kept.
std::set<std::string> bundleIDs(const std::vector<InstalledApplication>& applications);

}  // namespace sorvel::ApplicationInventory
