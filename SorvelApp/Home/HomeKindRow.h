// One row of the Home kinds list: a category's totals, how much of it was looked through, its ring and
// its place in the list.
#pragma once

#include "SorvelApp/Home/HomeJunkSummary.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace sorvel {

struct HomeKindRow {
    std::string key;  // the category's raw value
    bool scanned = false;
    HomeJunkSummary summary{std::vector<HomeJunkSummary::Item>{}};
    std::int64_t toLookThrough = 0;
    std::int64_t locations = 0;

    // Ready, quit, waiting and needs-check bytes over the total; zeros for a total below 1.
    std::array<double, 4> segmentFractions(std::int64_t total) const;
    // Scanned rows with bytes, largest first; then scanned rows without; then the rest; ties keep input order.
    static std::vector<HomeKindRow> ordered(std::vector<HomeKindRow> rows);

    bool operator==(const HomeKindRow&) const = default;
};

}  // namespace sorvel
