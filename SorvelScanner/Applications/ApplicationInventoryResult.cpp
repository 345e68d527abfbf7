/*
 * Derives an inventory's identifiers through the free function and its completeness from the
 * coverage entries, where a single one that is not measured gives false.
 */
#include "ApplicationInventoryResult.h"

#include "ApplicationInventory.h"

#include <algorithm>

namespace sorvel {

std::set<std::string> ApplicationInventoryResult::bundleIDs() const {
    return ApplicationInventory::bundleIDs(applications);
}

bool ApplicationInventoryResult::complete() const {
    return std::all_of(coverage.begin(), coverage.end(),
                       [](const ScanCoverage& entry) { return entry.state == CoverageState::measured; });
}

}  // namespace sorvel
