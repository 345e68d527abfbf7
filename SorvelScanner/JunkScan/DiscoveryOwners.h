// Who owns what junk discovery finds: the bundle ids a name stands for, and how owners are described.
#pragma once

#include "SorvelScanner/Applications/InstalledApplication.h"
#include "platform/FileURL.h"

#include <set>
#include <string>
#include <vector>

namespace sorvel::JunkDiscoveryOwners {

// The bundle ids of `installed` and of `applications` a log's (or folder's) name stands for, ignoring letter case
// and a ".log" ending.
std::set<std::string> logOwnerBundleIDs(const std::string& name, const std::set<std::string>& installed,
                                        const std::vector<InstalledApplication>& applications);
std::string ownerDescription(const std::set<std::string>& bundleIDs, const std::string& fallback,
                             const std::vector<InstalledApplication>& applications);
// The name of an app's bundle folder without its extension.
std::string bundleFileStem(const FileURL& bundle);
// The names usable as one path component.
std::set<std::string> plainComponentNames(const std::set<std::string>& names);

}  // namespace sorvel::JunkDiscoveryOwners
