// What the Home screen keeps of its own across redraws: selections, open pages and sheets, the quit plan of the
// current result. The cleanup run's state is its controller's (HomeCleanupRunState).
#pragma once

#include "SorvelApp/Home/Logic/Common/HomeQuitPrompt.h"
#include "SorvelScanner/Junk/JunkCategory.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace sorvel {

struct HomeScreenState {
    std::set<std::string> selectedCleanup = {};  // candidate paths a cleanup takes
    std::set<std::string> selection = {};  // the working selection of the category sheet
    std::optional<JunkCategory> category = {};  // the category sheet's item
    std::optional<JunkCategory> openedCategory = {};
    std::string query = {};
    bool choosingFiles = false;
    std::optional<HomeQuitPrompt> availableQuitPrompt = {};  // the plan of the current result
    bool showingSystemJunk = false;  // the review sheet of Mac-wide junk
    std::optional<std::string> adminHelperMessage = {};  // the failure text of the last helper set-up
    bool showCoverage = false;
    // The "Scan options" disclosure, the "Scan one kind" popover and the background processes disclosure.
    bool showingScanOptions = false;
    bool showingKindMenu = false;
    bool showingBackgroundProcesses = false;
    bool showingAppStorage = false;
    std::optional<std::string> reportMessage = {};
    // The kinds list: the open kind survives rescans and cleanups.
    std::optional<JunkCategory> openKind = {};
    bool showingStorage = false;  // the deep-storage results sheet
};

}  // namespace sorvel
