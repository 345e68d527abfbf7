// What a HEIF file's boxes say about the pictures it will decode to, read before libheif decodes anything.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace sorvel::HeifPreflight {

using Size = std::pair<int64_t, int64_t>;

struct Facts {
    // Width and height of the sequence parameter set of every 'hvcC' item property.
    std::vector<Size> codedSizes;
    // The output size a 'grid' primary item declares; nothing for a single coded picture.
    std::optional<Size> gridOutput;
};

// Nothing when the boxes or a parameter set are malformed, when the primary item is neither an HEVC
// picture ('hvc1') nor a grid of them, or when no HEVC configuration is found.
std::optional<Facts> inspect(std::span<const std::uint8_t> file);

}  // namespace sorvel::HeifPreflight
