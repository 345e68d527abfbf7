// JPEG through TurboJPEG, decoded at the smallest DCT scale that still covers the thumbnail size.
#include "SorvelScanner/SimilarPhotos/ImageOrientation.h"
#include "SorvelScanner/SimilarPhotos/ImageResampler.h"
#include "SorvelScanner/SimilarPhotos/PhotoFormatDecoders.h"

#include <turbojpeg.h>

#include <climits>
#include <memory>
#include <vector>

namespace sorvel::PhotoFormatDecoders {

namespace {

struct HandleCloser {
    void operator()(void* handle) const { tjDestroy(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

int scaled(int dimension, tjscalingfactor factor) { return TJSCALED(dimension, factor); }

}  // namespace

std::optional<StoredThumbnail> jpeg(Bytes bytes, const Limits& limits) {
    if (bytes.size() > ULONG_MAX) return std::nullopt;
    Handle handle(tjInitDecompress());
    if (!handle) return std::nullopt;
    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colorspace = 0;
    if (tjDecompressHeader3(handle.get(), bytes.data(), static_cast<unsigned long>(bytes.size()), &width, &height,
                            &subsampling, &colorspace) != 0) {
        return std::nullopt;
    }
    if (!limits.allow(width, height)) return std::nullopt;
    const auto [targetWidth, targetHeight] = ImageResampler::fittedSize(width, height, limits.maxSide);

    int factorCount = 0;
    const tjscalingfactor* factors = tjGetScalingFactors(&factorCount);
    tjscalingfactor best{1, 1};
    for (int i = 0; factors && i < factorCount; ++i) {
        const int w = scaled(width, factors[i]);
        const int h = scaled(height, factors[i]);
        if (w >= targetWidth && h >= targetHeight &&
            std::int64_t(w) * h < std::int64_t(scaled(width, best)) * scaled(height, best)) {
            best = factors[i];
        }
    }
    const int decodedWidth = scaled(width, best);
    const int decodedHeight = scaled(height, best);

    const bool cmyk = colorspace == TJCS_CMYK || colorspace == TJCS_YCCK;
    std::vector<std::uint8_t> pixels(std::size_t(decodedWidth) * std::size_t(decodedHeight) * 4);
    if (tjDecompress2(handle.get(), bytes.data(), static_cast<unsigned long>(bytes.size()), pixels.data(), decodedWidth,
                      0, decodedHeight, cmyk ? TJPF_CMYK : TJPF_RGBA, TJFLAG_LIMITSCANS) != 0 &&
        tjGetErrorCode(handle.get()) != TJERR_WARNING) {
        return std::nullopt;  // a warning (say, a truncated scan) still leaves a usable picture
    }
    if (cmyk) {  // JPEG CMYK is stored inverted: 255 means no ink
        for (std::size_t i = 0; i < pixels.size(); i += 4) {
            const unsigned k = pixels[i + 3];
            pixels[i] = std::uint8_t((pixels[i] * k + 127) / 255);
            pixels[i + 1] = std::uint8_t((pixels[i + 1] * k + 127) / 255);
            pixels[i + 2] = std::uint8_t((pixels[i + 2] * k + 127) / 255);
            pixels[i + 3] = 255;
        }
    }

    ImageResampler resampler(decodedWidth, decodedHeight, targetWidth, targetHeight);
    for (int y = 0; y < decodedHeight; ++y) resampler.addRow(pixels.data() + std::size_t(y) * decodedWidth * 4);
    return StoredThumbnail{resampler.finish(), ImageOrientation::fromJpeg(bytes)};
}

}  // namespace sorvel::PhotoFormatDecoders
