#include "treemap/TreemapLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace sorvel {

namespace {

constexpr double headerBandHeight = 17;
constexpr double headerInset = 2;
constexpr double headerMinimumWidth = 75;
constexpr double headerMinimumHeight = 50;
constexpr int headerDepthLimit = 4;
constexpr double labelMinimumWidth = 40;
constexpr double labelMinimumHeight = 20;
constexpr std::size_t labelLimit = 512;

constexpr double infinity = std::numeric_limits<double>::infinity();

// Largest first; equal sizes keep the store's child order. Most folders are small, so an
// insertion sort avoids the buffer std::stable_sort allocates.
void sortLargestFirst(std::vector<TreemapLayout::Item>& items, std::size_t begin) {
    auto first = items.begin() + std::ptrdiff_t(begin);
    auto larger = [](const TreemapLayout::Item& a, const TreemapLayout::Item& b) { return a.size > b.size; };
    if (items.end() - first > 32) {
        std::stable_sort(first, items.end(), larger);
        return;
    }
    for (auto it = first + 1; it < items.end(); ++it) {
        const TreemapLayout::Item item = *it;
        auto hole = it;
        while (hole > first && larger(item, *(hole - 1))) {
            *hole = *(hole - 1);
            --hole;
        }
        *hole = item;
    }
}

}  // namespace

TreemapLayout::TreemapLayout(const NodeStore& store, std::int32_t renderRoot, SizeMode mode, double scale,
                             const TreemapOptions& options, TreemapTileSink& painter, std::vector<TreemapLabel>& labels)
    : store_(store),
      renderRoot_(renderRoot),
      mode_(mode),
      scale_(scale),
      options_(options),
      painter_(painter),
      labels_(labels),
      bandTop_(-infinity),
      bandBottom_(infinity) {}

void TreemapLayout::limitToRows(int top, int bottom) {
    bandTop_ = top;
    bandBottom_ = bottom;
}

// Whether floor(y0) - 1 < bottom and ceil(y1) + 1 > top: a tile's children can reach a few ulps
// past its edges, so one row either side is kept as well.
bool TreemapLayout::touchesRows(const PixelRect& rect) const {
    return rect.y0 < bandBottom_ + 1 && rect.y1 > bandTop_ - 1;
}

void TreemapLayout::appendSizedChildren(std::int32_t node, std::vector<Item>& items) const {
    for (std::int32_t child = store_.firstChildID(node); child != invalidNodeID; child = store_.nextSiblingID(child)) {
        const std::int64_t size = store_.aggregatedSize(child, mode_);
        if (size > 0) items.push_back(Item{child, double(size)});
    }
}

std::vector<TreemapLayout::Item> TreemapLayout::sizedChildren(std::int32_t node) const {
    std::vector<Item> items;
    appendSizedChildren(node, items);
    return items;
}

bool TreemapLayout::layoutChildren(std::int32_t node, PixelRect rect, CushionSurface surface, double height) {
    // Depth and top-level ancestor of node, counted from the render root.
    int depth = 0;
    std::int32_t topLevel = invalidNodeID;
    for (std::int32_t current = node; current != renderRoot_ && current != invalidNodeID;
         current = store_.parentID(current)) {
        ++depth;
        topLevel = current;
    }
    if (!pushChildren(node, rect, surface, height, depth + 1, topLevel)) return false;
    run();
    return true;
}

bool TreemapLayout::pushChildren(std::int32_t node, PixelRect rect, CushionSurface surface, double height,
                                 int childDepth, std::int32_t topLevelAncestor) {
    const std::size_t begin = items_.size();
    appendSizedChildren(node, items_);
    const std::size_t end = items_.size();
    if (end == begin) return false;

    sortLargestFirst(items_, begin);
    double sum = 0;
    for (std::size_t i = begin; i < end; ++i) sum += items_[i].size;
    if (!(sum > 0)) {
        items_.resize(begin);
        return true;
    }
    const double factor = rect.width() * rect.height() / sum;
    areas_.resize(end);
    for (std::size_t i = begin; i < end; ++i) areas_[i] = items_[i].size * factor;

    Frame frame;
    frame.begin = begin;
    frame.end = end;
    frame.next = begin;
    frame.rowEnd = begin;
    frame.remaining = rect;
    frame.surface = surface;
    frame.height = height;
    frame.childDepth = childDepth;
    frame.topLevelAncestor = topLevelAncestor;
    frames_.push_back(frame);
    return true;
}

void TreemapLayout::run() {
    const std::size_t base = frames_.size() - 1;
    while (frames_.size() > base) {
        Frame& frame = frames_.back();
        if (frame.next < frame.rowEnd) {
            placeNextTile(frame);  // may push a frame for the tile's children
            continue;
        }
        if (frame.next < frame.end && squarify(frame)) continue;
        items_.resize(frame.begin);
        areas_.resize(frame.begin);
        frames_.pop_back();
    }
}

