#include "SorvelApp/Home/Logic/QuitAndClean/HomeCleanupStart.h"

#include <algorithm>
#include <set>
#include <utility>

namespace sorvel {

HomeCleanupStart HomeCleanupStart::decide(std::vector<JunkCandidate> items, bool includeExtras, const HomeFacts& facts,
                                          bool working, const std::vector<CleanupRunningApp>& running) {
    const std::int64_t leftovers = includeExtras ? facts.extras.leftoverCount : 0;
    const std::int64_t macWide = includeExtras ? facts.extras.macWideCount : 0;
    const bool allowed = std::all_of(items.begin(), items.end(), [](const JunkCandidate& item) {
        return (item.canReview && item.isCleanupCandidate()) || item.isQuitToClean();
    });
    if (!allowed || (items.empty() && leftovers == 0 && macWide == 0)) return {};
    if (working || facts.needsRescan) return {};
    if (leftovers != 0 && facts.extras.leftoversBusy) return {};
    if (macWide != 0 && facts.extras.macWideBlocked) return {};

    auto prompt = std::make_shared<const HomeQuitPrompt>(std::move(items), running);
    // Consent was given for the processes shown: the same id and the same start, not an app reopened since.
    std::set<std::pair<std::int32_t, std::uint64_t>> reviewed;
    if (const auto& shown = facts.screen->availableQuitPrompt) {
        for (const auto& app : shown->apps) reviewed.emplace(app.id, app.startTime);
    }
    const bool consented = std::all_of(prompt->apps.begin(), prompt->apps.end(), [&](const HomeQuitApp& app) {
        return reviewed.count({app.id, app.startTime}) != 0;
    });
    if (!consented) return {Decision::appsChanged, nullptr};
    return {Decision::start, std::move(prompt)};
}

}  // namespace sorvel
