// The boxes of a HEIF file, read before libheif sees it.
#include "SorvelScanner/SimilarPhotos/HeifPreflight.h"

#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    sorvel::HeifPreflight::inspect(std::span<const std::uint8_t>(data, size));
    return 0;
}
