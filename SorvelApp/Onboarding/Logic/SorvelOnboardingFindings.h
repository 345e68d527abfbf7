// What the first-run guide's first scan found, counted as Home counts it: the total, the part ready to clean and one
// row per place.
#pragma once

#include "SorvelScanner/Junk/JunkScanResult.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvel {

struct SorvelOnboardingFindings {
    struct Row {
        std::string title;
        std::int64_t bytes = 0;
        bool operator==(const Row&) const = default;
    };
    struct Extra {
        std::string title;
        std::int64_t bytes = 0;
    };

    // The row of Home's card for the app data a Full scan lists.
    static constexpr std::string_view appDataTitle = "App data to manage";

    std::int64_t total = 0;
    std::int64_t readyBytes = 0;
    std::vector<Row> rows;  // largest first

    bool operator==(const SorvelOnboardingFindings&) const = default;

    static SorvelOnboardingFindings make(const std::optional<JunkScanResult>& result, const std::vector<Extra>& extra);
};

}  // namespace sorvel
