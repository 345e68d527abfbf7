// What the leftovers screen shows and what its buttons do to the selection, derived from the leftovers controller
// and the cleanup engine's busy flag at each redraw. Plain values, so the screen only renders them.
#pragma once

#include "SorvelApp/Controllers/AppLeftoversController.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace sorvel {

struct LeftoverRowPresentation {
    std::string path;
    std::string name;  // the last path component
    std::string location;
    // At most one note: why the item stayed, why it is informational only, or why it is protected.
    std::optional<std::string> note;
    bool noteIsProblem = false;  // coral; otherwise muted
    std::string size;  // "…" while unmeasured
    bool ticked = false;
    bool enabled = false;

    bool operator==(const LeftoverRowPresentation&) const = default;
};

struct LeftoverGroupPresentation {
    std::string id;
    std::string subtitle;
    std::int64_t bytes = 0;
    std::string size;
    std::set<std::string> readyPaths;
    bool ticked = false;
    bool enabled = false;
    std::vector<LeftoverRowPresentation> rows;

    bool operator==(const LeftoverGroupPresentation&) const = default;
};

struct LeftoversPresentation {
    enum class Content { searching, searchFailed, empty, groups };

    static constexpr const char* title = "Leftovers from removed apps";
    static constexpr const char* explanation =
        "Sorvel found no installed app for these settings and data folders. They may belong to apps you deleted, or "
        "to an app on another disk. Tick only what you recognize.";
    static constexpr const char* notice =
        "Only exact app identifiers in standard Library folders are listed. Shared, protected and recently used data "
        "is left out.";
    static constexpr const char* failureRow = "Some items were not deleted. Expand their rows to see why.";
    static constexpr const char* checkAgain = "Check again";
    static constexpr const char* searching = "Looking for leftovers…";
    static constexpr const char* nothingFound =
        "No leftovers found. Removed apps haven’t left anything Sorvel can identify.";
    static constexpr const char* searchFailed = "Sorvel couldn’t finish looking for leftovers.";
    static constexpr const char* searchCancelled = "The search for leftovers was stopped before it finished.";
    static constexpr const char* warning =
        "Permanently deletes the selected settings and data. Nothing goes to Trash and this cannot be undone. Select "
        "only items you recognize.";
    static constexpr const char* cancelCleanup = "Cancel cleanup";
    static constexpr const char* clearSelection = "Clear selection";
    static constexpr const char* measuringSummary = "measuring sizes…";
    static constexpr const char* partialNote =
        "Some contents couldn’t be read, so this item is shown for information only.";
    // A skipped folder is never read: a leftover inside one is left alone rather than partly read.
    static constexpr const char* excludedNote = "This location is excluded in Settings.";
    static constexpr const char* protectedNote =
        "Home’s Full scan listed this as app data, so it is protected from cleanup here.";

    Content content = Content::searching;
    // The one line of a search that ended failed or cancelled, with "Check again"; empty otherwise.
    std::string searchFailure;
    std::vector<LeftoverGroupPresentation> groups;
    std::optional<std::string> summary;  // only with leftovers
    // The select-all button: none without leftovers or while searching.
    std::optional<std::string> selectAllTitle;
    bool selectAllClears = false;
    bool selectAllEnabled = false;
    std::set<std::string> readyPaths;
    bool showsFailureRow = false;
    bool checkAgainEnabled = false;
    bool showsCleanupProgress = false;  // the engine's status in place of the delete bar
    std::string deleteBarText;
    std::string deleteTitle;
    bool deleteEnabled = false;

    static LeftoversPresentation make(const AppLeftoversController& controller, bool cleanupBusy);

    // A controller that never checked and is idle counts as searching; a measurement alone never does; a search
    // that ended failed or cancelled shows its failure instead.
    static bool showsSearchProgress(const AppLeftoversController& controller);
    // By bundle identifier, most measured bytes first, ties by identifier; leftovers keep the controller's order.
    static std::vector<AppLeftoversController::Group> groupsOf(const AppLeftoversController& controller);
    static std::set<std::string> readyPathsOf(const AppLeftoversController& controller,
                                              const std::vector<AppLeftover>& leftovers);

    // The selection after pressing the select-all button as drawn, or a group's box.
    static std::set<std::string> toggledSelectAll(const std::set<std::string>& selection,
                                                  const std::set<std::string>& ready, bool clears);
    static std::set<std::string> toggledGroup(const std::set<std::string>& selection,
                                              const std::set<std::string>& ready, bool tick);

    static std::string selectAllLabel(std::size_t groups);
    static std::string groupCheckLabel(const std::string& id);
    static std::string groupExpandLabel(const std::string& id);
    static std::string rowCheckLabel(const LeftoverRowPresentation& row);
    static std::string revealLabel(const LeftoverRowPresentation& row);

    bool operator==(const LeftoversPresentation&) const = default;
};

}  // namespace sorvel
