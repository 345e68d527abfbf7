// The result of one duplicate analysis: its groups, largest files first, and what it looked at.
#pragma once

#include "SorvelScanner/Duplicates/DuplicateGroup.h"

#include <cstdint>
#include <vector>

namespace sorvel {

struct DuplicateAnalysis {
    std::vector<DuplicateGroup> groups;
    // Distinct paths left out because they changed or went since the scan.
    int64_t skippedCount = 0;
    // Regular files of the tree that were looked at.
    int64_t filesChecked = 0;
    // Distinct paths left out because, still as scanned, they could not be opened or read.
    int64_t unreadableCount = 0;

    bool operator==(const DuplicateAnalysis&) const = default;
};

}  // namespace sorvel
