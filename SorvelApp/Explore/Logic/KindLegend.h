// The category legend of a tree's file kinds: bytes per category, larger sums first.
#pragma once

#include "file_kinds/FileKind.h"
#include "file_kinds/KindCategory.h"

#include <cstdint>
#include <vector>

namespace sorvel::KindLegend {

struct Entry {
    KindCategory category = KindCategory::other;
    std::int64_t bytes = 0;  // sum of totalSize of the category's kinds that hold bytes

    bool operator==(const Entry&) const = default;
};

// One entry per category that has a kind with bytes; larger sums first, equal sums in the ascending
// text order of the category's raw value ("audio" before "video").
std::vector<Entry> entries(const std::vector<FileKind>& kinds);

}  // namespace sorvel::KindLegend
