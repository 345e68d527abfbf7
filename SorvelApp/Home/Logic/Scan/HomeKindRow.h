// One row of the Home kinds list: a kind of temporary files, whether the scan covered it and what it found.
#pragma once

#include "SorvelApp/Home/Logic/Common/HomeJunkSummary.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace sorvel {

struct HomeKindRow {
    std::string key = {};  // the kind's raw name
    bool scanned = false;
    HomeJunkSummary summary{std::vector<HomeJunkSummary::Item>{}};
    std::int64_t toLookThrough = 0;  // locations that are not found temporary files
    std::int64_t locations = 0;

    // Ready, quit, waiting and needs-check bytes over `total`; all 0 when `total` is not positive.
    std::array<double, 4> segmentFractions(std::int64_t total) const;
    // Scanned rows with bytes first, largest first, then scanned rows without, then the rest; stable.
    static std::vector<HomeKindRow> ordered(std::vector<HomeKindRow> rows);

    bool operator==(const HomeKindRow&) const = default;
};

}  // namespace sorvel
