// The measuring's throttled publish step: timing events and a preview with the finished categories' result.
#pragma once

#include "JunkCandidate.h"
#include "JunkCategory.h"
#include "JunkScanCallbacks.h"
#include "JunkScanResult.h"
#include "JunkScanTarget.h"
#include "SorvelScanner/Coverage/ScanCoverage.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace sorvel::JunkMeasuring {

// Changed only by publishMeasuringProgress, for one measuring run.
struct PublishState {
    std::int64_t lastPublishedIndex = -64;
    double lastPublishTime = 0;  // uptime seconds; the run's start at first
    std::optional<std::set<JunkCategory>> lastCompletedSet;
    std::optional<JunkCategory> lastActive;  // at the last publish: the same active category finishes the same set
    std::shared_ptr<const JunkScanResult> lastCompletedResult;
};

// What the publish step reads of the run.
struct PublishInputs {
    const std::vector<const JunkScanTarget*>& targets;  // in measuring order
    const std::vector<JunkCategory>& orderedCategories;
    const std::set<JunkCategory>& requestedCategories;
    const std::vector<ScanCoverage>& coverage;
    const std::vector<JunkCandidate>& candidates;
    const std::vector<std::string>& issues;
    std::int64_t filesChecked = 0;
    double startTime = 0;
};

// Before the location at `index` (the number of targets for the final call): publishes on the first call,
// when a category has just finished, on the final call, and otherwise only once 64 locations and 0.1 seconds
// have passed since the last publish. Publishing sends `files` and `measuring`, then waits for the preview
// (assembled only for a caller that takes previews).
// The caller learns it published from state.lastPublishedIndex == index.
void publishMeasuringProgress(std::int64_t index, const PublishInputs& run, PublishState& state, double now,
                              const JunkScanCallbacks& callbacks);

}  // namespace sorvel::JunkMeasuring
