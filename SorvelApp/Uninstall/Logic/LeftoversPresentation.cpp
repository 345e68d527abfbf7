/*
 * Turns the leftovers controller's published state and a busy flag into plain values a screen can
 * draw and compare. The entry point, make, groups the items by bundle identifier, builds each
 * group's block and rows, and then derives the content state, summary, select-all button and
 * delete bar from the same state. Item paths are the shared key: sizes, selection, notes and
 * failure reasons are all looked up by them. Nothing here changes the controller; the toggle
 * functions return a changed copy of a selection, which the caller has to store.
 */
#include "SorvelApp/Uninstall/Logic/LeftoversPresentation.h"

#include "platform/SharedFormatters.h"
#include "platform/UnicodeText.h"

#include <algorithm>
#include <map>

namespace sorvel {

namespace {

// Only the first matching case supplies the note, so a failed deletion hides an exclusion, an
// exclusion hides a partial read, and a partial read hides protection. Protection alone leaves
// noteIsProblem false.
LeftoverRowPresentation rowOf(const AppLeftoversController& controller, const AppLeftover& leftover, bool busy) {
    const std::string& path = leftover.url.path;
    LeftoverRowPresentation row;
    row.path = path;
    row.name = leftover.url.lastPathComponent();
    row.location = leftover.location;
    if (const auto reason = controller.failureReasons.get().find(path);
        reason != controller.failureReasons.get().end()) {
        row.note = reason->second;
        row.noteIsProblem = true;
    } else if (controller.excluded.get().count(path)) {
        row.note = LeftoversPresentation::excludedNote;
        row.noteIsProblem = true;
    } else if (controller.partial.get().count(path)) {
        row.note = LeftoversPresentation::partialNote;
        row.noteIsProblem = true;
    } else if (controller.isProtected(leftover.url)) {
        row.note = LeftoversPresentation::protectedNote;
    }
    // A path with no entry is still unmeasured and gets the ellipsis; a measured size of 0 is an
    // entry and is formatted as a number.
    const auto size = controller.sizes.get().find(path);
    row.size = size == controller.sizes.get().end() ? "…" : byteCountText(size->second);
    // The tick follows the selection alone, while enabled follows readiness, so a row can be
    // ticked and locked at once.
    row.ticked = controller.selected.get().count(path) > 0;
    row.enabled = !busy && controller.isReady(leftover);
    return row;
}

}  // namespace

// The order of the tests matters: loading wins even when an earlier search finished or failed.
// After that a finished check, a failure or a running measurement each rule progress out, which
// leaves only the untouched, idle controller.
bool LeftoversPresentation::showsSearchProgress(const AppLeftoversController& controller) {
    if (controller.loading.get()) return true;
    if (controller.checked.get()) return false;
    if (controller.searchFailure.get()) return false;
    return !controller.measuring.get();
}

std::vector<AppLeftoversController::Group> LeftoversPresentation::groupsOf(const AppLeftoversController& controller) {
    std::vector<AppLeftoversController::Group> groups;
    // Maps a bundle identifier to its index in groups. try_emplace leaves an existing entry alone,
    // so identifiers a, b, a get positions 0 and 1, and the third item joins group 0.
    std::map<std::string, std::size_t> positions;
    for (const auto& leftover : controller.items.get()) {
        const auto [entry, added] = positions.try_emplace(leftover.bundleID, groups.size());
        if (added) groups.push_back({leftover.bundleID, {}});
        groups[entry->second].items.push_back(leftover);
    }
    // Summed once per group before sorting, so the comparator doesn't add up the items again at
    // each comparison. The sort moves indices, not groups, which keeps totals[i] matched to
    // groups[i].
    std::vector<std::int64_t> totals;
    for (const auto& group : groups) totals.push_back(controller.totalBytes(group.items));
    std::vector<std::size_t> order(groups.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (totals[a] != totals[b]) return totals[a] > totals[b];
        return UnicodeText::canonicalCompare(groups[a].id, groups[b].id) < 0;
    });
    std::vector<AppLeftoversController::Group> sorted;
    // Each index occurs once in order, so no group is moved from twice; groups must not be read
    // after this loop.
    for (const std::size_t index : order) sorted.push_back(std::move(groups[index]));
    return sorted;
}

std::set<std::string> LeftoversPresentation::readyPathsOf(const AppLeftoversController& controller,
                                                          const std::vector<AppLeftover>& leftovers) {
    std::set<std::string> ready;
    for (const auto& leftover : leftovers)
        if (controller.isReady(leftover)) ready.insert(leftover.url.path);
    return ready;
}

std::set<std::string> LeftoversPresentation::toggledSelectAll(const std::set<std::string>& selection,
                                                              const std::set<std::string>& ready, bool clears) {
    return toggledGroup(selection, ready, !clears);
}

// Paths outside ready keep their state either way. With selection {a, x} and ready {a, b}, ticking
// gives {a, b, x} and unticking gives {x}.
std::set<std::string> LeftoversPresentation::toggledGroup(const std::set<std::string>& selection,
                                                          const std::set<std::string>& ready, bool tick) {
    std::set<std::string> changed = selection;
    for (const auto& path : ready) {
        if (tick)
            changed.insert(path);
        else
            changed.erase(path);
    }
    return changed;
}

