// An RGBA8 image in memory: rows from the top, red, green, blue, alpha per pixel, straight alpha.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/HugePageAllocator.h"

namespace sorvel {

class Bitmap {
public:
    struct Pixel {
        std::uint8_t red = 0;
        std::uint8_t green = 0;
        std::uint8_t blue = 0;
        std::uint8_t alpha = 0;
        bool operator==(const Pixel&) const = default;
    };

    Bitmap() = default;
    // All pixels transparent black. Negative sizes are treated as 0.
    Bitmap(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }
    std::size_t bytesPerRow() const { return std::size_t(width_) * 4; }
    bool isEmpty() const { return width_ == 0 || height_ == 0; }

    std::uint8_t* data() { return bytes_.data(); }
    const std::uint8_t* data() const { return bytes_.data(); }
    std::size_t byteCount() const { return bytes_.size(); }
    std::uint8_t* row(int y) { return bytes_.data() + std::size_t(y) * bytesPerRow(); }
    const std::uint8_t* row(int y) const { return bytes_.data() + std::size_t(y) * bytesPerRow(); }

    // Callers pass coordinates inside the image.
    Pixel pixel(int x, int y) const;
    void setPixel(int x, int y, Pixel value);

    bool operator==(const Bitmap&) const = default;

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint8_t, HugePageAllocator<std::uint8_t>> bytes_;
};

}  // namespace sorvel
