// WebP through libwebp: stills are scaled while decoding; animations give their first frame.
#include "SorvelScanner/SimilarPhotos/ImageOrientation.h"
#include "SorvelScanner/SimilarPhotos/ImageResampler.h"
#include "SorvelScanner/SimilarPhotos/PhotoFormatDecoders.h"

#include <webp/decode.h>
#include <webp/demux.h>

#include <cstring>
#include <memory>

namespace sorvel::PhotoFormatDecoders {

namespace {

struct DemuxDelete {
    void operator()(WebPDemuxer* demux) const { WebPDemuxDelete(demux); }
};
struct AnimDecoderDelete {
    void operator()(WebPAnimDecoder* decoder) const { WebPAnimDecoderDelete(decoder); }
};

int exifOrientation(const WebPData& data) {
    std::unique_ptr<WebPDemuxer, DemuxDelete> demux(WebPDemux(&data));
    if (!demux || !(WebPDemuxGetI(demux.get(), WEBP_FF_FORMAT_FLAGS) & EXIF_FLAG)) return ImageOrientation::upright;
    WebPChunkIterator chunk;
    if (!WebPDemuxGetChunk(demux.get(), "EXIF", 1, &chunk)) return ImageOrientation::upright;
    const int orientation = ImageOrientation::fromExif(Bytes(chunk.chunk.bytes, chunk.chunk.size));
    WebPDemuxReleaseChunkIterator(&chunk);
    return orientation;
}

std::optional<Bitmap> still(Bytes bytes, int width, int height, int targetWidth, int targetHeight) {
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) return std::nullopt;
    config.output.colorspace = MODE_RGBA;
    if (targetWidth != width || targetHeight != height) {
        config.options.use_scaling = 1;
        config.options.scaled_width = targetWidth;
        config.options.scaled_height = targetHeight;
    }
    struct Free {
        WebPDecBuffer* buffer;
        ~Free() { WebPFreeDecBuffer(buffer); }
    } release{&config.output};
    if (WebPDecode(bytes.data(), bytes.size(), &config) != VP8_STATUS_OK) return std::nullopt;
    const WebPRGBABuffer& rgba = config.output.u.RGBA;
    if (config.output.width != targetWidth || config.output.height != targetHeight || !rgba.rgba) return std::nullopt;
    Bitmap image(targetWidth, targetHeight);
    for (int y = 0; y < targetHeight; ++y) {
        std::memcpy(image.row(y), rgba.rgba + std::size_t(y) * std::size_t(rgba.stride), image.bytesPerRow());
    }
    return image;
}

std::optional<Bitmap> firstFrame(const WebPData& data, const Limits& limits) {
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options)) return std::nullopt;
    options.color_mode = MODE_RGBA;
    options.use_threads = 0;
    std::unique_ptr<WebPAnimDecoder, AnimDecoderDelete> decoder(WebPAnimDecoderNew(&data, &options));
    if (!decoder) return std::nullopt;
    WebPAnimInfo info;
    if (!WebPAnimDecoderGetInfo(decoder.get(), &info) || !limits.allow(info.canvas_width, info.canvas_height)) {
        return std::nullopt;
    }
    std::uint8_t* canvas = nullptr;
    int timestamp = 0;
    if (!WebPAnimDecoderGetNext(decoder.get(), &canvas, &timestamp) || !canvas) return std::nullopt;
    const int width = int(info.canvas_width);
    const int height = int(info.canvas_height);
    const auto [targetWidth, targetHeight] = ImageResampler::fittedSize(width, height, limits.maxSide);
    ImageResampler resampler(width, height, targetWidth, targetHeight);
    for (int y = 0; y < height; ++y) resampler.addRow(canvas + std::size_t(y) * std::size_t(width) * 4);
    return resampler.finish();
}

}  // namespace

std::optional<StoredThumbnail> webp(Bytes bytes, const Limits& limits) {
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(bytes.data(), bytes.size(), &features) != VP8_STATUS_OK) return std::nullopt;
    if (!limits.allow(features.width, features.height)) return std::nullopt;
    const WebPData data{bytes.data(), bytes.size()};
    std::optional<Bitmap> image;
    if (features.has_animation) {
        image = firstFrame(data, limits);
    } else {
        const auto [targetWidth, targetHeight] =
            ImageResampler::fittedSize(features.width, features.height, limits.maxSide);
        image = still(bytes, features.width, features.height, targetWidth, targetHeight);
    }
    if (!image) return std::nullopt;
    return StoredThumbnail{std::move(*image), exifOrientation(data)};
}

}  // namespace sorvel::PhotoFormatDecoders
