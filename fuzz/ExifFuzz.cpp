// EXIF blocks and JPEG streams: any bytes give an orientation from 1 to 8.
#include "SorvelScanner/SimilarPhotos/ImageOrientation.h"

#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace sorvel;
    const std::span<const std::uint8_t> bytes(data, size);
    for (const int orientation : {ImageOrientation::fromExif(bytes), ImageOrientation::fromJpeg(bytes)})
        if (orientation < 1 || orientation > 8) std::abort();
    return 0;
}
