// Photo files of every supported format through the thumbnail path, header checks first.
#include "SorvelScanner/SimilarPhotos/PhotoDecoder.h"

#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto thumbnail = sorvel::PhotoDecoder::thumbnail(std::span<const std::uint8_t>(data, size), 64, 1 << 22);
    if (thumbnail && (thumbnail->width() > 64 || thumbnail->height() > 64)) std::abort();
    return 0;
}
