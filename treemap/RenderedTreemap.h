// One finished treemap rendering: the image, the node painted at every pixel, and the tile labels.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/HugePageAllocator.h"
#include "treemap/TreemapGeometry.h"
#include "treemap/TreemapLabel.h"

namespace sorvel {

// One node id per pixel, row by row from the top; -1 where nothing was painted.
using NodeIDBuffer = std::vector<std::int32_t, HugePageAllocator<std::int32_t>>;

struct RenderedTreemap {
    std::shared_ptr<const Bitmap> image;  // pixelWidth x pixelHeight, RGBA, painted pixels opaque
    int pixelWidth = 0;
    int pixelHeight = 0;
    NodeIDBuffer idBuffer;
    double scale = 1;  // pixels per point
    std::vector<TreemapLabel> labels;  // layout order, at most 512

    // The node painted under a point (points, origin top-left); -1 outside the image.
    std::int32_t nodeID(TreemapPoint viewPoint) const;

    bool operator==(const RenderedTreemap& other) const;
};

}  // namespace sorvel
