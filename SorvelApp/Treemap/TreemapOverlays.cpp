#include "SorvelApp/Treemap/TreemapOverlays.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace sorvel::TreemapOverlays {

std::optional<TreemapRect> selectionRect(NodeID node, const RenderedTreemap& rendering, const NodeStore* store) {
    if (store == nullptr || rendering.pixelWidth <= 0 || rendering.pixelHeight <= 0) return std::nullopt;
    const bool folder = node >= 0 && node < store->count() && store->isDirectory(node);
    const auto count = store->count();

    // Ancestor answers are remembered per id: a buffer holds few distinct ids but many pixels.
    std::unordered_map<NodeID, bool> belongs;
    auto answer = [&](NodeID id) {
        if (id == invalidNodeID) return false;
        if (id == node) return true;
        if (!folder || id < 0 || id >= count) return false;
        auto found = belongs.find(id);
        if (found != belongs.end()) return found->second;
        bool inside = false;
        for (NodeID up = store->parentID(id); up != invalidNodeID && up >= 0 && up < count; up = store->parentID(up)) {
            if (up == node) {
                inside = true;
                break;
            }
        }
        belongs.emplace(id, inside);
        return inside;
    };

    const int width = rendering.pixelWidth;
    const int height = rendering.pixelHeight;
    if (rendering.idBuffer.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
        return std::nullopt;
    }
    int minX = width, minY = height, maxX = -1, maxY = -1;
    for (int y = 0; y < height; ++y) {
        const std::int32_t* row = rendering.idBuffer.data() + static_cast<std::size_t>(y) * width;
        NodeID previous = invalidNodeID;
        bool previousAnswer = false;
        for (int x = 0; x < width; ++x) {
            const NodeID id = row[x];
            // Runs of one id along a row take the answer of the pixel before.
            const bool inside = (x > 0 && id == previous) ? previousAnswer : answer(id);
            previous = id;
            previousAnswer = inside;
            if (!inside) continue;
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    }
    if (maxX < 0) return std::nullopt;
    const double scale = rendering.scale;
    return TreemapRect{minX / scale, minY / scale, (maxX - minX + 1) / scale, (maxY - minY + 1) / scale};
}

std::optional<QImage> makeDimOverlay(int pixelWidth, int pixelHeight, const NodeIDBuffer& idBuffer,
                                     const NodeStore& store, const std::set<std::int32_t>& highlight) {
    if (pixelWidth < 1 || pixelHeight < 1) return std::nullopt;
    const std::size_t pixels = static_cast<std::size_t>(pixelWidth) * static_cast<std::size_t>(pixelHeight);
    if (idBuffer.size() < pixels) return std::nullopt;
    // Black with a premultiplied alpha is the same bytes as black with a straight one.
    QImage image(pixelWidth, pixelHeight, QImage::Format_RGBA8888_Premultiplied);
    if (image.isNull()) return std::nullopt;
    image.fill(Qt::transparent);

    std::unordered_map<NodeID, bool> dimmed;
    const auto count = store.count();
    for (int y = 0; y < pixelHeight; ++y) {
        const std::int32_t* ids = idBuffer.data() + static_cast<std::size_t>(y) * pixelWidth;
        uchar* line = image.scanLine(y);
        for (int x = 0; x < pixelWidth; ++x) {
            const NodeID id = ids[x];
            if (id == invalidNodeID || id < 0 || id >= count) continue;
            auto found = dimmed.find(id);
            if (found == dimmed.end()) found = dimmed.emplace(id, highlight.count(store.kind(id)) == 0).first;
            if (found->second) line[x * 4 + 3] = dimAlpha;
        }
    }
    return image;
}

QRectF hoverCardRect(QPointF hoverPoint, double width, const QRectF& bounds) {
    double x = hoverPoint.x() + 14;
    double y = hoverPoint.y() + 16;
    if (x + width > bounds.right() - 4) x = hoverPoint.x() - width - 10;
    if (y + hoverCardHeight > bounds.bottom() - 4) y = hoverPoint.y() - hoverCardHeight - 10;
    return QRectF(std::max(x, 4.0), std::max(y, 4.0), width, hoverCardHeight);
}

}  // namespace sorvel::TreemapOverlays
