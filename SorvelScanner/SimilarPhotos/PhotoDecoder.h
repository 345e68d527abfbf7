// Turns the bytes of a photo file (JPEG, PNG, TIFF, WebP, HEIF/HEIC) into a small upright thumbnail.
#pragma once

#include "platform/Bitmap.h"

#include <cstdint>
#include <optional>
#include <span>

namespace sorvel::PhotoDecoder {

enum class ImageFormat { unknown, jpeg, png, tiff, webp, heif };

// The format the bytes announce by their signature; the file name plays no part.
ImageFormat format(std::span<const std::uint8_t> bytes);

// The first image of the file, drawn upright as its orientation metadata says, scaled so that its
// longer side is at most maxSide (never enlarged). Nothing when the bytes cannot be decoded, a
// dimension is missing or not positive, or width times height exceeds maxPixels; the pixel count is
// checked from the header, before any pixels are decoded.
std::optional<Bitmap> thumbnail(std::span<const std::uint8_t> bytes, int maxSide, std::int64_t maxPixels);

}  // namespace sorvel::PhotoDecoder
