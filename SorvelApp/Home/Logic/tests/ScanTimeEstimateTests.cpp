/*
 * Checks how the time left in a scan is worked out and worded. One test fills in an estimate by
 * hand and asks for its text at a chosen moment, one feeds progress reports through apply() and
 * compares whole estimates, and one checks the combined status line. Times are plain numbers
 * passed in, so no clock is involved.
 */
#include "SorvelApp/Home/Logic/Common/ScanTimeEstimate.h"
#include "platform/SharedFormatters.h"

#include <gtest/gtest.h>

namespace sorvel {
namespace {

TEST(ScanTimeEstimate, SaysNothingUntilThePaceIsSteady) {
    const auto measured = [](std::vector<double> samples, std::int64_t completed, double elapsed, double lastUpdate) {
        ScanTimeEstimate estimate;
        estimate.samples = std::move(samples);
        estimate.completed = completed;
        estimate.total = 20;
        estimate.elapsed = elapsed;
        estimate.lastUpdate = lastUpdate;
        return estimate;
    };
    struct Row {
        ScanTimeEstimate estimate;
        double now;
        std::string text;
    };
    // Each row has 10 of 20 items left, so the time left is ten times the pace. Four samples are
    // too few, 2.9 seconds elapsed is too short, an update 6 seconds old is too stale, and samples
    // swinging between 0.1 and 3 are too uneven. A pace of 6.1 gives 61 seconds, rounded up to 2
    // minutes; 5.99 gives 59.9, still under one.
    const Row rows[] = {
        {measured({1, 1, 1, 1}, 10, 10, 100), 100, "Estimating time remaining…"},
        {measured({1, 1, 1, 1, 1}, 10, 2.9, 100), 100, "Estimating time remaining…"},
        {measured({1, 1, 1, 1, 1}, 10, 10, 100), 100, "Less than a minute remaining"},
        {measured({1, 1, 1, 1, 1}, 10, 10, 100), 106, "Estimating time remaining…"},
        {measured({0.1, 3, 0.1, 3, 0.1}, 10, 10, 100), 100, "Estimating time remaining…"},
        {measured({6.1, 6.1, 6.1, 6.1, 6.1}, 10, 10, 100), 100, "About 2 minutes remaining"},
        {measured({5.99, 5.99, 5.99, 5.99, 5.99}, 10, 10, 100), 100, "Less than a minute remaining"},
    };
    for (const auto& row : rows) EXPECT_EQ(row.estimate.remainingText(row.now), row.text);
    EXPECT_DOUBLE_EQ(*rows[2].estimate.remainingSeconds(100), 10);
    ScanTimeEstimate finishing;
    // This flag decides the text even with no samples at all.
    finishing.finishing = true;
    EXPECT_EQ(finishing.remainingText(0), "Finishing scan…");
}

TEST(ScanTimeEstimate, ReportsAreFoldedInOnlyWhenTheyShowProgress) {
    ScanTimeEstimate estimate;
    estimate.apply(ScanTimingProgress::measuring(3, 10, 1), 5);  // no total set yet
    EXPECT_EQ(estimate, ScanTimeEstimate{});
    estimate.apply(ScanTimingProgress::measuring(0, 20, 0), 5);
    EXPECT_EQ(estimate.total, 20);
    EXPECT_EQ(estimate.lastUpdate, 5);
    // Each report moves on by one item and half a second, and the sample list must end exactly at
    // its cap.
    for (int i = 1; i <= 14; ++i) estimate.apply(ScanTimingProgress::measuring(i, 20, i * 0.5), 5 + i);
    EXPECT_EQ(estimate.samples.size(), ScanTimeEstimate::maximumSamples);
    // The estimate now stands at 14 of 20 after 7 seconds. Each report below breaks one rule, and
    // comparing the whole estimate also shows that the last update was not moved to 50.
    const ScanTimeEstimate before = estimate;
    estimate.apply(ScanTimingProgress::measuring(13, 20, 10), 50);  // going back
    estimate.apply(ScanTimingProgress::measuring(15, 21, 10), 50);  // another total
    estimate.apply(ScanTimingProgress::measuring(15, 20, 1), 50);  // time going back
    EXPECT_EQ(estimate, before);
    estimate.apply(ScanTimingProgress::measuring(20, 20, 12), 60);
    EXPECT_TRUE(estimate.finishing);
    // A stage event wipes everything, including the finishing flag.
    estimate.apply(ScanTimingProgress::stageEvent(ScanStage::measuringStorage), 61);
    EXPECT_EQ(estimate, ScanTimeEstimate{});
}

TEST(ScanTimeEstimate, StatusLines) {
    ScanTimeEstimate estimate;
    // With no files counted the estimate text takes the first place; once there is a count and
    // still no pace, the count replaces it.
    EXPECT_EQ(estimate.lines(0, 125, 0), "Estimating time remaining… · 2:05 elapsed");
    EXPECT_EQ(estimate.lines(1204, 5, 0),
              sharedNumberFormatter().stringOrPlainDigits(1204) + " files checked · 0:05 elapsed");
    estimate.finishing = true;
    EXPECT_EQ(estimate.lines(3, 61, 0), "3 files checked · Finishing scan… · 1:01 elapsed");
}
}  // namespace
}  // namespace sorvel
