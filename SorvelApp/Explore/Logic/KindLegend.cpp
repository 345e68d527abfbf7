/*
 * Adds up the bytes of the file kinds per category in a map, then copies the sums into a list
 * sorted for display.
 */
#include "SorvelApp/Explore/Logic/KindLegend.h"

#include <algorithm>
#include <limits>
#include <map>

namespace sorvel::KindLegend {

std::vector<Entry> entries(const std::vector<FileKind>& kinds) {
    std::map<KindCategory, std::int64_t> sums;
    for (const FileKind& kind : kinds) {
        // Keeps categories without bytes out of the map, and keeps the subtraction below from
        // overflowing on a negative size.
        if (kind.totalSize <= 0) continue;
        std::int64_t& sum = sums[kind.category];
        // Held at the top rather than wrapping.
        sum = sum > std::numeric_limits<std::int64_t>::max() - kind.totalSize ? std::numeric_limits<std::int64_t>::max()
                                                                              : sum + kind.totalSize;
    }
    std::vector<Entry> list;
    for (const auto& [category, bytes] : sums) list.push_back({category, bytes});
    // std::sort is not stable, so the comparison itself has to settle equal sums.
    std::sort(list.begin(), list.end(), [](const Entry& a, const Entry& b) {
        if (a.bytes != b.bytes) return a.bytes > b.bytes;
        return rawValue(a.category) < rawValue(b.category);
    });
    return list;
}

}  // namespace sorvel::KindLegend
