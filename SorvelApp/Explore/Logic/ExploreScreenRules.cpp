/*
 * Derives what the screen displays purely from the values passed in, keeping no state. A running
 * scan outranks a missing tree, and both outrank mode and query; after that, a non-empty query
 * forces the list whatever the mode. The functions for content, key, hint and toolbar each test
 * the query themselves, so a change to that precedence has to be made in all of them. The notice
 * and progress texts are built separately through the shared formatters.
 */
#include "SorvelApp/Explore/Logic/ExploreScreenRules.h"

#include "SorvelScanner/ProtectedDataAccess/ProtectedDataSkip.h"
#include "SorvelScanner/Scanning/ScanProgress.h"
#include "platform/SharedFormatters.h"

#include <utility>

namespace sorvel {

// The switch has no default, so a compiler with that warning enabled can point out a mode added
// without a text. The return after it serves values outside the enumeration.
std::string_view ExploreModes::rawValue(ExploreMode mode) {
    switch (mode) {
    case ExploreMode::treemap: return "Treemap";
    case ExploreMode::list: return "List";
    case ExploreMode::large: return "Large";
    case ExploreMode::age: return "Age";
    }
    return "Treemap";
}

std::string_view ExploreModes::pickerTitle(ExploreMode mode) {
    switch (mode) {
    case ExploreMode::treemap: return "Treemap";
    case ExploreMode::list: return "List";
    case ExploreMode::large: return "Large & old";
    case ExploreMode::age: return "Age map";
    }
    return "Treemap";
}

std::string_view ExploreModes::symbol(ExploreMode mode) {
    switch (mode) {
    case ExploreMode::treemap: return "rectangle.split.2x2";
    case ExploreMode::list: return "list.bullet";
    case ExploreMode::large: return "doc.badge.clock";
    case ExploreMode::age: return "calendar";
    }
    return "rectangle.split.2x2";
}

// Id 0 is a valid node, hence >= 0. A selection of -1 with folder 7 shown gives 7. The fallback is
// not checked, so the result can still be negative and callers have to test it against the tree.
NodeID ExploreScreenRules::targetNodeID(NodeID selection, NodeID treemapRootID) {
    return selection >= 0 ? selection : treemapRootID;
}

// Order matters: while a scan runs the result is scanning even if a tree exists, and without a
// tree neither mode nor query counts.
ExploreScreenRules::Content ExploreScreenRules::content(bool isScanning, bool hasTree, ExploreMode mode,
                                                        std::string_view query) {
    if (isScanning) return Content::scanning;
    if (!hasTree) return Content::empty;
    if (mode == ExploreMode::list || !query.empty()) return Content::list;
    // List has already returned above, so the default stands for the treemap.
    switch (mode) {
    case ExploreMode::large: return Content::large;
    case ExploreMode::age: return Content::age;
    default: return Content::treemap;
    }
}

// Has to branch in the same order as content(), or the key would change at other moments than the
// content does. Treemap mode with the query "abc" and list mode without one both give "List", so
// moving between those two states keeps the key.
std::string ExploreScreenRules::contentKey(bool isScanning, bool hasTree, ExploreMode mode, std::string_view query) {
    if (isScanning) return "scanning";
    if (!hasTree) return "empty";
    if (mode == ExploreMode::list || !query.empty()) return "List";
    return std::string(ExploreModes::rawValue(mode));
}

// The query is tested first because its list replaces the mode's own view. List and age share the
// last hint.
std::string ExploreScreenRules::modeHint(ExploreMode mode, std::string_view query) {
    if (!query.empty()) return "Search results appear in List with their parent folders.";
    if (mode == ExploreMode::treemap)
        return "Double-click a folder to look inside, or a file to preview it. Arrow keys move between boxes.";
    if (mode == ExploreMode::large) return "Tick the files you no longer need, then delete them permanently.";
    return "Double-click a folder to look inside. List supports keyboard navigation.";
}

// Large mode is the one that reaches the end, and only without a query.
ExploreScreenRules::ToolbarEnd ExploreScreenRules::toolbarEnd(ExploreMode mode, std::string_view query) {
    if (mode == ExploreMode::list || !query.empty()) return ToolbarEnd::sortPicker;
    if (mode == ExploreMode::treemap) return ToolbarEnd::treemapNote;
    if (mode == ExploreMode::age) return ToolbarEnd::ageNote;
    return ToolbarEnd::nothing;
}

bool ExploreScreenRules::showsColorBy(ExploreMode mode, std::string_view query) {
    return mode == ExploreMode::treemap && query.empty();
}

// Stricter than showsColorBy(): the legend also needs the setting on, a tree and no scan running,
// while the colour choice depends on mode and query alone.
bool ExploreScreenRules::showsLegend(bool colorByKind, ExploreMode mode, std::string_view query, bool hasTree,
                                     bool isScanning) {
    return colorByKind && mode == ExploreMode::treemap && query.empty() && hasTree && !isScanning;
}

// Only exactly 1 takes the singular; 0 would read "0 folders".
std::string ExploreScreenRules::unreadableText(std::int64_t count) {
    if (count == 1) return "1 folder couldn\u2019t be read, so this map may be missing some files.";
    return sharedNumberFormatter().stringOrPlainDigits(count) +
           " folders couldn\u2019t be read, so this map may be missing some files.";
}

// The space is added only once there is text before it, so an empty list gives an empty string and
// the first note has no leading space.
std::string ExploreScreenRules::protectedSkipsText(const std::vector<ProtectedDataSkip>& skips) {
    std::string text;
    for (const auto& skip : skips) {
        if (!text.empty()) text += " ";
        text += skip.note();
    }
    return text;
}

std::string ExploreScreenRules::scanningCounts(const ScanProgress& progress) {
    return sharedNumberFormatter().stringOrPlainDigits(progress.nodesDiscovered) + " items \u00B7 " +
           sharedByteCountFormatter().string(progress.bytesDiscovered) + " found so far";
}

}  // namespace sorvel
