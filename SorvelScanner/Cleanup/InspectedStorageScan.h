// What a Home scan result tells the cleanup engine about storage it measured but may only inspect.
#pragma once

#include "SorvelScanner/Coverage/ScanCoverage.h"
#include "platform/FileURL.h"

#include <vector>

namespace sorvel {

struct InspectedStorageScan {
    bool deep = false;  // only a deep scan says anything about inspected storage
    std::vector<ScanCoverage> coverage;
    // The findings that carry storage details and cannot be reviewed.
    std::vector<FileURL> inspectionOnly;
};

}  // namespace sorvel
