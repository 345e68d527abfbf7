/*
 * Builds the short texts Home's parts share: counts with their nouns, the scan mode note, category
 * titles and the line on an app whose files a cleanup left alone.
 */
#include "SorvelApp/Home/Logic/Common/HomeTexts.h"

#include "SorvelApp/Controllers/JunkCategoryTitle.h"
#include "platform/SharedFormatters.h"

namespace sorvel {

// Only a count of exactly 1 takes the singular; 0 takes the plural.
std::string groupedCount(std::int64_t count, std::string_view singular, std::string_view plural) {
    return sharedNumberFormatter().stringOrPlainDigits(count) + " " + std::string(count == 1 ? singular : plural);
}

// Chooses the noun as `groupedCount` does, but writes the digits without the shared number
// formatter.
std::string countedNoun(std::int64_t count, std::string_view singular, std::string_view plural) {
    return std::to_string(count) + " " + std::string(count == 1 ? singular : plural);
}

std::optional<std::string> scanModeNote(bool resultDeep, bool selectedDeep) {
    // The note appears only when the modes differ: a quick result with Full selected names Quick
    // first, then Full.
    if (resultDeep == selectedDeep) return std::nullopt;
    return std::string("These results are from a ") + (resultDeep ? "Full" : "Quick") + " scan. Scan again to use " +
           (selectedDeep ? "Full" : "Quick") + " scan.";
}

std::string homeCategoryTitle(JunkCategory category) { return std::string(junkCategoryTitle(category)); }

std::vector<std::string> homeCategoryTitles(const std::set<JunkCategory>& categories) {
    std::vector<std::string> titles;
    // Titles follow the set's order of categories, not the alphabet.
    for (JunkCategory category : categories) titles.push_back(homeCategoryTitle(category));
    return titles;
}

std::string leftAloneSummary(const HomeLeftAloneApp& app) {
    return app.name + (app.skipped ? " was skipped, so its " : " didn’t quit, so its ") +
           sharedByteCountFormatter().string(app.bytes) + " was left alone.";
}

}  // namespace sorvel
