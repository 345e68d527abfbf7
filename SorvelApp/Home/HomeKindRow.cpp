/*
 * Turns the byte counts of a row into ring fractions and sorts rows for the list by value, so the
 * caller's rows stay as they were.
 */
#include "SorvelApp/Home/HomeKindRow.h"

#include <algorithm>

namespace sorvel {

std::array<double, 4> HomeKindRow::segmentFractions(std::int64_t total) const {
    if (total <= 0) return {0, 0, 0, 0};
    // Negative counts become 0, so with a total of 200 a count of -5 gives 0 and 50 gives 0.25.
    const auto share = [total](std::int64_t bytes) {
        return static_cast<double>(std::max<std::int64_t>(bytes, 0)) / static_cast<double>(total);
    };
    return {share(summary.readyBytes), share(summary.quitBytes), share(summary.waitingBytes),
            share(summary.needsCheckBytes)};
}

std::vector<HomeKindRow> HomeKindRow::ordered(std::vector<HomeKindRow> rows) {
    std::stable_sort(rows.begin(), rows.end(), [](const HomeKindRow& a, const HomeKindRow& b) {
        if (a.scanned != b.scanned) return a.scanned;
        // Two unscanned rows compare as equal whatever their bytes, so the stable sort leaves them
        // in input order.
        if (!a.scanned) return false;
        const std::int64_t left = a.summary.discoveredBytes, right = b.summary.discoveredBytes;
        if ((left != 0) != (right != 0)) return left != 0;
        return left > right;
    });
    return rows;
}

}  // namespace sorvel
