// Test pictures and their encodings in every format the photo decoder reads, with orientation metadata.
#pragma once

#include "platform/Bitmap.h"
#include "platform/PngWriter.h"

#include <libheif/heif.h>
#include <tiffio.h>
#include <turbojpeg.h>
#include <unistd.h>
#include <webp/encode.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace sorvel::testing {

using Bytes = std::vector<std::uint8_t>;

// The list is braced bytes, so callers cast wider values down themselves; a narrowing value inside
// the braces would not compile.
inline void append(Bytes& out, std::initializer_list<std::uint8_t> bytes) {
    for (std::uint8_t b : bytes) out.push_back(b);
}

// Smooth shapes and bands, so that its hash has structure and survives scaling and recompression.
inline Bitmap patternImage(int width, int height, int seed = 0) {
    Bitmap image(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double u = double(x) / width;
            const double v = double(y) / height;
            // Sine and cosine are shifted from -1..1 to 0..1, so 255 times them fits a byte. The
            // seed changes the number and slant of the bands. With seed 0, pixel (0, 0) has a =
            // 0.5 and b = 1 and becomes {127, 255, 255, 255}.
            const double a = std::sin((u * (3 + seed) + v * (1 + seed % 3)) * 3.14159) * 0.5 + 0.5;
            const double b = std::cos((v * (2 + seed % 4) - u * 1.5) * 3.14159) * 0.5 + 0.5;
            // Alpha is 255 throughout, so a format that drops it, such as JPEG, loses nothing.
            image.setPixel(x, y, {std::uint8_t(255 * a), std::uint8_t(255 * b), std::uint8_t(255 * (1 - u * v)), 255});
        }
    }
    return image;
}

// The stored pixels that display as `shown` under `orientation` (the inverse of what viewers apply).
inline Bitmap storedFor(const Bitmap& shown, int orientation) {
    const int W = shown.width();
    const int H = shown.height();
    // Orientations 5 to 8 exchange rows and columns, so a 4 x 3 picture is stored as 3 x 4.
    const bool swaps = orientation >= 5;
    Bitmap stored(swaps ? H : W, swaps ? W : H);
    for (int y = 0; y < stored.height(); ++y) {
        for (int x = 0; x < stored.width(); ++x) {
            int dx = x, dy = y;  // where stored (x, y) appears on screen
            // Orientation 1 has no case and leaves the position unchanged. For a shown size of 4 x
            // 3 and orientation 6, stored (0, 0) takes shown (3, 0), the top right corner, and
            // stored (2, 3) takes shown (0, 2), the bottom left one.
            switch (orientation) {
            case 2: dx = W - 1 - x; break;
            case 3:
                dx = W - 1 - x;
                dy = H - 1 - y;
                break;
            case 4: dy = H - 1 - y; break;
            case 5:
                dx = y;
                dy = x;
                break;  // rows become columns
            case 6:
                dx = W - 1 - y;
                dy = x;
                break;  // row 0 is the right-hand side
            case 7:
                dx = W - 1 - y;
                dy = H - 1 - x;
                break;  // row 0 right, column 0 bottom
            case 8:
                dx = y;
                dy = H - 1 - x;
                break;  // row 0 is the left-hand side
            }
            stored.setPixel(x, y, shown.pixel(dx, dy));
        }
    }
    return stored;
}

// A TIFF-structured EXIF block with one IFD0 entry: Orientation.
inline Bytes exifTiff(int orientation, bool bigEndian = true) {
    auto u16 = [&](Bytes& b, unsigned v) {
        if (bigEndian) {
            b.push_back(std::uint8_t(v >> 8));
            b.push_back(std::uint8_t(v));
        } else {
            b.push_back(std::uint8_t(v));
            b.push_back(std::uint8_t(v >> 8));
        }
    };
    // Built from two u16 halves, so 8 becomes 00 00 00 08 in big-endian order and 08 00 00 00 in
    // little-endian order.
    auto u32 = [&](Bytes& b, std::uint32_t v) {
        if (bigEndian) {
            u16(b, v >> 16);
            u16(b, v & 0xFFFF);
        } else {
            u16(b, v & 0xFFFF);
            u16(b, v >> 16);
        }
    };
    Bytes b;
    // A reader picks the byte order of all later numbers from these two letters, so they must
    // agree with what u16 and u32 write.
    b.push_back(bigEndian ? 'M' : 'I');
    b.push_back(bigEndian ? 'M' : 'I');
    u16(b, 42);
    // Offset of IFD0 from the start of the block; the header takes 2 + 2 + 4 = 8 bytes, so the
    // directory follows directly.
    u32(b, 8);
    u16(b, 1);  // one entry
    u16(b, 0x0112);  // Orientation
    u16(b, 3);  // SHORT
    u32(b, 1);  // count
    // A SHORT sits in the first two bytes of the four-byte value field in either byte order, which
    // is why it is not written as one u32.
    u16(b, unsigned(orientation));
    u16(b, 0);  // padding of the value field
    u32(b, 0);  // no next IFD
    return b;
}

