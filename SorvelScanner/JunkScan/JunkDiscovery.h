// Junk discovery: turning the rule tables and the standard cache and log folders of a home into the sorted
// list of locations to measure, with the coverage of every place it examined or could not.
#pragma once

#include "SorvelScanner/Applications/InstalledApplication.h"
#include "SorvelScanner/Junk/JunkCategory.h"
#include "SorvelScanner/Junk/JunkDiscoveryResult.h"
#include "SorvelScanner/Junk/JunkScanContext.h"
#include "platform/FileURL.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace sorvel::JunkDiscovery {

// Reads directory listings and identities only, never contents, and decides nothing about deletion. The
// targets come sorted by path (NFC, then bytes); `progress` hears every directory's path just before it is
// listed. Throws only CancellationError, and then returns nothing. The Mac-wide caches (with
// `includeSystemLocations` and `system` selected) are looked at only for the account's own home.
JunkDiscoveryResult discover(const FileURL& home, const std::set<std::string>& installedBundleIDs,
                             const std::vector<InstalledApplication>& applications, bool includeSystemLocations,
                             const std::vector<std::string>& exclusions, const std::set<JunkCategory>& categories,
                             const std::function<void(const std::string&)>& progress, const JunkScanContext& context);

}  // namespace sorvel::JunkDiscovery
