/*
 * Decides a step's state by a series of tests in which the first match wins: no category in the
 * scan, all scanned, one being measured, then the stage.
 */
#include "SorvelApp/Home/Logic/Common/HomeScanStepState.h"

#include <algorithm>

namespace sorvel {

HomeScanStepState homeScanStepState(HomeScanStep step, const HomeScanStepFacts& facts) {
    const auto inStep = [step](JunkCategory category) {
        return (category == JunkCategory::developer) == (step == HomeScanStep::developer);
    };
    std::set<JunkCategory> categories;
    for (JunkCategory category : JunkCategories::allCases) {
        if ((!facts.scanningCategory || *facts.scanningCategory == category) && inStep(category))
            categories.insert(category);
    }
    // This has to come before the next test, since `all_of` is true for an empty set and would
    // report the step as checked. A scan of developer storage alone leaves the temporary files
    // step empty here.
    if (categories.empty()) return HomeScanStepState::notInScan;
    const bool allScanned = std::all_of(categories.begin(), categories.end(),
                                        [&](JunkCategory category) { return facts.scanned.count(category) != 0; });
    if (allScanned) return HomeScanStepState::checked;
    // Reached only while some category is unscanned, so a finished step does not go back to
    // checking.
    if (facts.activeCategory && categories.count(*facts.activeCategory) != 0) return HomeScanStepState::checking;
    if (facts.stage == ScanStage::discovery) {
        // Discovery belongs to the step of the scan's one category; a scan of everything starts with the files.
        const HomeScanStep first = facts.scanningCategory && *facts.scanningCategory == JunkCategory::developer
                                       ? HomeScanStep::developer
                                       : HomeScanStep::temporaryFiles;
        return step == first ? HomeScanStepState::checking : HomeScanStepState::waiting;
    }
    return HomeScanStepState::waiting;
}

}  // namespace sorvel
