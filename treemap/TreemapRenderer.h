// Renders one subtree of a scan tree into an RGBA image, an id buffer for hit-testing and tile labels.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "file_kinds/ColorRGB8.h"
#include "model/NodeStore.h"
#include "treemap/RenderedTreemap.h"
#include "treemap/TreemapGeometry.h"
#include "treemap/TreemapOptions.h"

namespace sorvel {

struct TreemapRenderer {
    TreemapOptions options;
    // Threads for the cushion style: 0 for automatic (up to 8), at most 64; every count gives the same image.
    int threadCount = 0;

    // Nothing when the image would have no pixels, the root is empty (size below 1) or not a
    // node of store, or the buffers cannot be allocated. Takes no locks: the store must not
    // change meanwhile, except for kind ids, which are read atomically.
    std::optional<RenderedTreemap> render(const NodeStore& store, std::int32_t root, TreemapSize pointSize,
                                          double scale, SizeMode mode, const std::vector<ColorRGB8>& kindColors,
                                          ColorRGB8 defaultColor) const;

    bool operator==(const TreemapRenderer&) const = default;
};

}  // namespace sorvel
