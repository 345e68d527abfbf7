/*
 * Scales a row's byte counts to bar fractions and sorts rows for the list, working only on what it
 * is given.
 */
#include "SorvelApp/Home/Logic/Scan/HomeKindRow.h"

#include <algorithm>

namespace sorvel {

std::array<double, 4> HomeKindRow::segmentFractions(std::int64_t total) const {
    if (total <= 0) return {0, 0, 0, 0};
    // Negative counts become 0. The parts need not add up to 1: 200 ready bytes over a total of
    // 800 give 0.25.
    const auto part = [total](std::int64_t bytes) {
        return static_cast<double>(std::max<std::int64_t>(0, bytes)) / static_cast<double>(total);
    };
    return {part(summary.readyBytes), part(summary.quitBytes), part(summary.waitingBytes),
            part(summary.needsCheckBytes)};
}

std::vector<HomeKindRow> HomeKindRow::ordered(std::vector<HomeKindRow> rows) {
    // 0: scanned with bytes, 1: scanned without, 2: not scanned.
    const auto rank = [](const HomeKindRow& row) {
        if (!row.scanned) return 2;
        return row.summary.discoveredBytes != 0 ? 0 : 1;
    };
    std::stable_sort(rows.begin(), rows.end(), [&](const HomeKindRow& a, const HomeKindRow& b) {
        if (rank(a) != rank(b)) return rank(a) < rank(b);
        // Size matters in rank 0 alone; in the other ranks rows compare equal and keep their
        // incoming order.
        return rank(a) == 0 && a.summary.discoveredBytes > b.summary.discoveredBytes;
    });
    return rows;
}

}  // namespace sorvel
