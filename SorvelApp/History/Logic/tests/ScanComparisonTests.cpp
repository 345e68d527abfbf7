/*
 * Checks the comparison from its single helpers up to the finished result of make(): signed texts,
 * verdict and net change, the stop at incomparable scans, folder ranking, category order and name
 * matching. Summaries made by the fixtures are comparable unless a test changes one. Expected
 * sizes come from the shared formatter, so signs, wording and order are what is tested.
 */
#include "SorvelApp/History/Logic/HistoryDates.h"
#include "SorvelApp/History/Logic/ScanComparison.h"
#include "platform/SharedFormatters.h"

#include "HistoryFixtures.h"

#include <gtest/gtest.h>

#include <limits>

namespace sorvel {
namespace {

using namespace history_testing;

std::string byteText(std::int64_t count) { return sharedByteCountFormatter().string(count); }

TEST(ScanComparison, SignedByteText) {
    // The smallest 64-bit value has no positive counterpart, so its text shows the largest one
    // instead, one byte less.
    const std::pair<std::int64_t, std::string> cases[] = {
        {0, byteText(0)},
        {2 * GB, "+" + byteText(2 * GB)},
        {-7 * GB, "\u2212" + byteText(7 * GB)},
        {1, "+" + byteText(1)},
        {std::numeric_limits<std::int64_t>::min(), "\u2212" + byteText(std::numeric_limits<std::int64_t>::max())},
    };
    for (const auto& [count, text] : cases) EXPECT_EQ(signedByteText(count), text) << count;
}

TEST(ScanComparison, VerdictAndNetChange) {
    struct Case {
        std::int64_t latest;
        std::int64_t baseline;
        std::string_view verdict;
        std::string net;
        ChangeTone tone;
    };
    // One case for each verdict. Shrinking is calm like no change, so growth is the single case
    // with the other tone.
    const Case cases[] = {
        {12 * GB, 10 * GB, ScanComparison::moreText, "+" + byteText(2 * GB), ChangeTone::growth},
        {10 * GB, 10 * GB, ScanComparison::unchangedText, byteText(0), ChangeTone::calm},
        {8 * GB, 10 * GB, ScanComparison::lessText, "\u2212" + byteText(2 * GB), ChangeTone::calm},
    };
    const HistoryDates dates = HistoryDates::fixed("en_US", "UTC");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.net);
        // The baseline is 24 hours older, which puts its date line on Dec 13 at the same time of
        // day.
        const ScanComparison comparison = ScanComparison::make(summary(c.latest, 0), summary(c.baseline, 24), dates);
        EXPECT_TRUE(comparison.comparable);
        EXPECT_EQ(comparison.verdict, c.verdict);
        EXPECT_EQ(comparison.netChangeText, c.net);
        EXPECT_EQ(comparison.netTone, c.tone);
        EXPECT_EQ(comparison.latestBytesText, byteText(c.latest));
        EXPECT_EQ(comparison.latestModeLabel, "Latest logical scan");
        EXPECT_EQ(comparison.baselineDateLine, "Dec 13, 2026, 8:37\u202FAM \u2192 Latest");
        EXPECT_EQ(comparison.root, "/Volumes/Work/Projects");
    }
}

TEST(ScanComparison, IncomparableScansShowNoFigures) {
    const HistoryDates dates = HistoryDates::fixed("en_US", "UTC");
    // Both summaries hold folders and categories, so the empty lists below come from the early
    // return and not from empty input.
    ScanSummary unreadable = summary(10 * GB, 24, {{"A", GB}}, {{"Images", GB}});
    // Root, volume and mode still match the latest scan; the unreadable count alone makes this one
    // incomparable.
    unreadable.unreadable = 3;
    const ScanSummary latest = summary(12 * GB, 0, {{"A", 2 * GB}}, {{"Images", 2 * GB}});
    for (const ScanSummary& baseline : {otherRoot(summary(10 * GB, 24), "/Users"), unreadable}) {
        const ScanComparison comparison = ScanComparison::make(latest, baseline, dates);
        EXPECT_FALSE(comparison.comparable);
        EXPECT_TRUE(comparison.verdict.empty());
        EXPECT_TRUE(comparison.folders.empty());
        EXPECT_TRUE(comparison.categories.empty());
        // Date line and root are set before the check for comparability, so they are there in both
        // cases.
        EXPECT_EQ(comparison.baselineDateLine, "Dec 13, 2026, 8:37\u202FAM \u2192 Latest");
        EXPECT_EQ(comparison.root, latest.root);
    }
}

