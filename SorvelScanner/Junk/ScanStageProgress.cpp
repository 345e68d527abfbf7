/*
 * Folds a scan's timing events into one fraction and one label. apply() first updates the stage or
 * its counts, then derives the fraction from them; label() reads only the stage and the step
 * count. The order of events matters, as counts belong to the stage set last.
 */
#include "ScanStageProgress.h"

#include <algorithm>

namespace sorvel {

std::string_view ScanStages::title(ScanStage stage) {
    switch (stage) {
    case ScanStage::applications: return "Identifying installed apps";
    case ScanStage::discovery: return "Finding caches and logs";
    case ScanStage::measuringJunk: return "Measuring what was found";
    case ScanStage::measuringStorage: return "Measuring other app storage";
    }
    return "Identifying installed apps";
}

void ScanStageProgress::apply(const ScanTimingProgress& event) {
    using Case = ScanTimingProgress::Case;
    switch (event.kind) {
    case Case::stage:
        // A quick scan has three steps, so the fourth stage would give "Step 4 of 3".
        if (event.stage == ScanStage::measuringStorage && !deep) return;
        // A repeated stage is refused as well, or it would clear the counts already reached.
        if (stage && ScanStages::rawValue(event.stage) <= ScanStages::rawValue(*stage)) return;
        stage = event.stage;
        completed = 0;
        total = 0;
        entriesInLocation = 0;
        break;
    case Case::measuring:
        // Refusing a total of 0 or less and completed outside 0 to total keeps the part below
        // between 0 and 1.
        if (event.total <= 0 || event.completed < 0 || event.completed > event.total) return;
        completed = event.completed;
        total = event.total;
        entriesInLocation = 0;
        break;
    case Case::entries: entriesInLocation = event.count; break;
    case Case::files: filesChecked = std::max(filesChecked, event.count); break;
    case Case::finishing: completed = total; break;
    }
    if (!stage) return;
    const double part = total > 0 ? static_cast<double>(completed) / static_cast<double>(total) : 0.0;
    // Every stage has an equal share: in a quick scan, discovery with 4 of 8 measured gives (1 +
    // 0.5) / 3 = 0.5.
    const double candidate = std::min(1.0, (ScanStages::rawValue(*stage) + part) / stepCount());
    // A later event with lower counts changes the fields, but not the fraction.
    reached = std::max(reached, candidate);
}

std::string ScanStageProgress::label() const {
    if (!stage) return "Preparing scan\u2026";
    return "Step " + std::to_string(ScanStages::step(*stage)) + " of " + std::to_string(stepCount()) + " \u00B7 " +
           std::string(ScanStages::title(*stage));
}

}  // namespace sorvel
