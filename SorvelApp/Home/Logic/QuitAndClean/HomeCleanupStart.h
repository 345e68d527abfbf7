// Whether a Home cleanup may start: the selection checked once more, the quit plan made from the apps running
// now, and the user's consent, which holds only for the very processes the plan on screen showed.
#pragma once

#include "SorvelApp/Home/Logic/Common/HomeFacts.h"
#include "SorvelApp/Home/Logic/Common/HomeQuitPrompt.h"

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
};

}  // namespace sorvel