// Inserts an APP1 segment directly after the SOI marker and copies the rest unchanged. The picture
// is not turned, so it must already hold the stored pixels, as storedFor makes them.
inline Bytes withJpegExif(const Bytes& jpeg, int orientation, bool bigEndian = true) {
    Bytes payload = {'E', 'x', 'i', 'f', 0, 0};
    const Bytes tiff = exifTiff(orientation, bigEndian);
    payload.insert(payload.end(), tiff.begin(), tiff.end());
    // The length counts its own two bytes but not the FF E1 marker: 6 + 26 + 2 = 34. JPEG wants
    // the high byte first, 00 22, whatever order the TIFF block uses.
    const std::size_t length = payload.size() + 2;
    Bytes out(jpeg.begin(), jpeg.begin() + 2);  // SOI
    append(out, {0xFF, 0xE1, std::uint8_t(length >> 8), std::uint8_t(length & 0xFF)});
    out.insert(out.end(), payload.begin(), payload.end());
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

inline Bytes encodeJpeg(const Bitmap& image, int quality = 90, int orientation = 1) {
    tjhandle handle = tjInitCompress();
    // Starting from null without flags, TurboJPEG allocates the output itself, so it is released
    // with tjFree once the bytes are copied.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    const int rc = tjCompress2(handle, image.data(), image.width(), int(image.bytesPerRow()), image.height(), TJPF_RGBA,
                               &buffer, &size, TJSAMP_420, quality, 0);
    tjDestroy(handle);
    if (rc != 0) throw std::runtime_error("jpeg encoding failed");
    Bytes out(buffer, buffer + size);
    tjFree(buffer);
    return orientation == 1 ? out : withJpegExif(out, orientation);
}

// The pixels of a JPEG, at full size or shrunk by 2, 4 or 8 by the decoder's scaling.
inline Bitmap decodeJpeg(const Bytes& jpeg, int denominator = 1) {
    tjhandle handle = tjInitDecompress();
    int w = 0, h = 0, sub = 0, cs = 0;
    tjDecompressHeader3(handle, jpeg.data(), jpeg.size(), &w, &h, &sub, &cs);
    // Rounds up as TurboJPEG's scaled sizes do: 101 at denominator 4 gives 104 / 4 = 26. The
    // decoder picks the largest scale that fits the size asked for, so 25 would make it choose a
    // smaller one.
    w = (w + denominator - 1) / denominator;
    h = (h + denominator - 1) / denominator;
    Bitmap image(w, h);
    const int rc = tjDecompress2(handle, jpeg.data(), jpeg.size(), image.data(), w, 0, h, TJPF_RGBA, 0);
    // A warning still leaves decoded pixels, so it does not count as failure. The error code is
    // read before tjDestroy ends the handle.
    const bool failed = rc != 0 && tjGetErrorCode(handle) != TJERR_WARNING;
    tjDestroy(handle);
    if (failed) throw std::runtime_error("jpeg decoding failed");
    return image;
}

