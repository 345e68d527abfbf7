// What the Home screen keeps of its own across redraws: selections, open pages and sheets, the running
// cleanup and its outcome, the quit plan of the current result.
#pragma once

#include "SorvelApp/Home/QuitCleanPhase.h"
#include "SorvelScanner/Cleanup/CleanupOutcome.h"
#include "SorvelScanner/Cleanup/CleanupRequest.h"
#include "SorvelScanner/Cleanup/HomeLeftAloneApp.h"
#include "SorvelScanner/Cleanup/HomeQuitPrompt.h"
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
    bool cleaning = false;
    std::optional<CleanupOutcome> cleanupOutcome = {};
    std::optional<HomeQuitPrompt> quitPrompt = {};  // the plan shown while a cleanup quits apps
    std::optional<HomeQuitPrompt> availableQuitPrompt = {};  // the plan of the current result
    QuitCleanPhase quitPhase = QuitCleanPhase::choose();  // what the quit-and-clean sheet shows
    bool showingSystemJunk = false;  // the review sheet of Mac-wide junk
    std::optional<std::string> adminHelperMessage = {};  // the failure text of the last helper set-up
    bool showCoverage = false;
    // The "Scan options" disclosure, the "Scan one kind" popover and the background processes disclosure.
    bool showingScanOptions = false;
    bool showingKindMenu = false;
    bool showingBackgroundProcesses = false;
    bool showingAppStorage = false;
    std::optional<std::string> reportMessage = {};
    // The cleanup run
    std::vector<CleanupRequest> pendingLeftovers = {};  // leftover and Mac-wide requests of the next run
    std::vector<HomeLeftAloneApp> leftAlone = {};  // apps of the last cleanup whose files were kept
    std::vector<HomeLeftAloneApp> cleanedApps = {};  // apps that quit and whose files were then cleaned
    std::vector<HomeLeftAloneApp> retriedApps = {};
    // The kinds list: the open kind survives rescans and cleanups.
    std::optional<JunkCategory> openKind = {};
    bool showingStorage = false;  // the deep-storage results sheet
};

}  // namespace sorvel
