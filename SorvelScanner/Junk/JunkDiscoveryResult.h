// What junk discovery hands the measuring: the locations to measure and the coverage of what it examined.
#pragma once

#include "JunkScanTarget.h"
#include "SorvelScanner/Coverage/ScanCoverage.h"

#include <vector>

namespace sorvel {

struct JunkDiscoveryResult {
    std::vector<JunkScanTarget> targets;  // sorted by path
    std::vector<ScanCoverage> coverage;  // in the order met
};

}  // namespace sorvel
