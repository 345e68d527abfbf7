/*
 * Walks a scan result once and keeps totals, index lists and summaries by card group and by kind.
 * `of` has to run first: `flags` and `mark` work on the figures it returns and search through
 * `byPath`, whose entries are positions in that same result's candidates. Passing them another
 * result, or one whose candidates moved, would mark the wrong locations. Byte sums use saturating
 * addition.
 */
#include "SorvelApp/Home/Logic/Common/HomeResultFigures.h"

#include "SorvelApp/Home/Logic/Common/HomeQuitPrompt.h"
#include "SorvelApp/Home/Logic/Common/HomeTexts.h"
#include "platform/SaturatingMath.h"

#include <algorithm>
#include <numeric>

namespace sorvel {

// The three tests exclude each other and leave no candidate out, so a location counts in exactly
// one group. Details decide first: a developer location with details belongs to app data.
bool HomeResultFigures::inGroup(const JunkCandidate& candidate, HomeCardGroup group) {
    switch (group) {
    case HomeCardGroup::temporary: return !candidate.details && candidate.category != JunkCategory::developer;
    case HomeCardGroup::appData: return candidate.details.has_value();
    case HomeCardGroup::developer: return !candidate.details && candidate.category == JunkCategory::developer;
    }
    return false;
}

HomeResultFigures HomeResultFigures::of(const JunkScanResult& result) {
    HomeResultFigures figures;
    std::vector<HomeJunkSummary::Item> all, kindsList;
    std::map<JunkCategory, std::vector<HomeJunkSummary::Item>> byKind;
    all.reserve(result.candidates.size());
    figures.reviewable.reserve(result.candidates.size());
    figures.netSizes.reserve(result.candidates.size());
    std::int64_t sum = 0;
    for (std::size_t index = 0; index < result.candidates.size(); ++index) {
        const JunkCandidate& candidate = result.candidates[index];
        sum = SaturatingMath::addBytes(sum, candidate.bytes);
        // The item carries the net size, while the totals and group sums below add
        // `candidate.bytes` as measured, so a summary can come out smaller than the total beside
        // it.
        const HomeJunkSummary::Item item{HomeQuitPrompt::netSize(candidate), candidate.isDiscoveredJunk(),
                                         candidate.canReview, candidate.isCleanupCandidate(),
                                         candidate.isQuitToClean()};
        all.push_back(item);
        figures.reviewable.push_back(candidate.canReview ? 1 : 0);
        figures.netSizes.push_back(item.bytes);
        if (item.discovered) {
            figures.discovered.push_back(index);
            figures.discoveredBytes = SaturatingMath::addBytes(figures.discoveredBytes, candidate.bytes);
        }
        if (isReady(candidate)) figures.readyBytes = SaturatingMath::addBytes(figures.readyBytes, candidate.bytes);
        for (const HomeCardGroup which : {HomeCardGroup::temporary, HomeCardGroup::appData, HomeCardGroup::developer}) {
            if (!inGroup(candidate, which)) continue;
            Group& group = figures.groups[which];
            ++group.members;
            group.bytes = SaturatingMath::addBytes(group.bytes, candidate.bytes);
            if (isReady(candidate)) group.ready.push_back(index);
            if (candidate.blockReason == changedLocationText) ++group.changed;
        }
        // Locations with details stop here: they count in `summary` and their group, but in no
        // kind and not in `kindsSummary`.
        if (candidate.details) continue;
        if (candidate.category != JunkCategory::developer) kindsList.push_back(item);
        byKind[candidate.category].push_back(item);
        Kind& kind = figures.kinds[candidate.category];
        ++kind.locations;
        if (!item.discovered) ++kind.toLookThrough;
    }
    figures.byPath.resize(result.candidates.size());
    std::iota(figures.byPath.begin(), figures.byPath.end(), std::size_t{0});
    // Paths are ordered as the selection sets order their strings, which the walk in `flags` and
    // the binary search in `mark` depend on. Equal paths stay in result order.
    std::stable_sort(figures.byPath.begin(), figures.byPath.end(), [&](std::size_t a, std::size_t b) {
        return result.candidates[a].url.path < result.candidates[b].url.path;
    });
    // A measured total wins even when it is 0; only a missing one falls back to the sum.
    figures.foundBytes = result.measuredBytes ? *result.measuredBytes : sum;
    figures.summary = HomeJunkSummary(all);
    figures.kindsSummary = HomeJunkSummary(kindsList);
    for (auto& [category, items] : byKind) figures.kinds[category].summary = HomeJunkSummary(items);
    return figures;
}

std::vector<char> HomeResultFigures::flags(const JunkScanResult& result, const std::set<std::string>& selected) const {
    std::vector<char> flags;
    // An empty selection gives an empty vector, not one of zeros; `mark` resizes it before
    // writing.
    if (selected.empty()) return flags;
    const std::vector<JunkCandidate>& candidates = result.candidates;
    flags.assign(candidates.size(), 0);
    // One walk of the selection beside the locations in path order, rather than a search for each location.
    auto chosen = selected.begin();
    // `chosen` stays put after a match, so locations sharing a path are all flagged. With paths a,
    // c, c, d and a selection of b and c: a stays 0, b is skipped, both c's match, and at d the
    // selection is used up and the walk ends.
    for (const std::size_t index : byPath) {
        const JunkCandidate& candidate = candidates[index];
        while (chosen != selected.end() && *chosen < candidate.url.path) ++chosen;
        if (chosen == selected.end()) break;
        flags[index] = *chosen == candidate.url.path && candidate.isCleanupCandidate();
    }
    return flags;
}

void HomeResultFigures::mark(const JunkScanResult& result, std::vector<char>& flags, const std::set<std::string>& paths,
                             bool on) const {
    const std::vector<JunkCandidate>& candidates = result.candidates;
    flags.resize(candidates.size(), 0);
    // A path that no location has changes nothing, and joining still sets the flag only for
    // cleanup candidates.
    for (const std::string& path : paths) {
        auto at = std::lower_bound(byPath.begin(), byPath.end(), path, [&](std::size_t index, const std::string& each) {
            return candidates[index].url.path < each;
        });
        for (; at != byPath.end() && candidates[*at].url.path == path; ++at)
            flags[*at] = on && candidates[*at].isCleanupCandidate();
    }
}

}  // namespace sorvel
