// The options one deep storage scan is started with.
#pragma once

#include "ConfiguredStorageLocation.h"
#include "platform/FileURL.h"

#include <vector>

namespace sorvel {

struct DeepScanOptions {
    std::vector<FileURL> additionalRoots;  // folders the user added; each measured as a storage root
    bool includeSharedLocations = false;  // also the shared locations; the junk pass's system locations
    std::vector<ConfiguredStorageLocation> configuredLocations;
};

}  // namespace sorvel