// The CRC that PNG chunks carry, computed bit by bit; the start value of all ones and the final
// inversion are part of its definition.
inline std::uint32_t crc32(const std::uint8_t* data, std::size_t length) {
    std::uint32_t crc = 0xFFFFFFFF;
    for (std::size_t i = 0; i < length; ++i) {
        crc ^= data[i];
        // 0 - (crc & 1) is all ones when the low bit is set and 0 otherwise, so the polynomial is
        // mixed in for set bits without a branch.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    return ~crc;
}

inline Bytes encodePng(const Bitmap& image, int orientation = 1) {
    Bytes png = PngWriter::encode(image);
    if (orientation == 1) return png;
    // An eXIf chunk right after IHDR (8 signature bytes + 25 bytes of IHDR chunk).
    const Bytes exif = exifTiff(orientation);
    Bytes chunk;
    const std::uint32_t length = std::uint32_t(exif.size());
    // PNG numbers are big-endian, and the length covers the data alone, not the type or the CRC:
    // 26 is written as 00 00 00 1A.
    append(chunk,
           {std::uint8_t(length >> 24), std::uint8_t(length >> 16), std::uint8_t(length >> 8), std::uint8_t(length)});
    append(chunk, {'e', 'X', 'I', 'f'});
    chunk.insert(chunk.end(), exif.begin(), exif.end());
    // The CRC covers type and data, so the four length bytes at the front are skipped.
    const std::uint32_t crc = crc32(chunk.data() + 4, chunk.size() - 4);
    append(chunk, {std::uint8_t(crc >> 24), std::uint8_t(crc >> 16), std::uint8_t(crc >> 8), std::uint8_t(crc)});
    // IHDR has to stay the first chunk, so 33 is the earliest place where another one can go.
    png.insert(png.begin() + 33, chunk.begin(), chunk.end());
    return png;
}

// A path that cannot be opened gives an empty vector, not an exception.
inline Bytes readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline void writeAll(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

// The picture goes through a temporary file, with the process id in its name to keep test
// processes that run at the same time apart. Deflate is lossless, so the pixels survive exactly.
inline Bytes encodeTiff(const Bitmap& image, int orientation = 1) {
    const std::string path =
        (std::filesystem::temp_directory_path() / ("sorvel-tiff-" + std::to_string(::getpid()) + ".tif")).string();
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    if (!tiff) throw std::runtime_error("tiff open failed");
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, std::uint32_t(image.width()));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, std::uint32_t(image.height()));
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 4);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // Declares the fourth sample as alpha that is not multiplied into the colours.
    std::uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extra);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, std::uint16_t(orientation));
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 16);
    for (int y = 0; y < image.height(); ++y) {
        TIFFWriteScanline(tiff, const_cast<std::uint8_t*>(image.row(y)), std::uint32_t(y), 0);
    }
    // Closing writes out the last strip and the directory, so it must come before the file is read
    // back.
    TIFFClose(tiff);
    Bytes bytes = readAll(path);
    std::filesystem::remove(path);
    return bytes;
}

// Writes a RIFF chunk with a little-endian size. The size field leaves the padding byte out: 5
// bytes of data give a size of 5 but take 4 + 4 + 5 + 1 = 14 bytes.
inline void appendChunk(Bytes& out, const char* fourcc, const std::uint8_t* data, std::size_t size) {
    out.insert(out.end(), fourcc, fourcc + 4);
    const std::uint32_t length = std::uint32_t(size);
    append(out,
           {std::uint8_t(length), std::uint8_t(length >> 8), std::uint8_t(length >> 16), std::uint8_t(length >> 24)});
    out.insert(out.end(), data, data + size);
    if (size % 2) out.push_back(0);
}

