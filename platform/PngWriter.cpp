#include "platform/PngWriter.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include "platform/AtomicFile.h"
#include "platform/FileError.h"
#include "platform/FileURL.h"
#include "platform/UniqueFd.h"

namespace sorvel {

namespace {

// libpng's simplified API keeps its setjmp handling inside libpng, away from our destructors.
bool encodeInto(png_image& info, const Bitmap& image, void* memory, png_alloc_size_t& size) {
    return png_image_write_to_memory(&info, memory, &size, 0, image.data(), png_int_32(image.bytesPerRow()), nullptr) !=
           0;
}

}  // namespace

std::vector<std::uint8_t> PngWriter::encode(const Bitmap& image) {
    if (image.isEmpty()) throw PngWriteError("The image to save as PNG is empty.");
    png_image info;
    std::memset(&info, 0, sizeof info);
    info.version = PNG_IMAGE_VERSION;
    info.width = png_uint_32(image.width());
    info.height = png_uint_32(image.height());
    info.format = PNG_FORMAT_RGBA;

    png_alloc_size_t size = 0;
    std::vector<std::uint8_t> bytes;
    bool encoded = encodeInto(info, image, nullptr, size);
    if (encoded) {
        bytes.resize(size);
        encoded = encodeInto(info, image, bytes.data(), size);
    }
    if (!encoded) {
        const std::string reason = info.message;
        png_image_free(&info);
        throw PngWriteError("The PNG image could not be encoded: " + reason);
    }
    bytes.resize(size);
    return bytes;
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
