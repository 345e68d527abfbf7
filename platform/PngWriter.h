// Writes a Bitmap as an 8-bit RGBA PNG file, through libpng, replacing the target atomically.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/SorvelError.h"

namespace sorvel {

class PngError : public SorvelError {
public:
    using SorvelError::SorvelError;
};

// The file cannot be created where asked: no name, no such folder, a folder we may not write to, or something
// other than a regular file in its place.
class PngDestinationError : public PngError {
public:
    using PngError::PngError;
};

// Encoding the image, or writing and putting the finished file in place, failed.
class PngWriteError : public PngError {
public:
    using PngError::PngError;
};

namespace PngWriter {

// The PNG encoding of the image, straight alpha, lossless: the Up filter and zlib's fastest level, strips of rows
// compressed on several threads. Throws PngWriteError for an empty image.
std::vector<std::uint8_t> encode(const Bitmap& image);

// Writes the image to path (relative paths against the current directory) with writeFileAtomically:
// readers see the old file or the whole new one; only a regular file is replaced. New files get 0666 less
// the umask.
void write(const Bitmap& image, const std::string& path);

}  // namespace PngWriter

}  // namespace sorvel
