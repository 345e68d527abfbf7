// A tile large enough to carry text: which node, where (in points) and whether it has a header band.
#pragma once

#include <cstdint>

#include "treemap/TreemapGeometry.h"

namespace sorvel {

struct TreemapLabel {
    std::int32_t nodeID = -1;
    TreemapRect rect;
    bool isHeader = false;
    bool operator==(const TreemapLabel&) const = default;
};

}  // namespace sorvel
