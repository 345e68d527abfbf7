// HEIC through libheif, which applies the file's rotation and mirroring itself.
#include "SorvelScanner/SimilarPhotos/HeifPreflight.h"
#include "SorvelScanner/SimilarPhotos/ImageResampler.h"
#include "SorvelScanner/SimilarPhotos/PhotoFormatDecoders.h"

#include <libheif/heif.h>

#include <algorithm>
#include <climits>
#include <memory>

namespace sorvel::PhotoFormatDecoders {

namespace {

struct ContextFree {
    void operator()(heif_context* context) const { heif_context_free(context); }
};
struct HandleRelease {
    void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
};
struct ImageRelease {
    void operator()(heif_image* image) const { heif_image_release(image); }
};
struct HeifOptionsFree {
    void operator()(heif_decoding_options* options) const { heif_decoding_options_free(options); }
};

}  // namespace

std::optional<StoredThumbnail> heif(Bytes bytes, const Limits& limits) {
    std::unique_ptr<heif_context, ContextFree> context(heif_context_alloc());
    if (!context) return std::nullopt;
    if (heif_context_read_from_memory_without_copy(context.get(), bytes.data(), bytes.size(), nullptr).code !=
        heif_error_Ok) {
        return std::nullopt;
    }
    heif_image_handle* rawHandle = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &rawHandle).code != heif_error_Ok) return std::nullopt;
    std::unique_ptr<heif_image_handle, HandleRelease> handle(rawHandle);
    const int64_t width = heif_image_handle_get_width(handle.get());
    const int64_t height = heif_image_handle_get_height(handle.get());
    if (!limits.allow(width, height)) return std::nullopt;
    // The HEVC stream and the grid descriptor set what the decoder allocates, whatever 'ispe' says: no
    // coded picture, and no grid, may be larger than the image they make up.
    const auto facts = HeifPreflight::inspect(bytes);
    if (!facts) return std::nullopt;
    const int64_t side = std::max(width, height) + 64;  // room for coding alignment and rotation
    const int64_t area = (width + 64) * (height + 64);
    auto fits = [&](const HeifPreflight::Size& size) {
        return size.first > 0 && size.second > 0 && size.first <= side && size.second <= side &&
               size.first * size.second <= area;
    };
    if (!std::all_of(facts->codedSizes.begin(), facts->codedSizes.end(), fits)) return std::nullopt;
    if (facts->gridOutput && !fits(*facts->gridOutput)) return std::nullopt;
    heif_context_set_maximum_image_size_limit(context.get(), int(std::min<int64_t>(side + 1, INT32_MAX)));

    std::unique_ptr<heif_decoding_options, HeifOptionsFree> options(heif_decoding_options_alloc());
    if (!options) return std::nullopt;
    options->ignore_transformations = 0;
    heif_image* rawImage = nullptr;
    if (heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, options.get())
            .code != heif_error_Ok) {
        return std::nullopt;
    }
    std::unique_ptr<heif_image, ImageRelease> image(rawImage);
    const int decodedWidth = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int decodedHeight = heif_image_get_height(image.get(), heif_channel_interleaved);
    int stride = 0;
    const std::uint8_t* plane = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    if (!plane || !limits.allow(decodedWidth, decodedHeight) || stride < decodedWidth * 4) return std::nullopt;
    const auto [targetWidth, targetHeight] = ImageResampler::fittedSize(decodedWidth, decodedHeight, limits.maxSide);
    ImageResampler resampler(decodedWidth, decodedHeight, targetWidth, targetHeight);
    for (int y = 0; y < decodedHeight; ++y) resampler.addRow(plane + std::size_t(y) * std::size_t(stride));
    return StoredThumbnail{resampler.finish(), 1};
}

}  // namespace sorvel::PhotoFormatDecoders
