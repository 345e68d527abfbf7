// The measuring pace of a running Home scan, and the remaining time it allows: nothing until the pace is steady,
// withdrawn again when it turns erratic or reports stop coming.
#pragma once

#include "SorvelScanner/Junk/ScanTimingProgress.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sorvel {

struct ScanTimeEstimate {
    static constexpr std::size_t maximumSamples = 12;

    std::int64_t completed = 0;  // locations measured, as last accepted
    std::int64_t total = 0;
    double elapsed = 0;  // the scanner's measuring seconds at the last accepted report
    double lastUpdate = 0;  // uptime when the last report was accepted
    std::vector<double> samples = {};  // seconds per location, oldest first
    bool finishing = false;

    // Folds one timing report in at uptime `now`; a report that shows no progress changes nothing.
    void apply(const ScanTimingProgress& report, double now);
    std::optional<double> remainingSeconds(double now) const;
    // "Finishing scan…", "Estimating time remaining…", "Less than a minute remaining" or "About 3 minutes
    // remaining".
    std::string remainingText(double now) const;
    // "1,204 files checked · Less than a minute remaining · 2:05 elapsed".
    std::string lines(std::int64_t filesChecked, std::int64_t elapsedSeconds, double now) const;

    bool operator==(const ScanTimeEstimate&) const = default;
};

}  // namespace sorvel
