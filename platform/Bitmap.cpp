#include "platform/Bitmap.h"

#include <algorithm>

namespace sorvel {

Bitmap::Bitmap(int width, int height) : width_(std::max(width, 0)), height_(std::max(height, 0)) {
    if (width_ == 0 || height_ == 0) {
        width_ = 0;
        height_ = 0;
        return;
    }
    bytes_.resize(std::size_t(width_) * std::size_t(height_) * 4, 0);
}

Bitmap::Pixel Bitmap::pixel(int x, int y) const {
    const std::uint8_t* p = row(y) + std::size_t(x) * 4;
    return Pixel{p[0], p[1], p[2], p[3]};
}

void Bitmap::setPixel(int x, int y, Pixel value) {
    std::uint8_t* p = row(y) + std::size_t(x) * 4;
    p[0] = value.red;
    p[1] = value.green;
    p[2] = value.blue;
    p[3] = value.alpha;
}

}  // namespace sorvel
