#include "platform/PngWriter.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include "platform/AtomicFile.h"
#include "platform/FileError.h"
#include "platform/FileURL.h"
#include "platform/UniqueFd.h"

namespace sorvel {

namespace {

// Where libpng's output goes: one growing buffer, so the image is compressed once.
struct Output {
    std::vector<std::uint8_t> bytes;
};

void appendOutput(png_structp png, png_bytep data, png_size_t length) {
    auto* output = static_cast<Output*>(png_get_io_ptr(png));
    try {
        output->bytes.insert(output->bytes.end(), data, data + length);
    } catch (const std::bad_alloc&) {
        png_error(png, "out of memory");  // back to encodeRows' setjmp; nothing may unwind through libpng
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

// libpng reports failures by jumping back here, so this frame holds nothing that needs destroying. The Up
// filter and the fastest compression: a rendered picture's rows resemble the rows above them, and the file is
// written for a script that wants it soon, not for the smallest size.
bool encodeRows(png_structp png, png_infop info, const Bitmap& image, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_IHDR(png, info, png_uint_32(image.width()), png_uint_32(image.height()), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_set_compression_level(png, 1);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, info);
    return true;
}

}  // namespace

std::vector<std::uint8_t> PngWriter::encode(const Bitmap& image) {
    if (image.isEmpty()) throw PngWriteError("The image to save as PNG is empty.");
    std::vector<png_bytep> rows(std::size_t(image.height()));
    for (int y = 0; y < image.height(); ++y) rows[std::size_t(y)] = const_cast<png_bytep>(image.row(y));
    Output output;
    output.bytes.reserve(image.byteCount() / 4);  // a typical picture compresses to less
    std::string reason = "unknown error";

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &reason, noteError, ignoreWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool encoded = false;
    if (info) {
        png_set_write_fn(png, &output, appendOutput, flushNothing);
        encoded = encodeRows(png, info, image, rows.data());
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

    const std::vector<std::uint8_t> bytes = encode(image);
    try {
        writeFileAtomically(url, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), 0666);
    } catch (const FileError& error) {
        throw PngWriteError(error.what());
    }
}

}  // namespace sorvel
