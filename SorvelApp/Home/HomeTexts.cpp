/*
 * Builds two Home sentences from plain arguments: a count with its noun, and a rescan hint that
 * exists only when two scan depths differ.
 */
#include "SorvelApp/Home/HomeTexts.h"

#include "platform/SharedFormatters.h"

namespace sorvel {

std::string groupedCount(std::int64_t count, std::string_view singular, std::string_view plural) {
    // A count of 0 takes the plural.
    return sharedNumberFormatter().stringOrPlainDigits(count) + " " + std::string(count == 1 ? singular : plural);
}

std::optional<std::string> scanModeNote(bool resultDeep, bool selectedDeep) {
    if (resultDeep == selectedDeep) return std::nullopt;
    return std::string("These results are from a ") + (resultDeep ? "Full" : "Quick") + " scan. Scan again to use " +
           (selectedDeep ? "Full" : "Quick") + " scan.";
}

}  // namespace sorvel
