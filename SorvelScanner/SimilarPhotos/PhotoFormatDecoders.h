// The per-format halves of PhotoDecoder: each decodes straight to thumbnail size in stored orientation.
#pragma once

#include "platform/Bitmap.h"

#include <cstdint>
#include <optional>
#include <span>

namespace sorvel::PhotoFormatDecoders {

struct Limits {
    int maxSide;
    std::int64_t maxPixels;

    // Both dimensions positive and their product within maxPixels.
    bool allow(std::int64_t width, std::int64_t height) const {
        return width > 0 && height > 0 && width <= maxPixels && height <= maxPixels && width * height <= maxPixels;
    }
};

// Pixels as stored, plus the orientation (1 to 8) that turns them upright; 1 when the decoder
// already applied the file's transformations itself.
struct StoredThumbnail {
    Bitmap image;
    int orientation = 1;
};

using Bytes = std::span<const std::uint8_t>;

std::optional<StoredThumbnail> jpeg(Bytes bytes, const Limits& limits);
std::optional<StoredThumbnail> png(Bytes bytes, const Limits& limits);
std::optional<StoredThumbnail> tiff(Bytes bytes, const Limits& limits);
std::optional<StoredThumbnail> webp(Bytes bytes, const Limits& limits);
std::optional<StoredThumbnail> heif(Bytes bytes, const Limits& limits);

}  // namespace sorvel::PhotoFormatDecoders
