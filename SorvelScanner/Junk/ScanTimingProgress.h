// One timing event of a running scan: a stage change, measuring counts, entries, files checked, or finishing.
#pragma once

#include "ScanStage.h"

#include <cstdint>

namespace sorvel {

struct ScanTimingProgress {
    enum class Case { stage, measuring, entries, files, finishing };

    Case kind = Case::finishing;
    ScanStage stage = ScanStage::applications;  // stage
    std::int64_t completed = 0;  // measuring: locations measured so far
    std::int64_t total = 0;  // measuring: locations of the current stage
    double elapsed = 0;  // measuring: seconds
    std::int64_t count = 0;  // entries in the location being measured; files checked in the whole scan

    static ScanTimingProgress stageEvent(ScanStage stage) { return {Case::stage, stage, 0, 0, 0, 0}; }
    static ScanTimingProgress measuring(std::int64_t completed, std::int64_t total, double elapsed) {
        return {Case::measuring, ScanStage::applications, completed, total, elapsed, 0};
    }
    static ScanTimingProgress entries(std::int64_t count) {
        return {Case::entries, ScanStage::applications, 0, 0, 0, count};
    }
    static ScanTimingProgress files(std::int64_t count) {
        return {Case::files, ScanStage::applications, 0, 0, 0, count};
    }
    static ScanTimingProgress finishing() { return {}; }

    bool operator==(const ScanTimingProgress&) const = default;
};

}  // namespace sorvel
