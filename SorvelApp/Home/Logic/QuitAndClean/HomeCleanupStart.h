// Whether a Home cleanup may start: the selection checked once more, the quit plan made from the apps running
// now, and the user's consent, which holds only for the very processes the plan on screen showed.
#pragma once

#include "SorvelApp/Home/Logic/Common/HomeFacts.h"
#include "SorvelApp/Home/Logic/Common/HomeQuitPrompt.h"
#include "SorvelScanner/Cleanup/CleanupRequest.h"

#include <functional>
#include <memory>
#include <vector>

namespace sorvel {

struct HomeCleanupStart {
    enum class Decision {
        refused,  // silently: the selection or the state does not allow it
        start,  // `prompt` is the plan to run
        appsChanged,  // an app the user did not see in the plan would have to quit
    };
    Decision decision = Decision::refused;
    std::shared_ptr<const HomeQuitPrompt> prompt = {};

    static constexpr std::string_view appsChangedMessage =
        "The open apps changed. Scan again to review which apps to close.";

    // `includeExtras`: the selected leftovers and Mac-wide items go too (the action bar, not the review list).
    static HomeCleanupStart decide(std::vector<JunkCandidate> items, bool includeExtras, const HomeFacts& facts,
                                   bool working, const std::vector<CleanupRunningApp>& running);
    // The same for `chosen`, which point into the scan's result: the ready ones are lent through `lend` rather than
    // copied in the click's turn, the others (those waiting for an app) copied into the plan. A ready location at or
    // inside one of `extras` goes with it and is not counted again in the lent bytes.
    using Lend = std::function<std::shared_ptr<HomeLentLocations>(std::vector<const JunkCandidate*>)>;
    static HomeCleanupStart decide(const std::vector<const JunkCandidate*>& chosen, bool includeExtras,
                                   const HomeFacts& facts, bool working, const std::vector<CleanupRunningApp>& running,
                                   const Lend& lend, const std::vector<CleanupRequest>& extras = {});
};

}  // namespace sorvel
