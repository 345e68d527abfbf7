// Paints tiles into one rendering's pixel and id buffers: flat with borders, or as cushions under a fixed light.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "file_kinds/ColorRGB8.h"
#include "model/NodeStore.h"
#include "platform/Bitmap.h"
#include "treemap/CushionSurface.h"
#include "treemap/RenderedTreemap.h"
#include "treemap/TreemapGeometry.h"
#include "treemap/TreemapLayout.h"
#include "treemap/TreemapOptions.h"

namespace sorvel {

class TreemapPainter final : public TreemapTileSink {
public:
    // Keeps references to the store, kindColors and the buffers, which must outlive it; pixels and
    // ids are the rendering's full-size buffers, painted in place.
    TreemapPainter(const NodeStore& store, std::int32_t renderRoot, const TreemapOptions& options, double scale,
                   const std::vector<ColorRGB8>& kindColors, ColorRGB8 defaultColor, Bitmap& pixels, NodeIDBuffer& ids);

    // A tile the layout finished: coloured by the tile rule, then painted.
    void fillTile(const TreemapTile& tile) override;

    ColorRGB8 tileColor(const TreemapTile& tile) const;
    // The kind's colour where kindColors has one, else the default colour.
    ColorRGB8 kindColorOrDefault(std::int32_t node) const;

    // Paints only pixel rows in [top, bottom) from now on; bands of one image are painted side by side.
    void limitToRows(int top, int bottom);

    // Paints the pixels the rectangle touches (edges widened outward) with node and colour.
    void paint(std::int32_t node, ColorRGB8 color, const PixelRect& rect, const CushionSurface& surface);

private:
    void paintFlat(std::int32_t node, ColorRGB8 color, int cx0, int cx1, int cy0, int cy1, int rowBegin, int rowEnd);
    void paintCushion(std::int32_t node, ColorRGB8 color, const CushionSurface& surface, int cx0, int cx1, int rowBegin,
                      int rowEnd);

    const NodeStore& store_;
    TreemapOptions options_;
    const std::vector<ColorRGB8>& kindColors_;
    ColorRGB8 defaultColor_;
    Bitmap& pixels_;
    NodeIDBuffer& ids_;
    int width_;
    int height_;
    int bandTop_;
    int bandBottom_;
    int borderWidth_;
    std::vector<std::pair<std::int32_t, ColorRGB8>> topLevelColors_;  // by node id, flat style only
    std::vector<double> columnLight_;  // per-tile scratch of the cushion
    std::vector<double> columnSquare_;
};

}  // namespace sorvel
