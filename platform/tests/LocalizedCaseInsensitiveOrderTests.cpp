#include "platform/LocalizedCaseInsensitiveOrder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <algorithm>
#include <numeric>
#include <optional>
#include <random>
#include <string>
#include <thread>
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

TEST(LocalizedCaseInsensitiveOrder, AsciiNamesKeepTheComparisonsOrderInEveryLocale) {
    // Every ASCII character, alone and in names that differ by case, punctuation, spaces, controls and digits;
    // Czech and Slovak contract "ch", Danish "aa", Hungarian "cs", Traditional Spanish "ll".
    std::vector<std::string> names;
    for (int c = 1; c < 0x80; ++c) names.push_back(std::string(1, char(c)));
    for (const auto& name : trickyNames)
        if (std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
            names.push_back(name);
    const std::string alphabet = "aAbBcChHlLsSzZ09 -_.~\t\x01'!";
    std::mt19937 random(11);
    for (int i = 0; i < 6000; ++i) {
        std::string name;
        for (std::size_t length = random() % 7 + 1; length > 0; --length) name += alphabet[random() % alphabet.size()];
        names.push_back(name);
    }
    std::vector<std::int32_t> ids(names.size());
    std::iota(ids.begin(), ids.end(), 0);
    std::shuffle(ids.begin(), ids.end(), std::mt19937(3));

    const char* const saved = std::getenv("LC_ALL");
    const std::optional<std::string> previous = saved ? std::optional<std::string>(saved) : std::nullopt;
    for (const char* locale : {"en_US.UTF-8", "C", "cs_CZ.UTF-8", "sk_SK.UTF-8", "da_DK.UTF-8", "hu_HU.UTF-8",
                               "es_ES@collation=traditional", "sv_SE.UTF-8", "tr_TR.UTF-8", "ja_JP.UTF-8"}) {
        setenv("LC_ALL", locale, 1);
        // A thread of its own makes its collator for this locale.
        std::thread([&] {
            for (bool ascending : {true, false})
                EXPECT_EQ(sortedByKeys(names, ids, ascending), sortedByComparison(names, ids, ascending))
                    << locale << " " << ascending;
        }).join();
    }
    if (previous)
        setenv("LC_ALL", previous->c_str(), 1);
    else
        unsetenv("LC_ALL");
}

}  // namespace
}  // namespace sorvel
