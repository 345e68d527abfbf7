// Small Home sentences: a counted noun, the note on a result from another scan depth, the categories' titles, what
// happened to an app's files that were left alone and what a location changed after the scan says.
#pragma once

#include "SorvelApp/Home/Logic/Common/HomeLeftAloneApp.h"
#include "SorvelScanner/Junk/JunkCategory.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace sorvel {

// What a location a cleanup or a tool command changed after the scan says until it is checked again.
inline constexpr std::string_view changedLocationText =
    "This location changed or needs attention. Review it again before cleaning; unchanged locations remain available.";

// The count with the locale's grouping and the singular noun only for exactly 1.
std::string groupedCount(std::int64_t count, std::string_view singular, std::string_view plural);
// The count in plain digits and the singular noun only for exactly 1, for the texts that keep counts ungrouped.
std::string countedNoun(std::int64_t count, std::string_view singular, std::string_view plural);
// None when the shown result's depth is the one the next scan uses.
std::optional<std::string> scanModeNote(bool resultDeep, bool selectedDeep);

// The Home titles of the junk categories, one per member, in no particular order.
std::vector<std::string> homeCategoryTitles(const std::set<JunkCategory>& categories);
std::string homeCategoryTitle(JunkCategory category);

// "Safari was skipped, so its 1.2 MB was left alone." or "… didn’t quit, so its …".
std::string leftAloneSummary(const HomeLeftAloneApp& app);

}  // namespace sorvel
