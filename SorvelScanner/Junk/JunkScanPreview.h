// What a running junk scan has found so far: the finished categories' result and bytes per category.
#pragma once

#include "JunkCategory.h"
#include "JunkScanResult.h"

#include <cstdint>
#include <map>
#include <memory>
#include <numeric>
#include <optional>
#include <set>

namespace sorvel {

struct JunkScanPreview {
    // The categories whose measuring has finished, when there is a result; shared by the previews until the next
    // category finishes, and never changed.
    std::shared_ptr<const JunkScanResult> completedResult;
    std::set<JunkCategory> requestedCategories;
    std::int64_t completedLocations = 0;
    std::int64_t totalLocations = 0;
    std::map<JunkCategory, std::int64_t> categoryBytes;
    std::optional<JunkCategory> activeCategory;  // none once measuring has ended

    std::int64_t discoveredBytes() const {
        return std::accumulate(categoryBytes.begin(), categoryBytes.end(), std::int64_t{0},
                               [](std::int64_t sum, const auto& entry) { return sum + entry.second; });
    }
};

}  // namespace sorvel
