// What a Home cleanup run shows while it runs and after it ended: the quit plan it holds, the phase of the
// quit-and-clean card, whether the engine is cleaning, and the outcome with the apps whose files were left alone.
#pragma once

#include "SorvelApp/Home/Logic/Common/QuitCleanPhase.h"
#include "SorvelScanner/Cleanup/CleanupOutcome.h"
#include "SorvelApp/Home/Logic/Common/HomeLeftAloneApp.h"
#include "SorvelApp/Home/Logic/Common/HomeQuitPrompt.h"

#include <memory>
#include <optional>
#include <vector>

namespace sorvel {

struct HomeCleanupRunState {
    bool cleaning = false;
    std::shared_ptr<const CleanupOutcome> cleanupOutcome = {};  // shared with what shows it
    std::shared_ptr<const HomeQuitPrompt> quitPrompt = {};  // the plan shown while a cleanup quits apps
    QuitCleanPhase quitPhase = QuitCleanPhase::choose();  // what the quit-and-clean card shows
    std::vector<HomeLeftAloneApp> leftAlone = {};  // apps of the last cleanup whose files were kept
    std::vector<HomeLeftAloneApp> cleanedApps = {};  // apps that quit and whose files were then cleaned
};

}  // namespace sorvel
