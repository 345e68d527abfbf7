/*
 * Works out what a cleanup run deletes once its quit wait is over, without waiting or deleting
 * anything itself. The identifiers to ask come from the prompt, the wait's result is reduced to
 * the set still running, and plan() turns that set, the skipped apps and the extra requests into
 * locations, apps left alone, a byte total and the card's text. The planned locations point into
 * the prompt, which must therefore outlive the plan.
 */
#include "SorvelApp/Home/Logic/QuitAndClean/HomeCleanupPlan.h"

#include "SorvelScanner/Policy/PathMatcher.h"
#include "platform/SharedFormatters.h"
#include "platform/SaturatingMath.h"

#include <algorithm>

namespace sorvel {

std::set<std::string> HomeCleanupPlan::quitIdentifiers(const HomeQuitPrompt& prompt) {
    std::set<std::string> identifiers;
    for (const auto& app : prompt.apps) identifiers.insert(app.identifiers.begin(), app.identifiers.end());
    return identifiers;
}

std::set<std::string> HomeCleanupPlan::stillRunning(const CleanupQuitResult& result,
                                                    const std::set<std::string>& asked) {
    if (result.allStopped) return {};
    if (!result.stillRunning.empty()) return result.stillRunning;
    return asked;
}

HomeCleanupPlan HomeCleanupPlan::plan(const HomeQuitPrompt& prompt, const std::set<std::string>& stillRunning,
                                      const std::set<std::string>& skippedDuringQuit,
                                      const std::vector<CleanupRequest>& extras) {
    std::set<std::int32_t> keptOpen;
    for (const auto& app : prompt.apps) {
        // One skipped identifier is enough to keep the whole app open, even when its others were
        // not skipped.
        if (std::any_of(app.identifiers.begin(), app.identifiers.end(),
                        [&](const std::string& id) { return skippedDuringQuit.count(id) != 0; })) {
            keptOpen.insert(app.id);
        }
    }
    auto [locations, left] = prompt.leftAloneApps(stillRunning, keptOpen);
    HomeCleanupPlan run;
    // Counted before the protected apps join the list: with one app kept and two protected,
    // keptApps is 1 while leftAlone holds 3.
    run.keptApps = static_cast<std::int64_t>(left.size());
    run.leftAlone = std::move(left);
    run.leftAlone.insert(run.leftAlone.end(), prompt.protectedApps.begin(), prompt.protectedApps.end());
    run.amount = prompt.lentReadyBytes;
    // A location at or inside an extra request goes with it, whose bytes hold its own: the engine takes no request
    // inside one it accepted, so it counts once, as on the clean button.
    PathMatcher extraPaths;
    for (const auto& request : extras)
        if (!request.url.path.empty()) extraPaths.insert(request.url.path);
    for (const auto& location : locations) {
        // Only the byte total leaves such a location out; it stays in the planned locations. With
        // 100 lent bytes, an extra of 50 that holds a location of 30, and a separate location of
        // 20, the amount is 100 + 20 + 50 = 170.
        if (!extraPaths.empty() && extraPaths.contains(location->url.path)) continue;
        run.amount = SaturatingMath::addBytes(run.amount, HomeQuitPrompt::netSize(*location));
    }
    for (const auto& request : extras)
        run.amount = SaturatingMath::addBytes(run.amount, std::max<std::int64_t>(0, request.bytes));
    run.locations = std::move(locations);

    run.copy.eyebrow = "CLEANUP IN PROGRESS";
    run.copy.tone = run.keptApps == 0 ? HomeQuitCopy::Tone::none : HomeQuitCopy::Tone::partial;
    run.copy.title = "Cleaning selected files";
    run.copy.detail = sharedByteCountFormatter().string(run.amount) + " selected for deletion.";
    if (run.keptApps >= 1) {
        run.copy.detail += " Files for " + std::to_string(run.keptApps) + " skipped or still-open " +
                           (run.keptApps == 1 ? "app are" : "apps are") + " kept.";
    }
    return run;
}

}  // namespace sorvel
