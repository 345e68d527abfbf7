#include "treemap/RenderedTreemap.h"

#include <cmath>

namespace sorvel {

std::int32_t RenderedTreemap::nodeID(TreemapPoint viewPoint) const {
    const double px = std::floor(viewPoint.x * scale);
    const double py = std::floor(viewPoint.y * scale);
    // Written so that NaN fails every comparison and lands outside.
    if (!(px >= 0 && py >= 0 && px < pixelWidth && py < pixelHeight)) return -1;
    const std::size_t index = std::size_t(py) * std::size_t(pixelWidth) + std::size_t(px);
    return index < idBuffer.size() ? idBuffer[index] : -1;
}

bool RenderedTreemap::operator==(const RenderedTreemap& other) const {
    const bool sameImage = image == other.image || (image && other.image && *image == *other.image);
    return sameImage && pixelWidth == other.pixelWidth && pixelHeight == other.pixelHeight &&
           idBuffer == other.idBuffer && scale == other.scale && labels == other.labels;
}

}  // namespace sorvel