// Finds the next row: items join while the worst aspect ratio does not grow. False when
// the remaining rectangle has no area left, which leaves the remaining items out.
bool TreemapLayout::squarify(Frame& frame) {
    const double w = frame.remaining.width();
    const double h = frame.remaining.height();
    const double s = std::min(w, h);
    if (!(s > 0)) return false;
    const double side2 = s * s;

    std::size_t i = frame.next;
    double rowArea = areas_[i];
    double largest = rowArea;
    double smallest = rowArea;
    double worst = rowArea > 0 ? std::max(rowArea / side2, side2 / rowArea) : infinity;
    for (++i; i < frame.end; ++i) {
        const double candidate = areas_[i];
        const double sum = rowArea + candidate;
        const double m = std::max(largest, candidate);
        const double n = std::min(smallest, candidate);
        const double ratio = sum > 0 ? std::max(side2 * m / (sum * sum), sum * sum / (side2 * n)) : infinity;
        if (ratio > worst) break;
        worst = ratio;
        rowArea = sum;
        largest = m;
        smallest = n;
    }
    layoutRow(frame, i, rowArea);
    return true;
}

// Opens the row [next, rowEnd) along the remaining rectangle's shorter side and shrinks
// the rectangle past it; the tiles themselves are placed one at a time.
void TreemapLayout::layoutRow(Frame& frame, std::size_t rowEnd, double rowArea) {
    PixelRect& rect = frame.remaining;
    const double w = rect.width();
    const double h = rect.height();
    frame.rowEnd = rowEnd;
    frame.rowSurface = frame.surface;
    if (w >= h) {
        frame.column = true;
        frame.thickness = rowArea / h;
        frame.rowStart = rect.x0;
        frame.rowEndEdge = rect.x0 + frame.thickness;
        frame.cursor = rect.y0;
        frame.farEdge = rect.y1;
        frame.rowSurface.addRidgeX(frame.rowStart, frame.rowEndEdge, frame.height);
        rect.x0 = frame.rowEndEdge;
    } else {
        frame.column = false;
        frame.thickness = rowArea / w;
        frame.rowStart = rect.y0;
        frame.rowEndEdge = rect.y0 + frame.thickness;
        frame.cursor = rect.x0;
        frame.farEdge = rect.x1;
        frame.rowSurface.addRidgeY(frame.rowStart, frame.rowEndEdge, frame.height);
        rect.y0 = frame.rowEndEdge;
    }
}

void TreemapLayout::placeNextTile(Frame& frame) {
    const std::size_t k = frame.next++;
    const bool last = frame.next == frame.rowEnd;
    const double start = frame.cursor;
    const double end = last ? frame.farEdge : start + areas_[k] / frame.thickness;
    frame.cursor = end;

    TreemapTile tile;
    tile.nodeID = items_[k].nodeID;
    tile.surface = frame.rowSurface;
    if (frame.column) {
        tile.rect = PixelRect{frame.rowStart, start, frame.rowEndEdge, end};
        tile.surface.addRidgeY(start, end, frame.height);
    } else {
        tile.rect = PixelRect{start, frame.rowStart, end, frame.rowEndEdge};
        tile.surface.addRidgeX(start, end, frame.height);
    }
    tile.depth = frame.childDepth;
    tile.topLevelAncestor = frame.childDepth == 1 ? tile.nodeID : frame.topLevelAncestor;
    processTile(tile, frame.height);  // frame may be invalid from here on
}

void TreemapLayout::processTile(const TreemapTile& tile, double height) {
    const double w = tile.rect.width();
    const double h = tile.rect.height();
    const double childHeight = height * options_.cushionScale;

    if (!options_.flat) {
        if (!touchesRows(tile.rect)) return;
        if (options_.minimumRectSide > std::min(w, h) ||
            !pushChildren(tile.nodeID, tile.rect, tile.surface, childHeight, tile.depth + 1, tile.topLevelAncestor)) {
            painter_.fillTile(tile);
        }
        return;
    }

    const bool header = store_.flags(tile.nodeID).contains(FileFlags::directory) && tile.depth < headerDepthLimit &&
                        w > headerMinimumWidth * scale_ && h > headerMinimumHeight * scale_;
    painter_.fillTile(tile);
    if (w > labelMinimumWidth * scale_ && h > labelMinimumHeight * scale_ && labels_.size() < labelLimit) {
        labels_.push_back(TreemapLabel{
            tile.nodeID, TreemapRect{tile.rect.x0 / scale_, tile.rect.y0 / scale_, w / scale_, h / scale_}, header});
    }
    if (header) {
        const PixelRect inner{tile.rect.x0 + headerInset * scale_, tile.rect.y0 + headerBandHeight * scale_,
                              tile.rect.x1 - headerInset * scale_, tile.rect.y1 - headerInset * scale_};
        pushChildren(tile.nodeID, inner, tile.surface, childHeight, tile.depth + 1, tile.topLevelAncestor);
    }
}

}  // namespace sorvel
