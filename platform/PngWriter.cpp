#include "platform/PngWriter.h"

#include <fcntl.h>
#include <png.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <string>

#include "platform/AtomicFile.h"
#include "platform/FileError.h"
#include "platform/FileURL.h"
#include "platform/ParallelWork.h"
#include "platform/UniqueFd.h"

namespace sorvel {

namespace {

// Where libpng's output goes: one buffer.
struct Output {
    std::vector<std::uint8_t> bytes;
};

void appendOutput(png_structp png, png_bytep data, png_size_t length) {
    auto* output = static_cast<Output*>(png_get_io_ptr(png));
    try {
        output->bytes.insert(output->bytes.end(), data, data + length);
    } catch (const std::bad_alloc&) {
        png_error(png, "out of memory");  // back to writeChunks' setjmp; nothing may unwind through libpng
    }
}

void flushNothing(png_structp) {}

void noteError(png_structp png, png_const_charp message) {
    auto* reason = static_cast<std::string*>(png_get_error_ptr(png));
    try {
        *reason = message;
    } catch (...) {}
    png_longjmp(png, 1);
}

void ignoreWarning(png_structp, png_const_charp) {}

// The image data: every row behind the Up filter's type byte (a rendered picture's rows resemble the rows above
// them), compressed at zlib's fastest level. Strips of rows are filtered and compressed on several threads, each
// into raw deflate blocks ended by a sync flush (the last strip's finished), so that behind one zlib header and
// followed by the checksum of all filtered rows they form one zlib stream, as pigz makes them.
class ImageData {
public:
    explicit ImageData(const Bitmap& image) : image_(image) {}

    std::vector<std::uint8_t> compress() {
        const auto height = std::size_t(image_.height());
        const std::size_t rowsPerStrip =
            std::max<std::size_t>(kSmallestStrip, (height + kMostThreads * 2 - 1) / (kMostThreads * 2));
        const std::size_t strips = (height + rowsPerStrip - 1) / rowsPerStrip;
        std::vector<Strip> compressed(strips);
        const int threads = image_.byteCount() < kParallelFrom ? 1 : ParallelWork::threadCount(strips, kMostThreads);
        ParallelWork::forEach(strips, threads, [&](std::size_t strip, int) {
            compressStrip(strip * rowsPerStrip, std::min(height, (strip + 1) * rowsPerStrip), strip + 1 == strips,
                          compressed[strip]);
        });

        std::size_t total = 6;
        for (const Strip& strip : compressed) total += strip.bytes.size();
        std::vector<std::uint8_t> stream = {0x78, 0x01};  // deflate, 32 KiB window, fastest level
        stream.reserve(total);
        uLong checksum = adler32(0, nullptr, 0);
        for (const Strip& strip : compressed) {
            stream.insert(stream.end(), strip.bytes.begin(), strip.bytes.end());
            checksum = adler32_combine(checksum, strip.checksum, z_off_t(strip.filteredBytes));
        }
        for (int shift = 24; shift >= 0; shift -= 8) stream.push_back(std::uint8_t(checksum >> shift));
        return stream;
    }

private:
    static constexpr std::size_t kParallelFrom = std::size_t(1) << 18;  // image bytes
    static constexpr std::size_t kMostThreads = 8;
    static constexpr std::size_t kSmallestStrip = 32;  // rows

    struct Strip {
        std::unique_ptr<std::uint8_t[]> room;  // as much as deflate may need; pages become resident as it writes
        std::span<const std::uint8_t> bytes;
        uLong checksum = 0;
        std::size_t filteredBytes = 0;
    };

