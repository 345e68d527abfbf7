// The squarified layout: splits a pixel rectangle among a node's descendants and hands every tile to a painter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/NodeStore.h"
#include "treemap/CushionSurface.h"
#include "treemap/TreemapGeometry.h"
#include "treemap/TreemapLabel.h"
#include "treemap/TreemapOptions.h"

namespace sorvel {

// One tile as the layout finishes it. Depth counts steps from the render root (1 for its
// children); the top-level ancestor is the render root's child the tile lies in.
struct TreemapTile {
    std::int32_t nodeID = -1;
    PixelRect rect;
    CushionSurface surface;
    int depth = 0;
    std::int32_t topLevelAncestor = -1;
    bool operator==(const TreemapTile&) const = default;
};

// Receives the tiles to paint, in painting order.
class TreemapTileSink {
public:
    virtual ~TreemapTileSink() = default;
    virtual void fillTile(const TreemapTile& tile) = 0;
};

class TreemapLayout {
public:
    struct Item {
        std::int32_t nodeID = -1;
        double size = 0;
        bool operator==(const Item&) const = default;
    };

    // Keeps references to the store, painter and labels; lives for one rendering.
    TreemapLayout(const NodeStore& store, std::int32_t renderRoot, SizeMode mode, double scale,
                  const TreemapOptions& options, TreemapTileSink& painter, std::vector<TreemapLabel>& labels);

    // The children of node with an aggregated size above 0, in the store's child order.
    std::vector<Item> sizedChildren(std::int32_t node) const;

    // Lays out node's sized children in rect and paints them, depth first; false when it has none.
    bool layoutChildren(std::int32_t node, PixelRect rect, CushionSurface surface, double height);

    // Cushion style only (labels would go missing): skips every tile, with all it holds, that cannot
    // paint a pixel row in [top, bottom), so that bands of one image can be laid out side by side.
    // Painting order within the band is unchanged.
    void limitToRows(int top, int bottom);

private:
    // The layout of one node's children in progress: its items and the row being placed.
    struct Frame {
        std::size_t begin = 0;
        std::size_t end = 0;
        std::size_t next = 0;
        std::size_t rowEnd = 0;
        PixelRect remaining;
        CushionSurface surface;
        double height = 0;
        int childDepth = 1;
        std::int32_t topLevelAncestor = -1;
        // The open row: a column (items top to bottom) or a strip (left to right).
        bool column = true;
        double thickness = 0;
        double rowStart = 0;  // x0 of a column, y0 of a strip
        double rowEndEdge = 0;
        double cursor = 0;
        double farEdge = 0;
        CushionSurface rowSurface;
    };

    void appendSizedChildren(std::int32_t node, std::vector<Item>& items) const;
    bool pushChildren(std::int32_t node, PixelRect rect, CushionSurface surface, double height, int childDepth,
                      std::int32_t topLevelAncestor);
    void run();
    bool squarify(Frame& frame);
    void layoutRow(Frame& frame, std::size_t rowEnd, double rowArea);
    void placeNextTile(Frame& frame);
    void processTile(const TreemapTile& tile, double height);
    bool touchesRows(const PixelRect& rect) const;

    const NodeStore& store_;
    std::int32_t renderRoot_;
    SizeMode mode_;
    double scale_;
    TreemapOptions options_;
    TreemapTileSink& painter_;
    std::vector<TreemapLabel>& labels_;
    double bandTop_;
    double bandBottom_;

    // Item stacks shared by all frames; a frame owns [begin, end) until it is popped.
    std::vector<Item> items_;
    std::vector<double> areas_;
    std::vector<Frame> frames_;
};

}  // namespace sorvel
