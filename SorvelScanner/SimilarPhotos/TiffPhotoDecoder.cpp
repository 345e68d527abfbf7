// TIFF through libtiff's RGBA interface, read from memory in bands of rows so big images stay small.
#include "SorvelScanner/SimilarPhotos/ImageResampler.h"
#include "SorvelScanner/SimilarPhotos/PhotoFormatDecoders.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace sorvel::PhotoFormatDecoders {

namespace {

struct TiffSource {
    Bytes bytes;
    toff_t offset = 0;
};

tsize_t readProc(thandle_t handle, tdata_t buffer, tsize_t size) {
    auto* source = static_cast<TiffSource*>(handle);
    if (size <= 0 || source->offset >= source->bytes.size()) return 0;
    const std::size_t count = std::min<std::size_t>(std::size_t(size), source->bytes.size() - source->offset);
    std::memcpy(buffer, source->bytes.data() + source->offset, count);
    source->offset += count;
    return tsize_t(count);
}
tsize_t writeProc(thandle_t, tdata_t, tsize_t) { return 0; }
toff_t seekProc(thandle_t handle, toff_t offset, int whence) {
    auto* source = static_cast<TiffSource*>(handle);
    toff_t base = 0;
    if (whence == SEEK_CUR) base = source->offset;
    if (whence == SEEK_END) base = source->bytes.size();
    if (offset > ~toff_t(0) - base) return toff_t(-1);
    source->offset = base + offset;
    return source->offset;
}
int closeProc(thandle_t) { return 0; }
toff_t sizeProc(thandle_t handle) { return static_cast<TiffSource*>(handle)->bytes.size(); }
int mapProc(thandle_t, tdata_t*, toff_t*) { return 0; }
void unmapProc(thandle_t, tdata_t, toff_t) {}
int quietHandler(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TiffOptionsFree {
    void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};
struct TiffClose {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};

constexpr std::uint32_t bandRows = 64;

}  // namespace

std::optional<StoredThumbnail> tiff(Bytes bytes, const Limits& limits) {
    TiffSource source{bytes};
    std::unique_ptr<TIFFOpenOptions, TiffOptionsFree> options(TIFFOpenOptionsAlloc());
    if (!options) return std::nullopt;
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), quietHandler, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), quietHandler, nullptr);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), 256 << 20);
    std::unique_ptr<TIFF, TiffClose> file(TIFFClientOpenExt("photo", "rm", &source, readProc, writeProc, seekProc,
                                                            closeProc, sizeProc, mapProc, unmapProc, options.get()));
    if (!file) return std::nullopt;

    std::uint32_t width = 0;
    std::uint32_t height = 0;
    if (!TIFFGetField(file.get(), TIFFTAG_IMAGEWIDTH, &width) ||
        !TIFFGetField(file.get(), TIFFTAG_IMAGELENGTH, &height)) {
        return std::nullopt;
    }
    if (!limits.allow(width, height)) return std::nullopt;

    char message[1024] = {};
    if (!TIFFRGBAImageOK(file.get(), message)) return std::nullopt;
    TIFFRGBAImage image{};
    if (!TIFFRGBAImageBegin(&image, file.get(), 0, message)) return std::nullopt;
    struct End {
        TIFFRGBAImage* image;
        ~End() { TIFFRGBAImageEnd(image); }
    } end{&image};
    if (image.width != width || image.height != height) return std::nullopt;
    // Rows as stored; the orientation tag is applied afterwards like an EXIF one.
    const int orientation = image.orientation >= 1 && image.orientation <= 8 ? image.orientation : 1;
    image.req_orientation = image.orientation;

    const auto [targetWidth, targetHeight] = ImageResampler::fittedSize(int(width), int(height), limits.maxSide);
    ImageResampler resampler(int(width), int(height), targetWidth, targetHeight);
    std::vector<std::uint32_t> band(std::size_t(width) * bandRows);
    std::vector<std::uint8_t> row(std::size_t(width) * 4);
    for (std::uint32_t top = 0; top < height; top += bandRows) {
        const std::uint32_t rows = std::min(bandRows, height - top);
        image.row_offset = int(top);
        image.col_offset = 0;
        if (!TIFFRGBAImageGet(&image, band.data(), width, rows)) return std::nullopt;
        for (std::uint32_t y = 0; y < rows; ++y) {
            const std::uint32_t* packed = band.data() + std::size_t(y) * width;
            for (std::uint32_t x = 0; x < width; ++x) {
                // libtiff hands out premultiplied colour; the resampler takes straight alpha.
                const std::uint32_t alpha = TIFFGetA(packed[x]);
                const auto straight = [alpha](std::uint32_t c) {
                    return std::uint8_t(
                        alpha == 0 || alpha == 255 ? c : std::min<std::uint32_t>(255, (c * 255 + alpha / 2) / alpha));
                };
                row[x * 4] = straight(TIFFGetR(packed[x]));
                row[x * 4 + 1] = straight(TIFFGetG(packed[x]));
                row[x * 4 + 2] = straight(TIFFGetB(packed[x]));
                row[x * 4 + 3] = std::uint8_t(alpha);
            }
            resampler.addRow(row.data());
        }
    }
    return StoredThumbnail{resampler.finish(), orientation};
}

}  // namespace sorvel::PhotoFormatDecoders
