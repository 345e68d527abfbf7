#include "SorvelApp/Onboarding/Logic/SorvelOnboardingFindings.h"

#include "SorvelApp/Controllers/JunkCategoryTitle.h"
#include "SorvelApp/Home/Logic/Common/HomeResultFigures.h"
#include "platform/SaturatingMath.h"

#include <algorithm>

namespace sorvel {

SorvelOnboardingFindings SorvelOnboardingFindings::make(const std::optional<JunkScanResult>& result,
                                                        const std::vector<Extra>& extra) {
    SorvelOnboardingFindings findings;
    if (result) {
        // Home's own figures, so that the guide never reports what Home then calls "Nothing found": each kind's
        // found temporary files as its row shows them (a location Home only lists to look through, such as a
        // folder holding nothing but itself, is no finding), developer storage and app data as their cards do.
        const HomeResultFigures figures = HomeResultFigures::of(*result);
        const auto groupBytes = [&](HomeCardGroup which) {
            const auto found = figures.groups.find(which);
            return found == figures.groups.end() ? std::int64_t{0} : found->second.bytes;
        };
        for (auto category : JunkCategories::allCases) {
            std::int64_t bytes = 0;
            if (category == JunkCategory::developer) {
                bytes = groupBytes(HomeCardGroup::developer);
            } else if (const auto kind = figures.kinds.find(category); kind != figures.kinds.end()) {
                bytes = kind->second.summary.discoveredBytes;
            }
            if (bytes > 0) findings.rows.push_back({std::string(junkCategoryTitle(category)), bytes});
        }
        if (const std::int64_t appData = groupBytes(HomeCardGroup::appData); appData > 0)
            findings.rows.push_back({std::string(appDataTitle), appData});
        for (const auto& candidate : result->candidates)
            if (candidate.isDiscoveredJunk() && candidate.isCleanupCandidate() && candidate.canReview)
                findings.readyBytes += candidate.reclaimableEstimate();
    }
    for (const auto& pair : extra) {
        if (pair.bytes > 0) findings.rows.push_back({pair.title, pair.bytes});
    }
    for (const Row& row : findings.rows) findings.total = SaturatingMath::addBytes(findings.total, row.bytes);
    std::stable_sort(findings.rows.begin(), findings.rows.end(),
                     [](const Row& a, const Row& b) { return a.bytes > b.bytes; });
    return findings;
}

}  // namespace sorvel
