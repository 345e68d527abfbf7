#include "platform/LocalizedCaseInsensitiveOrder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace sorvel {
namespace {

// Names that catch a wrong order: case, accents composed and decomposed, ligatures, digits, punctuation, other
// scripts, names equal but for case (their order must not change), and bytes that are not UTF-8.
const std::vector<std::string> trickyNames = {
    "readme",
    "README",
    "Readme",
    "a",
    "A",
    "b",
    "B",
    "\xC3\xA1",
    "\xC3\x81",
    "a\xCC\x81",
    "\xC3\xA0",
    "\xC3\xA4",
    "ae",
    "\xC3\xA6",
    "e",
    "\xC3\xA9",
    "e\xCC\x81",
    "E\xCC\x81",
    "10",
    "9",
    "file10",
    "file9",
    "File2",
    "file 2",
    "file-2",
    "file_2",
    "",
    " ",
    "-",
    "_x",
    "z",
    "Z",
    "\xC3\x9F",
    "ss",
    "SS",
    "\xCE\xA9",
    "\xCF\x89",
    "\xE6\x97\xA5",
    "\xE6\x9C\xAC",
    "\xFF\xFE bad",
    "bad\xFF",
    "bad\xFE",
    "\xC3",
    "caf\xC3\xA9",
    "cafe",
    "Cafe",
    "caf\xC3\xA9s",
    "\xEF\xBC\xA1",
    "a.b",
    "a b",
    "ab",
    "a\tb",
    ".hidden",
    "~tmp",
    "\xF0\x9F\x98\x80",
};

std::vector<std::int32_t> sortedByKeys(const std::vector<std::string>& names, std::vector<std::int32_t> ids,
                                       bool ascending) {
    LocalizedCaseInsensitiveOrder::sort(
        ids, [&](std::int32_t id) { return std::string_view(names[std::size_t(id)]); }, ascending);
    return ids;
}

std::vector<std::int32_t> sortedByComparison(const std::vector<std::string>& names, std::vector<std::int32_t> ids,
                                             bool ascending) {
    std::stable_sort(ids.begin(), ids.end(), [&](std::int32_t x, std::int32_t y) {
        const int order = LocalizedCaseInsensitiveOrder::compare(names[std::size_t(x)], names[std::size_t(y)]);
        return ascending ? order < 0 : order > 0;
    });
    return ids;
}

TEST(LocalizedCaseInsensitiveOrder, CaseIsIgnoredAndEverythingElseCounts) {
    using LocalizedCaseInsensitiveOrder::compare;
    EXPECT_EQ(compare("readme", "README"), 0);
    EXPECT_LT(compare("a", "B"), 0);
    EXPECT_NE(compare("e", "\xC3\xA9"), 0);  // accents count
    EXPECT_EQ(compare("\xC3\xA9", "e\xCC\x81"), 0);  // composed or not, the same letter
    EXPECT_LT(compare("file10", "file9"), 0);  // digits one by one
    EXPECT_EQ(compare("bad\xFF", "bad\xFE"), 0);  // both a replacement character
    EXPECT_EQ(LocalizedCaseInsensitiveOrder::sortKey("Readme"), LocalizedCaseInsensitiveOrder::sortKey("rEADME"));
}

TEST(LocalizedCaseInsensitiveOrder, SortingByKeysGivesTheComparisonsStableOrder) {
    // The table as it is, then repeated and shuffled into a list long enough to be keyed and sorted in parallel.
    std::vector<std::int32_t> few(trickyNames.size());
    std::iota(few.begin(), few.end(), 0);
    std::vector<std::string> many;
    for (int copy = 0; copy < 200; ++copy)
        for (const auto& name : trickyNames) many.push_back(copy % 3 ? name : name + std::to_string(copy));
    std::vector<std::int32_t> manyIDs(many.size());
    std::iota(manyIDs.begin(), manyIDs.end(), 0);
    std::shuffle(manyIDs.begin(), manyIDs.end(), std::mt19937(7));

    for (bool ascending : {true, false}) {
        EXPECT_EQ(sortedByKeys(trickyNames, few, ascending), sortedByComparison(trickyNames, few, ascending))
            << ascending;
        EXPECT_EQ(sortedByKeys(many, manyIDs, ascending), sortedByComparison(many, manyIDs, ascending)) << ascending;
    }
}

}  // namespace
}  // namespace sorvel
