#include "SorvelScanner/SimilarPhotos/PhotoDecoder.h"

#include "SorvelScanner/SimilarPhotos/ImageOrientation.h"
#include "SorvelScanner/SimilarPhotos/PhotoFormatDecoders.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace sorvel::PhotoDecoder {

namespace {

bool startsWith(std::span<const std::uint8_t> bytes, std::size_t at, std::string_view signature) {
    return bytes.size() >= at + signature.size() &&
           std::memcmp(bytes.data() + at, signature.data(), signature.size()) == 0;
}

// An ISO base media file whose brands name a still-image HEIF flavour.
bool isHeif(std::span<const std::uint8_t> bytes) {
    if (!startsWith(bytes, 4, "ftyp") || bytes.size() < 16) return false;
    const std::size_t boxSize =
        std::size_t(bytes[0]) << 24 | std::size_t(bytes[1]) << 16 | std::size_t(bytes[2]) << 8 | bytes[3];
    const std::size_t end = std::min(boxSize, bytes.size());
    static constexpr std::string_view brands[] = {"heic", "heix", "heim", "heis", "hevc", "hevx", "mif1", "msf1"};
    for (std::size_t at = 8; at + 4 <= end; at += 4) {
        if (at == 12) continue;  // minor version
        const std::string_view brand(reinterpret_cast<const char*>(bytes.data() + at), 4);
        for (auto known : brands) {
            if (brand == known) return true;
        }
    }
    return false;
}

}  // namespace

ImageFormat format(std::span<const std::uint8_t> bytes) {
    using namespace std::string_view_literals;
    if (startsWith(bytes, 0, "\xFF\xD8\xFF"sv)) return ImageFormat::jpeg;
    if (startsWith(bytes, 0, "\x89PNG\r\n\x1A\n"sv)) return ImageFormat::png;
    if (startsWith(bytes, 0, "II*\0"sv) || startsWith(bytes, 0, "MM\0*"sv) || startsWith(bytes, 0, "II+\0"sv) ||
        startsWith(bytes, 0, "MM\0+"sv)) {
        return ImageFormat::tiff;
    }
    if (startsWith(bytes, 0, "RIFF") && startsWith(bytes, 8, "WEBP")) return ImageFormat::webp;
    if (isHeif(bytes)) return ImageFormat::heif;
    return ImageFormat::unknown;
}

std::optional<Bitmap> thumbnail(std::span<const std::uint8_t> bytes, int maxSide, std::int64_t maxPixels) {
    const PhotoFormatDecoders::Limits limits{maxSide, maxPixels};
    std::optional<PhotoFormatDecoders::StoredThumbnail> stored;
    switch (format(bytes)) {
    case ImageFormat::jpeg: stored = PhotoFormatDecoders::jpeg(bytes, limits); break;
    case ImageFormat::png: stored = PhotoFormatDecoders::png(bytes, limits); break;
    case ImageFormat::tiff: stored = PhotoFormatDecoders::tiff(bytes, limits); break;
    case ImageFormat::webp: stored = PhotoFormatDecoders::webp(bytes, limits); break;
    case ImageFormat::heif: stored = PhotoFormatDecoders::heif(bytes, limits); break;
    case ImageFormat::unknown: break;
    }
    if (!stored || stored->image.isEmpty()) return std::nullopt;
    return ImageOrientation::applied(stored->image, stored->orientation);
}

}  // namespace sorvel::PhotoDecoder
