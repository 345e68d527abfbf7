/*
 * Checks how the baseline is chosen and how that choice appears in the list of earlier scans,
 * together with the intro state and the list's width. Histories are written newest first, so the
 * first entry plays the latest scan and the rest are candidates. Scans are made incomparable by
 * changing the root or the mode of a fixture summary.
 */
#include "SorvelApp/History/Logic/HistoryDates.h"
#include "SorvelApp/History/Logic/ScanBaseline.h"
#include "platform/SharedFormatters.h"

#include "HistoryFixtures.h"

#include <gtest/gtest.h>

namespace sorvel {
namespace {

using namespace history_testing;

TEST(ScanBaseline, EffectiveBaselineRule) {
    // Measured against a, just c shares the scope; b and d lie under other roots.
    const ScanSummary a = summary(12 * GB, 0);
    const ScanSummary b = otherRoot(summary(11 * GB, 1), "/Volumes/Work/Other");
    const ScanSummary c = summary(10 * GB, 2);
    const ScanSummary d = otherRoot(summary(9 * GB, 3), "/Users");
    struct Case {
        const char* name;
        std::vector<ScanSummary> history;
        std::optional<Uuid> selected;
        std::optional<Uuid> baseline;
    };
    // With {a, b, c} and no pick, b is skipped and c chosen; with {a, b, d} nothing compares, so
    // the newest candidate b is taken. An unknown id, or that of a itself, counts as no pick.
    const Case cases[] = {
        {"empty", {}, std::nullopt, std::nullopt},
        {"one scan", {a}, std::nullopt, std::nullopt},
        {"one scan, a pick", {a}, a.id, std::nullopt},
        {"two incomparable: the older", {a, b}, std::nullopt, b.id},
        {"newest comparable wins over newer", {a, b, c}, std::nullopt, c.id},
        {"a pick wins although incomparable", {a, b, c}, b.id, b.id},
        {"a pick that left the history falls back", {a, b, c}, Uuid::random(), c.id},
        {"the latest itself is no candidate", {a, b, c}, a.id, c.id},
        {"no comparable: the previous scan", {a, b, d}, std::nullopt, b.id},
    };
    // Inside this loop c is the test case and hides the scan of the same name.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto baseline = ScanBaseline::effectiveBaseline(c.history, c.selected);
        EXPECT_EQ(baseline ? std::optional(baseline->id) : std::nullopt, c.baseline);
    }
}

TEST(ScanBaseline, RowsMarkTheBaselineAndWarnOfOtherScopes) {
    const ScanSummary a = summary(12 * GB, 0);
    // 26 hours before Dec 14, 8:37 AM is Dec 13, 6:37 AM, as the first row must show.
    const ScanSummary b = otherRoot(summary(11 * GB, 26), "/Users/me/Downloads");
    ScanSummary c = summary(10 * GB, 50);
    c.mode = "Allocated";
    // 1500 bytes against 12 GB: a large gap in size does not make scans incomparable.
    ScanSummary d = summary(1500, 51);
    const std::vector<ScanSummary> history{a, b, c, d};
    const HistoryDates dates = HistoryDates::fixed("en_US", "UTC");

    const auto rows = ScanBaseline::rows(history, std::nullopt, dates);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].id, b.id);
    EXPECT_EQ(rows[0].date, "Dec 13, 2026");
    EXPECT_EQ(rows[0].time, "6:37\u202FAM");
    EXPECT_EQ(rows[0].size, sharedByteCountFormatter().string(11 * GB) + " scanned \u00B7 logical");
    EXPECT_EQ(rows[0].folderName, "Downloads");
    EXPECT_EQ(rows[1].size, sharedByteCountFormatter().string(10 * GB) + " scanned \u00B7 allocated");
    EXPECT_EQ(rows[2].folderName, "Projects");
    // The first row differs by root, the second by mode although its root is the same.
    const bool differentScope[] = {true, true, false};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].differentScope, differentScope[i]) << i;
        EXPECT_EQ(rows[i].marked, i == 2) << i;
    }

    // A pick moves the mark from the last row to the first, even though that row has a different
    // scope.
    const auto picked = ScanBaseline::rows(history, b.id, dates);
    EXPECT_TRUE(picked[0].marked);
    EXPECT_FALSE(picked[2].marked);
}

TEST(ScanBaseline, IntroForFewerThanTwoScans) {
    const HistoryDates dates = HistoryDates::fixed("en_US", "UTC");
    EXPECT_EQ(ScanBaseline::intro({}, dates),
              (ScanHistoryIntro{"Your first scan starts the story.", std::nullopt, std::nullopt}));
    EXPECT_EQ(ScanBaseline::intro({summary(12 * GB)}, dates),
              (ScanHistoryIntro{"A baseline for next time.", sharedByteCountFormatter().string(12 * GB),
                                "Latest scan \u00B7 Dec 14, 2026, 8:37\u202FAM"}));
}

TEST(ScanBaseline, ListWidthFollowsTheTabWidth) {
    // 900 still belongs to the narrow list; 900.5 shows that the wide one starts right above it,
    // without rounding to whole points.
    const std::pair<double, double> cases[] = {{600, 220}, {900, 220}, {900.5, 270}, {901, 270}, {1400, 270}};
    for (const auto& [available, width] : cases) EXPECT_EQ(ScanBaseline::listWidth(available), width) << available;
}

}  // namespace
}  // namespace sorvel
