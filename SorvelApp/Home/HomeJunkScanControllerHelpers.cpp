/*
 * Turns scan categories, a finished scan and an app left out of a cleanup into the titles, lists
 * and sentences shown to the user; nothing here keeps state.
 */
#include "SorvelApp/Home/HomeJunkScanController.h"

#include "platform/SharedFormatters.h"

namespace sorvel {

std::string homeCategoryTitle(JunkCategory category) {
    switch (category) {
    case JunkCategory::developer: return "Developer storage";
    case JunkCategory::user: return "Logs & reports";
    case JunkCategory::applications: return "App caches";
    case JunkCategory::browser: return "Browser caches";
    case JunkCategory::editor: return "Editor caches";
    case JunkCategory::system: return "System caches";
    }
    // Reached only by a value outside the cases above, which then shares the title of `user`.
    return "Logs & reports";
}

std::vector<std::string> homeCategoryTitles(const std::set<JunkCategory>& categories) {
    std::vector<std::string> titles;
    // A set iterates in sorted order, so titles follow the enum's order, whatever order the
    // categories were added in.
    for (JunkCategory category : categories) titles.push_back(homeCategoryTitle(category));
    return titles;
}

InspectedStorageScan inspectedStorageScan(const JunkScanResult& result) {
    InspectedStorageScan scan{result.mode == JunkScanMode::deep, result.coverage, {}};
    for (const auto& candidate : result.candidates) {
        // Both conditions must hold: a candidate without details is left out even when it can't be
        // reviewed.
        if (candidate.details && !candidate.canReview) scan.inspectionOnly.push_back(candidate.url);
    }
    return scan;
}

std::string leftAloneSummary(const HomeLeftAloneApp& app) {
    return app.name + (app.skipped ? " was skipped, so its " : " didn’t quit, so its ") +
           sharedByteCountFormatter().string(app.bytes) + " was left alone.";
}

}  // namespace sorvel