TEST(ScanComparison, FoldersRankedByTheSizeOfTheirChange) {
    // By magnitude the changes are Gone 9 GB, Shrank 7, New 6, Grew 5 and Same 0, so the direction
    // of a change has no say in the order. The two totals are equal on purpose: folders can change
    // while the net change is 0.
    const ScanSummary latest =
        summary(20 * GB, 0, {{"Grew", 10 * GB}, {"Shrank", 1 * GB}, {"Same", 3 * GB}, {"New", 6 * GB}});
    const ScanSummary baseline =
        summary(20 * GB, 24, {{"Same", 3 * GB}, {"Shrank", 8 * GB}, {"Gone", 9 * GB}, {"Grew", 5 * GB}});
    EXPECT_EQ(changedFolderNames(latest, baseline),
              (std::vector<std::string>{"Gone", "Shrank", "New", "Grew", "Same"}));

    const ScanComparison comparison = ScanComparison::make(latest, baseline, HistoryDates::fixed("en_US", "UTC"));
    // Gone and New are ranked by their full size yet show no figure, because one summary lacks
    // them.
    const std::vector<FolderChangeRow> expected{
        {"Gone", std::nullopt, "Entry absent from one top-folder summary", "Not comparable", ChangeTone::calm},
        {"Shrank", -7 * GB, "Less data since baseline", "\u2212" + byteText(7 * GB), ChangeTone::calm},
        {"New", std::nullopt, "Entry absent from one top-folder summary", "Not comparable", ChangeTone::calm},
        {"Grew", 5 * GB, "More data since baseline", "+" + byteText(5 * GB), ChangeTone::growth},
        {"Same", 0, "No size change", byteText(0), ChangeTone::calm},
    };
    EXPECT_EQ(comparison.folders, expected);
}

TEST(ScanComparison, CategoriesOfEitherScanInTextOrder) {
    // Neither table is given in text order. Archives and Video are in one scan each, and unlike
    // folders they get a figure, with the missing side as 0: 0 - 3 GB and 4 GB - 0.
    const ScanSummary latest = summary(20 * GB, 0, {}, {{"Video", 4 * GB}, {"Apps", GB}, {"Images", 2 * GB}});
    const ScanSummary baseline = summary(20 * GB, 24, {}, {{"Images", 2 * GB}, {"Archives", 3 * GB}, {"Apps", 2 * GB}});
    const ScanComparison comparison = ScanComparison::make(latest, baseline, HistoryDates::fixed("en_US", "UTC"));
    const std::vector<CategoryChangeRow> expected{
        {"Apps", -GB, "\u2212" + byteText(GB), ChangeTone::calm},
        {"Archives", -3 * GB, "\u2212" + byteText(3 * GB), ChangeTone::calm},
        {"Images", 0, byteText(0), ChangeTone::calm},
        {"Video", 4 * GB, "+" + byteText(4 * GB), ChangeTone::growth},
    };
    EXPECT_EQ(comparison.categories, expected);
}

TEST(ScanComparison, NamesCompareUnderCanonicalEquivalence) {
    // "Café" precomposed in one summary, decomposed in the other: one folder, one category.
    const ScanSummary latest = summary(3 * GB, 0, {{"Caf\u00E9", 3 * GB}}, {{"Caf\u00E9", 3 * GB}});
    const ScanSummary baseline = summary(2 * GB, 24, {{"Cafe\u0301", 2 * GB}}, {{"Cafe\u0301", 2 * GB}});
    // Comparing bytes would give two names here, and with them two folders without a comparable
    // change.
    EXPECT_EQ(changedFolderNames(latest, baseline).size(), 1u);
    // The lookup must work whichever form is asked for: this name is spelled as in the latest
    // scan, the next one as in the baseline, and both give 3 GB - 2 GB = 1 GB.
    EXPECT_EQ(folderChange("Caf\u00E9", latest, baseline), GB);
    EXPECT_EQ(categoryChange("Cafe\u0301", latest, baseline), GB);
}

}  // namespace
}  // namespace sorvel
