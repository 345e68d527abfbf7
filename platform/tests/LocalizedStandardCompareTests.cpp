/*
 * Checks the file browser ordering of names and the sort keys that stand in for it. The comparison
 * is tested first on a small sort and on its tie-break. The keys are then held against two
 * references over one list of awkward names: their caseless part against an ICU collator set up
 * here, and their whole order against the comparison itself.
 */
#include "platform/LocalizedStandardCompare.h"
#include "platform/UserCollator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace sorvel {
namespace {

TEST(LocalizedStandardCompareTest, FileBrowserOrder) {
    std::vector<std::string> names = {"App 10", "b", "App 2", "a", "B", "app 2", "Zeta"};
    std::sort(names.begin(), names.end(),
              [](const auto& x, const auto& y) { return localizedStandardCompare(x, y) < 0; });
    // Case decides only between names otherwise equal; numbers compare by value.
    EXPECT_EQ(names, (std::vector<std::string>{"a", "app 2", "App 2", "App 10", "b", "B", "Zeta"}));
}

TEST(LocalizedStandardCompareTest, ZeroOnlyForTheSameBytes) {
    EXPECT_EQ(localizedStandardCompare("x", "x"), 0);
    EXPECT_NE(localizedStandardCompare("x", "X"), 0);
    EXPECT_NE(localizedStandardCompare("\xFF", "\xFE"), 0);  // both decode to U+FFFD
    // Swapping the names must flip the sign, or a sort using the comparison would have no
    // consistent order for names that decode alike.
    EXPECT_EQ(localizedStandardCompare("\xFF", "\xFE"), -localizedStandardCompare("\xFE", "\xFF"));
}

// Names that differ at one level only, or where one name's weights run out before the other's.
const std::vector<std::string> collationTrickyNames = {"App 10",
                                                       "b",
                                                       "App 2",
                                                       "a",
                                                       "B",
                                                       "app 2",
                                                       "Zeta",
                                                       "x",
                                                       "X",
                                                       "\xFF",
                                                       "\xFE",
                                                       "",
                                                       "caf\u00e9",
                                                       "cafe\u0301",
                                                       "Caf\u00e9 9",
                                                       "cote",
                                                       "c\u00f4te",
                                                       "cot\u00e9",
                                                       "c\u00f4t\u00e9",
                                                       "C\u00f4te",
                                                       "COTE",
                                                       "a b",
                                                       "a-b",
                                                       "a_b",
                                                       "ab",
                                                       "a.log",
                                                       "A.log",
                                                       "a.LOG",
                                                       "a1.log",
                                                       "a01.log",
                                                       "a001.log",
                                                       "file 007",
                                                       "file 7",
                                                       "file 7a",
                                                       "stra\u00dfe",
                                                       "strasse",
                                                       "STRASSE",
                                                       "\ufb01le",
                                                       "file",
                                                       "\u00c5ngstr\u00f6m",
                                                       "Angstrom",
                                                       "\u65e5\u672c",
                                                       "\U0001F600",
                                                       "\t",
                                                       " ",
                                                       "~",
                                                       "#1",
                                                       "!",
                                                       "x\xC3",
                                                       "x\xC3("};

// The caseless part of a key must match, byte for byte, what ICU produces at secondary strength,
// where accents count and case does not.
TEST(LocalizedStandardCompareTest, CaselessKeyIsTheCollatorsOwn) {
    // ICU calls do nothing when handed a status that already holds a failure, so it has to start
    // as U_ZERO_ERROR.
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::Collator> collator = UserCollator::make(icu::Collator::SECONDARY);
    ASSERT_TRUE(collator);
    // Numeric collation compares runs of digits by value, which puts "App 2" before "App 10".
    // Without it the reference keys would differ for names with digits.
    collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    ASSERT_TRUE(U_SUCCESS(status));
    for (const std::string& name : collationTrickyNames) {
        // Bytes that are not UTF-8 become U+FFFD here, so "\xFF" and "\xFE" share one caseless
        // key; only the rest of the key can tell them apart.
        const icu::UnicodeString text =
            icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), static_cast<int32_t>(name.size())));
        // The first call, with no buffer, only returns the length needed. That length includes the
        // terminating zero byte, so the string compared below ends in it too.
        std::string own(static_cast<size_t>(collator->getSortKey(text, nullptr, 0)), '\0');
        collator->getSortKey(text, reinterpret_cast<uint8_t*>(own.data()), static_cast<int32_t>(own.size()));
        EXPECT_EQ(localizedStandardKey(name).caseless, own) << name;
    }
}

// Sorting by keys can replace sorting by comparison only if both give the same sign for each pair,
// so the test covers all ordered pairs, including each name with itself.
TEST(LocalizedStandardCompareTest, KeysOrderAsTheComparison) {
    const std::vector<std::string>& names = collationTrickyNames;
    for (const std::string& a : names)
        for (const std::string& b : names) {
            const int compared = localizedStandardCompare(a, b);
            const auto keyed = localizedStandardKey(a) <=> localizedStandardKey(b);
            // Agreement on "less" and on "equal" also settles "greater". For "file 007" and "file
            // 7", whose numbers have the same value, it means that the keys must break the tie in
            // the same direction as the comparison.
            EXPECT_EQ(compared < 0, keyed < 0) << a << " / " << b;
            // The comparison gives zero only for identical bytes, so the keys of two different
            // names must never be equal.
            EXPECT_EQ(compared == 0, keyed == 0) << a << " / " << b;
        }
}

}  // namespace
}  // namespace sorvel