std::string LeftoversPresentation::selectAllLabel(std::size_t groups) {
    return "Select all " + groupedNumber(groups) + (groups == 1 ? " app" : " apps");
}

std::string LeftoversPresentation::groupCheckLabel(const std::string& id) { return "Select all leftovers from " + id; }

std::string LeftoversPresentation::groupExpandLabel(const std::string& id) { return "Show files from " + id; }

std::string LeftoversPresentation::rowCheckLabel(const LeftoverRowPresentation& row) {
    return "Select " + row.name + " in " + row.location;
}

std::string LeftoversPresentation::revealLabel(const LeftoverRowPresentation& row) {
    return "Show " + row.name + " in Finder";
}

// The groups are built first because the summary and the select-all title count them.
LeftoversPresentation LeftoversPresentation::make(const AppLeftoversController& controller, bool cleanupBusy) {
    LeftoversPresentation shown;
    const bool loading = controller.loading.get();
    const bool measuring = controller.measuring.get();
    const auto& items = controller.items.get();
    const bool searching = showsSearchProgress(controller);
    const auto failure = controller.searchFailure.get();

    for (auto& group : groupsOf(controller)) {
        LeftoverGroupPresentation block;
        block.id = group.id;
        block.subtitle = "No current owner found · " + groupedNumber(group.items.size()) +
                         (group.items.size() == 1 ? " location" : " locations");
        // The figure shown is the available bytes, while groupsOf orders by total bytes, so a
        // group can rank above another that shows a larger size.
        block.bytes = controller.availableBytes(group.items);
        block.size = byteCountText(block.bytes);
        block.readyPaths = readyPathsOf(controller, group.items);
        // std::includes is true for an empty second range, so without the emptiness test a group
        // with nothing ready would appear ticked. It also needs both ranges sorted alike, which
        // the two sets guarantee.
        block.ticked = !block.readyPaths.empty() &&
                       std::includes(controller.selected.get().begin(), controller.selected.get().end(),
                                     block.readyPaths.begin(), block.readyPaths.end());
        block.enabled = !cleanupBusy && !block.readyPaths.empty();
        for (const auto& leftover : group.items) block.rows.push_back(rowOf(controller, leftover, cleanupBusy));
        shown.groups.push_back(std::move(block));
    }

    // Searching comes before the item test, so a repeated search hides the old list; a failed one
    // keeps the list if there are items.
    if (searching)
        shown.content = Content::searching;
    else if (items.empty())
        shown.content = failure ? Content::searchFailed : Content::empty;
    else
        shown.content = Content::groups;
    // A search that ended without a complete list says so, also above the list an earlier search left.
    if (failure && !searching)
        shown.searchFailure =
            *failure == AppLeftoversController::SearchFailure::failed ? searchFailed : searchCancelled;

    // Count and size come from selectedItems, not from the raw selected set, which may also hold
    // paths that are not ready.
    const auto selectedItems = controller.selectedItems();
    const std::string selectedSize = byteCountText(controller.totalBytes(selectedItems));
    const std::string selectedCount = groupedNumber(selectedItems.size());
    // Sizes and the selection settle only when the measuring ends: until then the line says so, with no figure
    // that may still change.
    if (!items.empty() && !loading) {
        const std::string groups =
            groupedNumber(shown.groups.size()) + (shown.groups.size() == 1 ? " app group · " : " app groups · ");
        shown.summary = measuring ? groups + measuringSummary
                                  : groups + byteCountText(controller.availableBytes(items)) + " available · " +
                                        selectedCount + " selected · " + selectedSize + " selected";
    }

    shown.readyPaths = controller.readyPaths();
    if (!items.empty() && !searching) {
        const auto& selection = controller.selected.get();
        // Guarded against an empty ready set like the group box; otherwise the button would offer
        // to clear when nothing can be ticked.
        shown.selectAllClears =
            !shown.readyPaths.empty() &&
            std::includes(selection.begin(), selection.end(), shown.readyPaths.begin(), shown.readyPaths.end());
        shown.selectAllTitle = shown.selectAllClears ? clearSelection : selectAllLabel(shown.groups.size());
        shown.selectAllEnabled = !cleanupBusy && !shown.readyPaths.empty() && !measuring;
    }

    shown.showsFailureRow = !controller.failureReasons.get().empty();
    shown.checkAgainEnabled = !cleanupBusy && !loading && !measuring;
    shown.showsCleanupProgress = cleanupBusy;
    shown.deleteBarText = selectedCount + " selected · " + selectedSize;
    shown.deleteTitle = "Delete " + selectedCount + " permanently";
    // The busy flag is not a condition here; showsCleanupProgress is what tells the screen to
    // replace the delete bar during a cleanup.
    shown.deleteEnabled = !selectedItems.empty() && !loading && !measuring;
    return shown;
}

}  // namespace sorvel
