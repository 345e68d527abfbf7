#include "SorvelApp/Onboarding/Logic/SorvelOnboardingFindings.h"

#include "SorvelApp/Controllers/JunkCategoryTitle.h"

#include <algorithm>
#include <numeric>

namespace sorvel {

SorvelOnboardingFindings SorvelOnboardingFindings::make(const std::optional<JunkScanResult>& result,
                                                        const std::vector<Extra>& extra) {
    static const std::vector<JunkCandidate> none;
    const auto& candidates = result ? result->candidates : none;
    SorvelOnboardingFindings findings;
    if (result) {
        findings.total = result->measuredBytes.value_or(
            std::accumulate(candidates.begin(), candidates.end(), std::int64_t{0},
                            [](std::int64_t sum, const JunkCandidate& c) { return sum + c.bytes; }));
    }
    for (auto category : JunkCategories::allCases) {
        std::int64_t sum = 0;
        for (const auto& candidate : candidates)
            if (candidate.category == category) sum += candidate.bytes;
        if (sum > 0) findings.rows.push_back({std::string(junkCategoryTitle(category)), sum});
    }
    for (const auto& pair : extra) {
        if (pair.bytes <= 0) continue;
        findings.rows.push_back({pair.title, pair.bytes});
        findings.total += pair.bytes;
    }
    std::stable_sort(findings.rows.begin(), findings.rows.end(),
                     [](const Row& a, const Row& b) { return a.bytes > b.bytes; });
    for (const auto& candidate : candidates)
        if (candidate.isDiscoveredJunk() && candidate.isCleanupCandidate() && candidate.canReview)
            findings.readyBytes += candidate.reclaimableEstimate();
    return findings;
}

}  // namespace sorvel
