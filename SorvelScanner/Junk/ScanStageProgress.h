// The stage progress a scan's timing events fold into: a fraction that never moves back, and its label.
#pragma once

#include "ScanStage.h"
#include "ScanTimingProgress.h"

#include <cstdint>
#include <optional>
#include <string>

namespace sorvel {

struct ScanStageProgress {
    bool deep = false;
    std::optional<ScanStage> stage;
    std::int64_t completed = 0;
    std::int64_t total = 0;
    double reached = 0;  // the highest fraction so far
    std::int64_t entriesInLocation = 0;
    std::int64_t filesChecked = 0;  // the highest count reported

    explicit ScanStageProgress(bool deep = false) : deep(deep) {}

    int stepCount() const { return ScanStages::count(deep); }
    // Folds one event in; an event it refuses (a stage going back, impossible counts) changes nothing.
    void apply(const ScanTimingProgress& event);
    double fraction() const { return reached; }
    // "Preparing scan…", or "Step 2 of 3 · Finding caches and logs".
    std::string label() const;

    bool operator==(const ScanStageProgress&) const = default;
};

}  // namespace sorvel