inline Bytes encodeWebp(const Bitmap& image, int quality = 80, int orientation = 1) {
    std::uint8_t* output = nullptr;
    const std::size_t size =
        WebPEncodeRGBA(image.data(), image.width(), image.height(), int(image.bytesPerRow()), float(quality), &output);
    if (size == 0) throw std::runtime_error("webp encoding failed");
    Bytes simple(output, output + size);
    WebPFree(output);
    if (orientation == 1) return simple;
    // The extended layout: VP8X (with the EXIF flag), the image chunk(s) of the simple file, EXIF.
    Bytes body = {'W', 'E', 'B', 'P'};
    // VP8X stores the canvas size minus one in 24 bits, low byte first: a width of 300 becomes
    // 299, or 2B 01 00.
    const std::uint32_t w = std::uint32_t(image.width() - 1);
    const std::uint32_t h = std::uint32_t(image.height() - 1);
    const std::uint8_t vp8x[10] = {0x08,
                                   0,
                                   0,
                                   0,
                                   std::uint8_t(w),
                                   std::uint8_t(w >> 8),
                                   std::uint8_t(w >> 16),
                                   std::uint8_t(h),
                                   std::uint8_t(h >> 8),
                                   std::uint8_t(h >> 16)};
    appendChunk(body, "VP8X", vp8x, sizeof vp8x);
    // Skips the 12-byte header of the simple file, since body already starts with 'WEBP' and gets
    // a new size below.
    body.insert(body.end(), simple.begin() + 12, simple.end());
    const Bytes exif = exifTiff(orientation, false);
    appendChunk(body, "EXIF", exif.data(), exif.size());
    Bytes out = {'R', 'I', 'F', 'F'};
    // The RIFF size counts from 'WEBP' on, not the 8 bytes before it, so it is known once the last
    // chunk is in body.
    const std::uint32_t riff = std::uint32_t(body.size());
    append(out, {std::uint8_t(riff), std::uint8_t(riff >> 8), std::uint8_t(riff >> 16), std::uint8_t(riff >> 24)});
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// Lets a test ask first, because encodeHeic throws when libheif has no HEVC encoder.
inline bool canEncodeHeic() { return heif_have_encoder_for_format(heif_compression_HEVC) != 0; }

inline Bytes encodeHeic(const Bitmap& image, int quality = 70, int orientation = 1) {
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    if (heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code != heif_error_Ok) {
        heif_context_free(context);
        throw std::runtime_error("no HEVC encoder");
    }
    heif_encoder_set_lossy_quality(encoder, quality);
    heif_image* picture = nullptr;
    heif_image_create(image.width(), image.height(), heif_colorspace_RGB, heif_chroma_interleaved_RGB, &picture);
    heif_image_add_plane(picture, heif_channel_interleaved, image.width(), image.height(), 8);
    int stride = 0;
    std::uint8_t* plane = heif_image_get_plane(picture, heif_channel_interleaved, &stride);
    for (int y = 0; y < image.height(); ++y) {
        // Copies three of a pixel's four bytes, leaving alpha out. Rows advance by the plane's
        // stride, which can be wider than width * 3.
        for (int x = 0; x < image.width(); ++x) std::memcpy(plane + y * stride + x * 3, image.row(y) + x * 4, 3);
    }
    heif_encoding_options* options = heif_encoding_options_alloc();
    // heif_orientation uses the EXIF numbers 1 to 8, so the value is cast directly.
    options->image_orientation = heif_orientation(orientation);
    const heif_error encoded = heif_context_encode_image(context, picture, encoder, options, nullptr);
    heif_encoding_options_free(options);
    heif_image_release(picture);
    heif_encoder_release(encoder);
    Bytes out;
    // The lambda captures nothing, so it can serve as a C callback; it reaches the output vector
    // through the user pointer.
    heif_writer writer{1, [](heif_context*, const void* data, size_t size, void* user) {
                           auto* bytes = static_cast<Bytes*>(user);
                           const auto* p = static_cast<const std::uint8_t*>(data);
                           bytes->insert(bytes->end(), p, p + size);
                           return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
                       }};
    // After a failed encoding nothing is written and out stays empty, so the check below covers
    // that case too, once the context has been freed.
    if (encoded.code == heif_error_Ok) heif_context_write(context, &writer, &out);
    heif_context_free(context);
    if (out.empty()) throw std::runtime_error("heic encoding failed");
    return out;
}

// Mean absolute difference of all colour channels; images of one size.
inline double meanDifference(const Bitmap& a, const Bitmap& b) {
    // Unequal sizes score the largest possible difference, so they exceed any limit below 255.
    if (a.width() != b.width() || a.height() != b.height()) return 255;
    double total = 0;
    for (std::size_t i = 0; i < a.byteCount(); ++i) {
        if (i % 4 != 3) total += std::abs(int(a.data()[i]) - int(b.data()[i]));
    }
    // Alpha is left out, so the divisor is three quarters of the bytes. A 2 x 2 picture has 16
    // bytes, 12 of them colour, and a total of 24 gives 2.
    return total / (double(a.byteCount()) * 3 / 4);
}

}  // namespace sorvel::testing
