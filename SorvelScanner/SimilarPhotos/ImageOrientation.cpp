#include "SorvelScanner/SimilarPhotos/ImageOrientation.h"

#include <cstring>

namespace sorvel::ImageOrientation {

namespace {

struct TiffReader {
    std::span<const std::uint8_t> bytes;
    bool bigEndian = false;

    bool has(std::size_t offset, std::size_t length) const {
        return offset <= bytes.size() && length <= bytes.size() - offset;
    }
    std::uint16_t u16(std::size_t offset) const {
        const std::uint8_t* p = bytes.data() + offset;
        return bigEndian ? std::uint16_t(p[0] << 8 | p[1]) : std::uint16_t(p[1] << 8 | p[0]);
    }
    std::uint32_t u32(std::size_t offset) const {
        const std::uint8_t* p = bytes.data() + offset;
        return bigEndian ? std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3]
                         : std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
    }
};

constexpr std::uint16_t orientationTag = 0x0112;
constexpr std::uint16_t typeShort = 3;

}  // namespace

int fromExif(std::span<const std::uint8_t> exif) {
    static constexpr std::uint8_t exifPrefix[] = {'E', 'x', 'i', 'f', 0, 0};
    if (exif.size() >= sizeof exifPrefix && std::memcmp(exif.data(), exifPrefix, sizeof exifPrefix) == 0) {
        exif = exif.subspan(sizeof exifPrefix);
    }
    TiffReader tiff{exif};
    if (!tiff.has(0, 8)) return upright;
    if (exif[0] == 'I' && exif[1] == 'I') {
        tiff.bigEndian = false;
    } else if (exif[0] == 'M' && exif[1] == 'M') {
        tiff.bigEndian = true;
    } else {
        return upright;
    }
    if (tiff.u16(2) != 42) return upright;
    const std::size_t ifd = tiff.u32(4);
    if (!tiff.has(ifd, 2)) return upright;
    const std::size_t count = tiff.u16(ifd);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t entry = ifd + 2 + i * 12;
        if (!tiff.has(entry, 12)) return upright;
        if (tiff.u16(entry) != orientationTag) continue;
        if (tiff.u16(entry + 2) != typeShort || tiff.u32(entry + 4) < 1) return upright;
        const int value = tiff.u16(entry + 8);  // a single SHORT sits left-justified in the value field
        return value >= 1 && value <= 8 ? value : upright;
    }
    return upright;
}

int fromJpeg(std::span<const std::uint8_t> jpeg) {
    if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) return upright;
    std::size_t at = 2;
    while (at + 4 <= jpeg.size()) {
        if (jpeg[at] != 0xFF) return upright;
        const std::uint8_t marker = jpeg[at + 1];
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) return upright;  // end of image, start of scan
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // markers without a length
            at += 2;
            continue;
        }
        const std::size_t length = std::size_t(jpeg[at + 2]) << 8 | jpeg[at + 3];
        if (length < 2 || length > jpeg.size() - at - 2) return upright;
        const auto payload = jpeg.subspan(at + 4, length - 2);
        if (marker == 0xE1 && payload.size() >= 6 && std::memcmp(payload.data(), "Exif\0\0", 6) == 0) {
            return fromExif(payload);
        }
        at += 2 + length;
    }
    return upright;
}

Bitmap applied(const Bitmap& stored, int orientation) {
    if (orientation < 2 || orientation > 8 || stored.isEmpty()) return stored;
    const int w = stored.width();
    const int h = stored.height();
    const bool swaps = orientation >= 5;
    Bitmap shown(swaps ? h : w, swaps ? w : h);
    for (int dy = 0; dy < shown.height(); ++dy) {
        std::uint8_t* out = shown.row(dy);
        for (int dx = 0; dx < shown.width(); ++dx, out += 4) {
            int sx = dx;
            int sy = dy;
            switch (orientation) {
            case 2:
                sx = w - 1 - dx;
                sy = dy;
                break;
            case 3:
                sx = w - 1 - dx;
                sy = h - 1 - dy;
                break;
            case 4:
                sx = dx;
                sy = h - 1 - dy;
                break;
            case 5:
                sx = dy;
                sy = dx;
                break;
            case 6:
                sx = dy;
                sy = h - 1 - dx;
                break;
            case 7:
                sx = w - 1 - dy;
                sy = h - 1 - dx;
                break;
            case 8:
                sx = w - 1 - dy;
                sy = dx;
                break;
            }
            std::memcpy(out, stored.row(sy) + std::size_t(sx) * 4, 4);
        }
    }
    return shown;
}

}  // namespace sorvel::ImageOrientation
