// What one application inventory found: the apps by name, and how completely each place was read.
#pragma once

#include "InstalledApplication.h"
#include "SorvelScanner/Coverage/ScanCoverage.h"

#include <set>
#include <string>
#include <vector>

namespace sorvel {

struct ApplicationInventoryResult {
    std::vector<InstalledApplication> applications;
    std::vector<ScanCoverage> coverage;  // in the order the walk recorded them

    // The apps' identifiers as they are, absent ones left out.
    std::set<std::string> bundleIDs() const;
    // Every coverage entry says measured (also when there is none).
    bool complete() const;
};

}  // namespace sorvel