    void compressStrip(std::size_t first, std::size_t end, bool last, Strip& out) const {
        const std::size_t rowBytes = image_.bytesPerRow();
        std::vector<std::uint8_t> filtered(rowBytes + 1);
        filtered[0] = 2;  // Up
        z_stream stream{};
        if (deflateInit2(&stream, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw PngWriteError("The PNG image could not be encoded: no memory for compression.");
        const std::size_t room = deflateBound(&stream, uLong((end - first) * (rowBytes + 1))) + 64;
        out.room = std::make_unique_for_overwrite<std::uint8_t[]>(room);
        stream.next_out = out.room.get();
        stream.avail_out = uInt(room);
        out.checksum = adler32(0, nullptr, 0);
        for (std::size_t y = first; y < end; ++y) {
            const std::uint8_t* row = image_.row(int(y));
            if (y == 0) {  // the row above the first counts as zeros
                std::copy(row, row + rowBytes, filtered.begin() + 1);
            } else {
                const std::uint8_t* above = image_.row(int(y - 1));
                for (std::size_t i = 0; i < rowBytes; ++i) filtered[i + 1] = std::uint8_t(row[i] - above[i]);
            }
            out.checksum = adler32(out.checksum, filtered.data(), uInt(filtered.size()));
            stream.next_in = filtered.data();
            stream.avail_in = uInt(filtered.size());
            const int flush = y + 1 < end ? Z_NO_FLUSH : (last ? Z_FINISH : Z_SYNC_FLUSH);
            const int result = deflate(&stream, flush);
            if (result == Z_STREAM_ERROR || stream.avail_in != 0) {
                deflateEnd(&stream);
                throw PngWriteError("The PNG image could not be encoded: compression failed.");
            }
        }
        out.bytes = std::span<const std::uint8_t>(out.room.get(), room - stream.avail_out);
        out.filteredBytes = (end - first) * (rowBytes + 1);
        deflateEnd(&stream);
    }

    const Bitmap& image_;
};

// libpng reports failures by jumping back here, so this frame holds nothing that needs destroying. libpng
// writes the signature, the header, the image data prepared beforehand and the end.
bool writeChunks(png_structp png, png_infop info, const Bitmap& image, const std::vector<std::uint8_t>& data) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_IHDR(png, info, png_uint_32(image.width()), png_uint_32(image.height()), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    static constexpr png_byte idat[5] = "IDAT";
    static constexpr png_byte iend[5] = "IEND";
    constexpr std::size_t chunkBytes = std::size_t(1) << 20;
    for (std::size_t start = 0; start < data.size(); start += chunkBytes)
        png_write_chunk(png, idat, data.data() + start, std::min(chunkBytes, data.size() - start));
    png_write_chunk(png, iend, nullptr, 0);
    return true;
}

}  // namespace

std::vector<std::uint8_t> PngWriter::encode(const Bitmap& image) {
    if (image.isEmpty()) throw PngWriteError("The image to save as PNG is empty.");
    const std::vector<std::uint8_t> data = ImageData(image).compress();
    Output output;
    output.bytes.reserve(data.size() + 1024);
    std::string reason = "unknown error";

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &reason, noteError, ignoreWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool encoded = false;
    if (info) {
        png_set_write_fn(png, &output, appendOutput, flushNothing);
        encoded = writeChunks(png, info, image, data);
    }
    png_destroy_write_struct(&png, info ? &info : nullptr);
    if (!encoded) throw PngWriteError("The PNG image could not be encoded: " + reason);
    return std::move(output.bytes);
}

void PngWriter::write(const Bitmap& image, const std::string& path) {
    const FileURL url(path);
    if (path.empty() || path.back() == '/' || url.lastPathComponent().empty())
        throw PngDestinationError(FileError::writing(url, EISDIR).what());
    const FileURL folder = url.deletingLastPathComponent();
    UniqueFd directory(::open(folder.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!directory || ::faccessat(directory.get(), ".", W_OK | X_OK, AT_EACCESS) != 0) {
        throw PngDestinationError(FileError::writing(url, errno).what());
    }
    try {
        requireReplaceable(url);
    } catch (const FileError& error) {
        throw PngDestinationError(error.what());
    }

    const std::vector<std::uint8_t> bytes = encode(image);
    try {
        writeFileAtomically(url, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), 0666);
    } catch (const FileError& error) {
        throw PngWriteError(error.what());
    }
}

}  // namespace sorvel
