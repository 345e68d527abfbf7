// One file kind of a classified tree: its label, colour, category and the size and count of its files.
#pragma once

#include "file_kinds/ColorRGB8.h"
#include "file_kinds/KindCategory.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace sorvel {

struct FileKind {
    std::int32_t id = 0;
    std::string name;
    ColorRGB8 color;
    std::int64_t totalSize = 0;
    std::int64_t fileCount = 0;
    KindCategory category = KindCategory::other;

    bool operator==(const FileKind&) const = default;
};

}  // namespace sorvel

template <>
struct std::hash<sorvel::FileKind> {
    std::size_t operator()(const sorvel::FileKind& k) const noexcept {
        std::size_t h = std::hash<std::int32_t>{}(k.id);
        auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
        mix(std::hash<std::string>{}(k.name));
        mix(std::hash<sorvel::ColorRGB8>{}(k.color));
        mix(std::hash<std::int64_t>{}(k.totalSize));
        mix(std::hash<std::int64_t>{}(k.fileCount));
        mix(std::hash<sorvel::KindCategory>{}(k.category));
        return h;
    }
};
