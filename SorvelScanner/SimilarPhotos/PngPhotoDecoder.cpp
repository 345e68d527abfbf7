// PNG through libpng, streamed row by row into the resampler (interlaced files need the whole image).
#include "SorvelScanner/SimilarPhotos/ImageOrientation.h"
#include "SorvelScanner/SimilarPhotos/ImageResampler.h"
#include "SorvelScanner/SimilarPhotos/PhotoFormatDecoders.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <vector>

namespace sorvel::PhotoFormatDecoders {

namespace {

struct PngSource {
    Bytes bytes;
    std::size_t offset = 0;
};

void readBytes(png_structp png, png_bytep out, png_size_t length) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (length > source->bytes.size() - source->offset) png_error(png, "truncated");
    std::memcpy(out, source->bytes.data() + source->offset, length);
    source->offset += length;
}

[[noreturn]] void fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void ignoreWarning(png_structp, png_const_charp) {}

// Everything that must survive a longjmp lives here, outside the frame that calls setjmp.
struct Decoding {
    PngSource source;
    Limits limits;
    std::optional<ImageResampler> resampler;
    std::vector<std::uint8_t> pixels;
    std::vector<png_bytep> rows;
    bool pixelsDone = false;
    int orientation = ImageOrientation::upright;
};

// Only plain locals in this frame: a longjmp out of libpng lands on the setjmp below.
void decode(png_structp png, png_infop info, Decoding& d) {
    if (setjmp(png_jmpbuf(png))) return;
    png_set_read_fn(png, &d.source, readBytes);
    png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (!d.limits.allow(width, height)) return;

    png_set_expand(png);  // palette and low bit depths to 8 bits, tRNS to alpha
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != std::size_t(width) * 4) return;

    const auto [targetWidth, targetHeight] = ImageResampler::fittedSize(int(width), int(height), d.limits.maxSide);
    d.resampler.emplace(int(width), int(height), targetWidth, targetHeight);
    if (passes == 1) {
        d.pixels.resize(std::size_t(width) * 4);
        for (png_uint_32 y = 0; y < height; ++y) {
            png_read_row(png, d.pixels.data(), nullptr);
            d.resampler->addRow(d.pixels.data());
        }
    } else {
        d.pixels.resize(std::size_t(width) * 4 * height);
        d.rows.resize(height);
        for (png_uint_32 y = 0; y < height; ++y) d.rows[y] = d.pixels.data() + std::size_t(y) * width * 4;
        png_read_image(png, d.rows.data());
        for (png_uint_32 y = 0; y < height; ++y) d.resampler->addRow(d.rows[y]);
    }
    d.pixelsDone = true;

    // A damaged tail after the pixels costs only the metadata that might sit there.
    if (setjmp(png_jmpbuf(png))) return;
    png_read_end(png, info);
    png_uint_32 exifLength = 0;
    png_bytep exif = nullptr;
    if (png_get_eXIf_1(png, info, &exifLength, &exif) && exif) {
        d.orientation = ImageOrientation::fromExif(Bytes(exif, exifLength));
    }
}

}  // namespace

std::optional<StoredThumbnail> png(Bytes bytes, const Limits& limits) {
    struct Reader {
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, fail, ignoreWarning);
        png_infop info = png ? png_create_info_struct(png) : nullptr;
        ~Reader() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
    } reader;
    if (!reader.png || !reader.info) return std::nullopt;
    Decoding decoding{PngSource{bytes}, limits, std::nullopt, {}, {}, false, ImageOrientation::upright};
    decode(reader.png, reader.info, decoding);
    if (!decoding.pixelsDone) return std::nullopt;
    return StoredThumbnail{decoding.resampler->finish(), decoding.orientation};
}

}  // namespace sorvel::PhotoFormatDecoders
