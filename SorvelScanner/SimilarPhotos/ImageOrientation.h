// The EXIF/TIFF orientation of a photo: read from its metadata, and applied so the picture stands upright.
#pragma once

#include "platform/Bitmap.h"

#include <cstdint>
#include <span>

namespace sorvel::ImageOrientation {

// Values 1 to 8 as EXIF and TIFF define them; 1 is upright and is what anything unreadable gives.
constexpr int upright = 1;

// The orientation tag of IFD0 of a TIFF-structured EXIF block ("II*\0" or "MM\0*" header;
// a leading "Exif\0\0" is accepted too). Any malformed or out-of-range data gives `upright`.
int fromExif(std::span<const std::uint8_t> exif);

// The orientation from the first APP1 "Exif" segment of a JPEG stream, before its first scan.
int fromJpeg(std::span<const std::uint8_t> jpeg);

// The image as it should be displayed: stored pixels turned and mirrored by the orientation.
// Orientations 5 to 8 swap width and height.
Bitmap applied(const Bitmap& stored, int orientation);

}  // namespace sorvel::ImageOrientation
