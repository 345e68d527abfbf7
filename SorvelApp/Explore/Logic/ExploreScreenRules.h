// The Explore screen's rules that depend only on its state and the session's: the mode, what the
// content area shows, which node the inspector and the Item menu act on, hints and notice texts.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/NodeID.h"

namespace sorvel {

struct ProtectedDataSkip;
struct ScanProgress;

enum class ExploreMode { treemap, list, large, age };

namespace ExploreModes {
inline constexpr std::array<ExploreMode, 4> allCases{ExploreMode::treemap, ExploreMode::list, ExploreMode::large,
                                                     ExploreMode::age};
// "Treemap", "List", "Large", "Age".
std::string_view rawValue(ExploreMode mode);
// "Treemap", "List", "Large & old", "Age map".
std::string_view pickerTitle(ExploreMode mode);
std::string_view symbol(ExploreMode mode);
}  // namespace ExploreModes

namespace ExploreScreenRules {

enum class Content { scanning, empty, treemap, list, large, age };
enum class ToolbarEnd { sortPicker, treemapNote, ageNote, nothing };

// The selection, else the folder shown.
NodeID targetNodeID(NodeID selection, NodeID treemapRootID);
Content content(bool isScanning, bool hasTree, ExploreMode mode, std::string_view query);
// "scanning", "empty", "List", or the mode's raw value: what the content animation is keyed by.
std::string contentKey(bool isScanning, bool hasTree, ExploreMode mode, std::string_view query);
std::string modeHint(ExploreMode mode, std::string_view query);
ToolbarEnd toolbarEnd(ExploreMode mode, std::string_view query);
bool showsColorBy(ExploreMode mode, std::string_view query);
bool showsLegend(bool colorByKind, ExploreMode mode, std::string_view query, bool hasTree, bool isScanning);

// "1 folder couldn’t be read, …" or the grouped count and " folders couldn’t be read, …".
std::string unreadableText(std::int64_t count);
// The notes of all skipped places joined by a space.
std::string protectedSkipsText(const std::vector<ProtectedDataSkip>& skips);
// "1,234 items · 5.6 MB found so far".
std::string scanningCounts(const ScanProgress& progress);

}  // namespace ExploreScreenRules

}  // namespace sorvel
