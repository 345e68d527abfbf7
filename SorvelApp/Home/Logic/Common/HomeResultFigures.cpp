#include "SorvelApp/Home/Logic/Common/HomeResultFigures.h"

#include "SorvelApp/Home/Logic/Common/HomeQuitPrompt.h"
#include "platform/SaturatingMath.h"

#include <algorithm>
#include <numeric>

namespace sorvel {

HomeResultFigures HomeResultFigures::of(const JunkScanResult& result) {
    HomeResultFigures figures;
    std::vector<HomeJunkSummary::Item> all, kindsList;
    std::map<JunkCategory, std::vector<HomeJunkSummary::Item>> byKind;
    all.reserve(result.candidates.size());
    std::int64_t sum = 0;
    for (std::size_t index = 0; index < result.candidates.size(); ++index) {
        const JunkCandidate& candidate = result.candidates[index];
        sum = SaturatingMath::addBytes(sum, candidate.bytes);
        const HomeJunkSummary::Item item{HomeQuitPrompt::netSize(candidate), candidate.isDiscoveredJunk(),
                                         candidate.canReview, candidate.isCleanupCandidate(),
                                         candidate.isQuitToClean()};
        all.push_back(item);
        if (item.discovered) figures.discovered.push_back(index);
        if (candidate.details) continue;
        if (candidate.category != JunkCategory::developer) kindsList.push_back(item);
        byKind[candidate.category].push_back(item);
        Kind& kind = figures.kinds[candidate.category];
        ++kind.locations;
        if (!item.discovered) ++kind.toLookThrough;
    }
    figures.byPath.resize(result.candidates.size());
    std::iota(figures.byPath.begin(), figures.byPath.end(), std::size_t{0});
    std::stable_sort(figures.byPath.begin(), figures.byPath.end(), [&](std::size_t a, std::size_t b) {
        return result.candidates[a].url.path < result.candidates[b].url.path;
    });
    figures.foundBytes = result.measuredBytes ? *result.measuredBytes : sum;
    figures.summary = HomeJunkSummary(all);
    figures.kindsSummary = HomeJunkSummary(kindsList);
    for (auto& [category, items] : byKind) figures.kinds[category].summary = HomeJunkSummary(items);
    return figures;
}

}  // namespace sorvel
