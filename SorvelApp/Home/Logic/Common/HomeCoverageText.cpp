// The coverage sheet: what the scan looked at, grouped by how far each place could be read.
#include "SorvelApp/Home/Logic/Common/HomeCoverageText.h"

#include "platform/SharedFormatters.h"
#include "SorvelApp/Home/Logic/Common/HomeTexts.h"

#include "platform/DateFormatter.h"

#include <algorithm>

namespace sorvel {

namespace {

// Ties a coverage state to the heading its group carries in the sheet.
struct CoverageGroupTitle {
    CoverageState state;
    const char* title;
};

// The order here is the order of the groups in the sheet, with incomplete places ahead of checked
// ones. A state without a row would have its entries left out of the sheet without a sign.
constexpr CoverageGroupTitle groupTitles[] = {
    {CoverageState::partial, "Partly checked"},
    {CoverageState::unavailable, "Unavailable"},
    {CoverageState::excluded, "Excluded from this scan"},
    {CoverageState::unsupported, "Not supported in this scan"},
    {CoverageState::measured, "Checked"},
};

}  // namespace

// The number of scanned categories is looked at before the mode, so a scan of fewer than all
// categories is described as a category scan even if it ran deep. Without a result the quick scan
// text is used.
std::string HomeCoverageText::coverageScope() const {
    const auto& result = facts_.result;
    if (result && result->scannedCategories.size() < JunkCategories::allCases.size()) {
        auto titles = homeCategoryTitles(result->scannedCategories);
        // Sorted by title, so the list does not depend on the order in which the categories are
        // stored.
        std::sort(titles.begin(), titles.end());
        std::string joined;
        for (const auto& title : titles) joined += (joined.empty() ? "" : ", ") + title;
        return "Category scan: " + joined +
               ". Shared cache parents were enumerated to identify category boundaries; only this category's "
               "locations were measured. Other categories were not scanned.";
    }
    if (result && result->mode == JunkScanMode::deep) {
        return "Full scan looks for temporary files in your Home folder and in shared places Sorvel can read. It "
               "also lists larger app data and folders you added, so you can look through them.";
    }
    return "Quick scan looks for app caches, browser caches, logs and developer caches in your Home folder.";
}

// Gives nothing before the first result, as there is neither a count nor a date to show.
std::optional<std::string> HomeCoverageText::coverageCountLine() const {
    if (!facts_.result) return std::nullopt;
    const DateFormatter& dates = sharedDateTimeFormatter();
    return groupedCount(facts_.result->scannedLocations, "location", "locations") + " checked · " +
           dates.string(facts_.result->date);
}

// Goes through the coverage once per title, which keeps the entries of a group in the order the
// scan reported them.
std::vector<HomeCoverageGroup> HomeCoverageText::coverageGroups() const {
    std::vector<HomeCoverageGroup> groups;
    if (!facts_.result) return groups;
    for (const auto& [state, title] : groupTitles) {
        HomeCoverageGroup group;
        for (const auto& entry : facts_.result->coverage) {
            if (entry.state == state) group.entries.emplace_back(presenter_.displayPath(entry.url), entry.detail);
        }
        // Without this, states that did not occur would show headings that end in "· 0".
        if (group.entries.empty()) continue;
        // The count must be read before the group is moved into the list. Two partial entries give
        // "Partly checked · 2".
        group.heading = std::string(title) + " · " + groupedNumber(group.entries.size());
        groups.push_back(std::move(group));
    }
    return groups;
}

// Needs a result with neither issues nor coverage entries. Having no result gives no text, so a
// scan that never ran is not reported as free of problems.
std::optional<std::string> HomeCoverageText::coverageEmptyText() const {
    if (!facts_.result || !facts_.result->issues.empty() || !facts_.result->coverage.empty()) return std::nullopt;
    return "No access issues were reported in the checked locations.";
}

}  // namespace sorvel
