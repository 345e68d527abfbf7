/*
 * Decides whether a cleanup may start and builds the plan it would run. Both overloads go through
 * the same gates in the same order: the selection and state, then a prompt made from the apps
 * running now, then the comparison of that prompt's apps with those on screen. They differ in how
 * items reach the plan: the first moves them all in, the second lends the reviewable ones and
 * copies the rest.
 */
#include "SorvelApp/Home/Logic/QuitAndClean/HomeCleanupStart.h"

#include "SorvelScanner/Policy/PathMatcher.h"
#include "platform/SaturatingMath.h"

#include <algorithm>
#include <set>
#include <utility>

namespace sorvel {

namespace {

bool mayClean(const JunkCandidate& item) {
    return (item.canReview && item.isCleanupCandidate()) || item.isQuitToClean();
}

// Whether the selection and the state allow a start at all.
bool allowed(bool everyItemAllowed, bool noItems, bool includeExtras, const HomeFacts& facts, bool working) {
    const std::int64_t leftovers = includeExtras ? facts.extras.leftoverCount : 0;
    const std::int64_t macWide = includeExtras ? facts.extras.macWideCount : 0;
    // The empty selection is tested apart because all_of is true for no items. With no items and
    // three leftovers, a start is allowed when includeExtras is set and refused when it is not,
    // since the leftovers then count as 0.
    if (!everyItemAllowed || (noItems && leftovers == 0 && macWide == 0)) return false;
    if (working || facts.needsRescan) return false;
    if (leftovers != 0 && facts.extras.leftoversBusy) return false;
    if (macWide != 0 && facts.extras.macWideBlocked) return false;
    return true;
}

// Consent was given for the processes shown: the same id and the same start, not an app reopened since.
bool consented(const HomeQuitPrompt& prompt, const HomeFacts& facts) {
    std::set<std::pair<std::int32_t, std::uint64_t>> reviewed;
    if (const auto& shown = facts.screen->availableQuitPrompt) {
        for (const auto& app : shown->apps) reviewed.emplace(app.id, app.startTime);
    }
    return std::all_of(prompt.apps.begin(), prompt.apps.end(), [&](const HomeQuitApp& app) {
        return reviewed.count({app.id, app.startTime}) != 0;
    });
}

}  // namespace

HomeCleanupStart HomeCleanupStart::decide(std::vector<JunkCandidate> items, bool includeExtras, const HomeFacts& facts,
                                          bool working, const std::vector<CleanupRunningApp>& running) {
    if (!allowed(std::all_of(items.begin(), items.end(), mayClean), items.empty(), includeExtras, facts, working))
        return {};
    auto prompt = std::make_shared<const HomeQuitPrompt>(std::move(items), running);
    if (!consented(*prompt, facts)) return {Decision::appsChanged, nullptr};
    return {Decision::start, std::move(prompt)};
}

HomeCleanupStart HomeCleanupStart::decide(const std::vector<const JunkCandidate*>& chosen, bool includeExtras,
                                          const HomeFacts& facts, bool working,
                                          const std::vector<CleanupRunningApp>& running, const Lend& lend,
                                          const std::vector<CleanupRequest>& extras) {
    const bool everyItemAllowed =
        std::all_of(chosen.begin(), chosen.end(), [](const JunkCandidate* item) { return mayClean(*item); });
    if (!allowed(everyItemAllowed, chosen.empty(), includeExtras, facts, working)) return {};
    PathMatcher extraPaths;
    if (includeExtras)
        for (const auto& request : extras)
            if (!request.url.path.empty()) extraPaths.insert(request.url.path);
    std::vector<const JunkCandidate*> ready;
    std::vector<JunkCandidate> others;
    std::int64_t readyBytes = 0;
    ready.reserve(chosen.size());
    for (const JunkCandidate* item : chosen) {
        if (item->canReview) {
            ready.push_back(item);
            // The location is already among the ready ones and is still lent; only its bytes are
            // left out.
            if (!extraPaths.empty() && extraPaths.contains(item->url.path)) continue;
            readyBytes = SaturatingMath::addBytes(readyBytes, HomeQuitPrompt::netSize(*item));
        } else {
            // Having passed mayClean() without canReview, such an item is one that waits for an
            // app to quit, so the prompt has to know it.
            others.push_back(*item);
        }
    }
    auto prompt = std::make_shared<HomeQuitPrompt>(std::move(others), running);
    if (!consented(*prompt, facts)) return {Decision::appsChanged, nullptr};
    prompt->lentReadyBytes = readyBytes;
    // Lending comes after the consent check, so a start that ends in appsChanged has borrowed
    // nothing from the scan.
    if (!ready.empty()) prompt->lentReady = lend(std::move(ready));
    return {Decision::start, std::move(prompt)};
}

}  // namespace sorvel
