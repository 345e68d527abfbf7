// The protected and cache places of one home folder, built together whenever a policy's home changes.
#pragma once

#include "SorvelScanner/Policy/CacheLocationPolicy.h"
#include "SorvelScanner/Policy/NormalizedPath.h"
#include "SorvelScanner/Policy/PersonalLocations.h"

#include <vector>

namespace sorvel {

struct HomeLocations {
    PersonalLocations personal;
    std::vector<NormalizedPath> containerCaches;  // the four Safari caches
    CacheLocationPolicy::Domains cacheDomains;
    NormalizedPath trash;  // the home trash, inspection-only

    explicit HomeLocations(const FileURL& home);
    bool operator==(const HomeLocations&) const = default;
};

}  // namespace sorvel
