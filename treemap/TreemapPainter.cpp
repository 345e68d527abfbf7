#include "treemap/TreemapPainter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "treemap/TreemapPalette.h"

namespace sorvel {

namespace {

// Nearest integer, halves away from zero, for 0 <= value <= 255.
inline std::uint8_t roundChannel(double value) {
    const int whole = int(value);
    return std::uint8_t(whole + (value - whole >= 0.5 ? 1 : 0));
}

ColorRGB8 lightened(ColorRGB8 color, double factor) {
    auto channel = [factor](std::uint8_t c) { return roundChannel((255 - c) * factor + c); };
    return ColorRGB8{channel(color.red), channel(color.green), channel(color.blue)};
}

}  // namespace

TreemapPainter::TreemapPainter(const NodeStore& store, std::int32_t renderRoot, const TreemapOptions& options,
                               double scale, const std::vector<ColorRGB8>& kindColors, ColorRGB8 defaultColor,
                               Bitmap& pixels, NodeIDBuffer& ids)
    : store_(store),
      options_(options),
      kindColors_(kindColors),
      defaultColor_(defaultColor),
      pixels_(pixels),
      ids_(ids),
      width_(pixels.width()),
      height_(pixels.height()),
      bandTop_(0),
      bandBottom_(pixels.height()),
      borderWidth_(std::max(1, int(std::round(scale)))) {
    if (options.flat) {
        // Every child of the render root, sized or not, takes the next palette colour in id order.
        std::vector<std::int32_t> children = store.childIDs(renderRoot);
        std::sort(children.begin(), children.end());
        topLevelColors_.reserve(children.size());
        for (std::size_t j = 0; j < children.size(); ++j) {
            topLevelColors_.emplace_back(children[j], treemapPalette[j % treemapPalette.size()]);
        }
    }
}

void TreemapPainter::limitToRows(int top, int bottom) {
    bandTop_ = std::clamp(top, 0, height_);
    bandBottom_ = std::clamp(bottom, bandTop_, height_);
}

void TreemapPainter::fillTile(const TreemapTile& tile) { paint(tile.nodeID, tileColor(tile), tile.rect, tile.surface); }

ColorRGB8 TreemapPainter::kindColorOrDefault(std::int32_t node) const {
    const std::int32_t kind = store_.kind(node);
    return kind >= 0 && std::size_t(kind) < kindColors_.size() ? kindColors_[std::size_t(kind)] : defaultColor_;
}

ColorRGB8 TreemapPainter::tileColor(const TreemapTile& tile) const {
    if (!options_.flat) return kindColorOrDefault(tile.nodeID);

    ColorRGB8 color = treemapPalette[0];
    auto entry = std::lower_bound(topLevelColors_.begin(), topLevelColors_.end(), tile.topLevelAncestor,
                                  [](const auto& pair, std::int32_t id) { return pair.first < id; });
    if (entry != topLevelColors_.end() && entry->first == tile.topLevelAncestor) color = entry->second;

    const FileFlags flags = store_.flags(tile.nodeID);
    const bool directory = flags.contains(FileFlags::directory);
    if (options_.colorByKind) {
        if (!directory || flags.contains(FileFlags::package)) {
            const std::int32_t kind = store_.kind(tile.nodeID);
            color = kind >= 0 && std::size_t(kind) < kindColors_.size() ? kindColors_[std::size_t(kind)]
                                                                        : treemapPalette[0];
        } else {
            color = treemapPalette[0];
        }
    }
    if (!options_.colorByKind || directory) {
        const double factor = std::min(0.06 * std::max(tile.depth - 1, 0), 0.18);
        color = lightened(color, factor);
    }
    return color;
}

void TreemapPainter::paint(std::int32_t node, ColorRGB8 color, const PixelRect& rect, const CushionSurface& surface) {
    // floor and ceil clamped to [0, limit]; inside that range truncation is floor, and huge or NaN
    // edges never reach an int conversion.
    auto lower = [](double edge, int limit) {
        if (!(edge > 0)) return 0;
        return edge >= limit ? limit : int(edge);
    };
    auto upper = [](double edge, int limit) {
        if (!(edge > 0)) return 0;
        if (edge >= limit) return limit;
        const int whole = int(edge);
        return whole < edge ? whole + 1 : whole;
    };
    const int cx0 = lower(rect.x0, width_);
    const int cy0 = lower(rect.y0, height_);
    const int cx1 = upper(rect.x1, width_);
    const int cy1 = upper(rect.y1, height_);
    if (cx0 >= cx1 || cy0 >= cy1) return;
    // Border and shading depend on the whole tile; the band only limits which rows are written.
    const int rowBegin = std::max(cy0, bandTop_);
    const int rowEnd = std::min(cy1, bandBottom_);
    if (rowBegin >= rowEnd) return;

    if (options_.flat) {
        paintFlat(node, color, cx0, cx1, cy0, cy1, rowBegin, rowEnd);
    } else {
        paintCushion(node, color, surface, cx0, cx1, rowBegin, rowEnd);
    }
}

void TreemapPainter::paintFlat(std::int32_t node, ColorRGB8 color, int cx0, int cx1, int cy0, int cy1, int rowBegin,
                               int rowEnd) {
    // A small tile keeps most of its colour: one separating line on its leading edges (none when it is
    // under 3 pixels), so thousands of tiny files show a full area instead of one made only of borders.
    const int width = cx1 - cx0;
    const int height = cy1 - cy0;
    const bool small = std::min(width, height) < 4 * borderWidth_;
    const int leadX = small ? (width >= 3 ? 1 : 0) : borderWidth_;
    const int leadY = small ? (height >= 3 ? 1 : 0) : borderWidth_;
    const int trailX = small ? 0 : borderWidth_;
    const int trailY = small ? 0 : borderWidth_;
    const ColorRGB8 border = options_.borderColor;
    for (int cy = rowBegin; cy < rowEnd; ++cy) {
        const bool borderRow = cy - cy0 < leadY || cy1 - cy <= trailY;
        std::uint8_t* p = pixels_.row(cy) + std::size_t(cx0) * 4;
        std::int32_t* id = ids_.data() + std::size_t(cy) * std::size_t(width_);
        for (int cx = cx0; cx < cx1; ++cx, p += 4) {
            const ColorRGB8 c = borderRow || cx - cx0 < leadX || cx1 - cx <= trailX ? border : color;
            const std::uint8_t rgba[4] = {c.red, c.green, c.blue, 255};
            std::memcpy(p, rgba, 4);
            id[cx] = node;
        }
    }
}

void TreemapPainter::paintCushion(std::int32_t node, ColorRGB8 color, const CushionSurface& surface, int cx0, int cx1,
                                  int rowBegin, int rowEnd) {
    const TreemapLight& light = treemapLight();
    const double ambient = options_.ambient;
    const double diffuse = 1 - ambient;
    const double red = color.red;
    const double green = color.green;
    const double blue = color.blue;

    // The column terms, once per tile: -Lx * dx and dx * dx.
    const std::size_t columns = std::size_t(cx1 - cx0);
    columnLight_.resize(columns);
    columnSquare_.resize(columns);
    for (std::size_t i = 0; i < columns; ++i) {
        const double dx = 2 * surface.s2x * (double(cx0 + int(i)) + 0.5) + surface.s1x;
        columnLight_[i] = -light.x * dx;
        columnSquare_[i] = dx * dx;
    }

    for (int cy = rowBegin; cy < rowEnd; ++cy) {
        const double dy = 2 * surface.s2y * (cy + 0.5) + surface.s1y;
        const double lightY = light.y * dy;
        const double dy2 = dy * dy;
        std::uint8_t* p = pixels_.row(cy) + std::size_t(cx0) * 4;
        std::int32_t* id = ids_.data() + std::size_t(cy) * std::size_t(width_) + std::size_t(cx0);
        for (std::size_t i = 0; i < columns; ++i, p += 4) {
            const double cosine = (columnLight_[i] - lightY + light.z) / std::sqrt(columnSquare_[i] + dy2 + 1);
            double intensity = (cosine > 0 ? cosine : 0) * diffuse + ambient;
            intensity = intensity < 0 ? 0 : (intensity > 1 ? 1 : intensity);
            const std::uint8_t rgba[4] = {roundChannel(intensity * red), roundChannel(intensity * green),
                                          roundChannel(intensity * blue), 255};
            std::memcpy(p, rgba, 4);
            id[i] = node;
        }
    }
}

}  // namespace sorvel
