/*
 * Works out the rows of the kinds panel: sums, shares, order, texts and highlight state. Figures
 * are forced into range instead of failing, so a sum stops at the largest 64-bit value and a share
 * stays between 0 and 100. Both row texts take the total from the caller, which has to pass the
 * same one for shares to be comparable.
 */
#include "SorvelApp/Explore/Logic/FileKindsList.h"

#include "SorvelApp/Explore/Logic/ExploreText.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace sorvel::FileKindsList {

std::int64_t total(const std::vector<FileKind>& kinds) {
    std::int64_t sum = 0;
    for (const FileKind& kind : kinds) {
        // Compares by subtraction because adding first could already overflow. The test for a
        // positive size comes first, since the maximum minus a negative size would overflow too.
        if (kind.totalSize > 0 && sum > std::numeric_limits<std::int64_t>::max() - kind.totalSize)
            return std::numeric_limits<std::int64_t>::max();
        sum += kind.totalSize;
    }
    return sum;
}

// A part of 1 in a total of 8 gives "12.5%". A part of 300 in 200 is held at 100, a negative part
// at 0, and a total below 1 skips the division.
std::string percentage(std::int64_t part, std::int64_t total) {
    double value = 0;
    if (total >= 1) {
        const double share = static_cast<double>(part) / static_cast<double>(total);
        value = share >= 1 ? 100 : std::max(share, 0.0) * 100;
    }
    return ExploreText::percent(value);
}

std::vector<FileKind> listedKinds(const std::vector<FileKind>& kinds) {
    std::vector<FileKind> listed;
    std::copy_if(kinds.begin(), kinds.end(), std::back_inserter(listed),
                 [](const FileKind& kind) { return kind.totalSize > 0 || kind.fileCount > 0; });
    std::stable_sort(listed.begin(), listed.end(),
                     [](const FileKind& a, const FileKind& b) { return a.totalSize > b.totalSize; });
    return listed;
}

std::string categoryFigures(const KindLegend::Entry& entry, std::int64_t total) {
    return ExploreText::bytes(entry.bytes) + " · " + percentage(entry.bytes, total);
}

std::string kindFigures(const FileKind& kind, std::int64_t total) {
    return ExploreText::bytes(kind.totalSize) + " · " + ExploreText::count(kind.fileCount) + " files · " +
           percentage(kind.totalSize, total);
}

bool isHighlighted(KindCategory category, const std::vector<FileKind>& kinds,
                   const std::set<std::int32_t>& highlighted) {
    // Without this, a category that has no kinds would yield an empty id set, equal the empty
    // highlight and appear highlighted.
    if (highlighted.empty()) return false;
    std::set<std::int32_t> ids;
    for (const FileKind& kind : kinds)
        if (kind.category == category) ids.insert(kind.id);
    return ids == highlighted;
}

bool isHighlighted(const FileKind& kind, const std::set<std::int32_t>& highlighted) {
    return highlighted == std::set<std::int32_t>{kind.id};
}

ColorRGB8 colorBytes(double red, double green, double blue) {
    const auto byte = [](double component) {
        // std::clamp lets NaN through, and rounding it gives no defined number, so it is replaced
        // first. Infinity becomes 0 here as well, not 255. A component of 0.5 gives 127.5 and
        // rounds to 128.
        if (!std::isfinite(component)) component = 0;
        return static_cast<std::uint8_t>(std::lround(std::clamp(component, 0.0, 1.0) * 255.0));
    };
    return {byte(red), byte(green), byte(blue)};
}

}  // namespace sorvel::FileKindsList
