// Junk discovery's walks of log folders: recognised log files become targets through a known-location walk, any
// other file a coverage entry.
#pragma once

#include "DiscoveryRun.h"
#include "KnownLocationWalk.h"
#include "SorvelScanner/Junk/JunkCategory.h"
#include "model/FileIdentity.h"
#include "platform/FileURL.h"

#include <set>
#include <string>

namespace sorvel {

// `checked`: the identity check of `url` made just before by the caller; `again`: the location's re-read made
// ahead, if any.
void discoverLogTree(KnownLocationWalk& walk, const FileURL& url, const std::set<std::string>& owners, int depth,
                     const FileIdentity* checked = nullptr, const JunkDiscoveryRun::ReadAhead* again = nullptr);
void discoverLogFile(KnownLocationWalk& walk, const FileURL& url, JunkCategory category,
                     const std::set<std::string>& owners);

}  // namespace sorvel
