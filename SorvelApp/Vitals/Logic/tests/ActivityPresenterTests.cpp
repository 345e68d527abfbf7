/*
 * Checks the activity screen's texts and chart points against literal results, with fixed sample
 * times and a simple time function in place of a regional one. Where the shared byte formatter
 * chooses the wording, the checks cover only the parts the presenter adds.
 */
#include "SorvelApp/Vitals/Logic/ActivityPresenter.h"

#include <gtest/gtest.h>

#include <clocale>

namespace sorvel {
namespace {

namespace ActivityText = ActivityPresenter;

// The cases cover a percent sign without a space, plain and no-break spaces, a number with
// grouping spaces inside, and placeholders without a unit. In the grouped number only the space
// before "bytes" may split.
TEST(ActivityPresenter, ValueTextsSplitIntoNumberAndUnit) {
    const struct {
        std::string text;
        ActivityText::ReadingValue split;
    } cases[] = {
        {"12.5%", {"12.5", "%"}},
        {"1.2 GB", {"1.2", "GB"}},
        {std::string("Zero\u00A0KB/s"), {"Zero", "KB/s"}},  // no-break space
        {std::string("1 234\u202F500 bytes"), {std::string("1 234\u202F500"), "bytes"}},
        {std::string("Collecting\u2026"), {std::string("Collecting\u2026"), ""}},
        {"Unavailable", {"Unavailable", ""}},
    };
    // The text is added to the failure message, as the loop would not otherwise tell which case
    // failed.
    for (const auto& c : cases) EXPECT_EQ(ActivityText::readingValue(c.text), c.split) << c.text;
}

TEST(ActivityPresenter, CardValuesAndDetails) {
    // a point whatever the region (where the system has a region with a decimal comma)
    const std::string region = std::setlocale(LC_NUMERIC, nullptr);
    // If the system lacks this region the call changes nothing, and the next check still passes
    // but proves less.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    EXPECT_EQ(ActivityText::processorValue(12.345), "12.3%");
    // The locale belongs to the whole process, so it is put back for the tests that follow. The
    // old name was copied into a string because a later `setlocale` may overwrite the text it
    // returned.
    std::setlocale(LC_NUMERIC, region.c_str());
    EXPECT_EQ(ActivityText::processorValue(std::nullopt), std::string("Collecting\u2026"));
    EXPECT_EQ(ActivityText::memoryValue(std::nullopt), "Unavailable");
    EXPECT_EQ(ActivityText::networkValue(std::nullopt), std::string("Collecting\u2026"));
    EXPECT_TRUE(ActivityText::networkValue(0).ends_with("/s"));
    // The rate suffix must land in the unit, joined to the byte unit, and not be left in the
    // number.
    EXPECT_TRUE(ActivityText::readingValue(ActivityText::networkValue(0)).unit.ends_with("/s"));
    EXPECT_EQ(ActivityText::processorDetail(8), std::string("8 logical cores \u00B7 total CPU"));
    EXPECT_TRUE(ActivityText::memoryDetail(16'000'000'000).starts_with("Active, wired & compressed \u00B7 "));
    EXPECT_TRUE(ActivityText::memoryDetail(16'000'000'000).ends_with(" total"));
}

TEST(ActivityPresenter, FootersAndLastSampleFollowTheHistory) {
    // Writes whole seconds since the epoch, which makes the expected texts independent of region
    // and time zone.
    const auto time = [](std::chrono::system_clock::time_point date) {
        return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(date.time_since_epoch()).count());
    };
    const std::chrono::system_clock::time_point start{std::chrono::seconds(1000)};
    const std::vector<ActivitySample> none;
    const std::vector<ActivitySample> one{{start, 1, 2, 3}};
    // 8.9 seconds tell truncation from rounding: the age must be 8, not 9, and the last sample's
    // time 1000 + 8.9 reads 1008.
    const std::vector<ActivitySample> two{{start, 1, 2, 3},
                                          {start + std::chrono::milliseconds(8900), std::nullopt, 2, 3}};
    EXPECT_EQ(ActivityText::historyAge(none), "Collecting");
    EXPECT_EQ(ActivityText::historyAge(one), "0 seconds ago");
    EXPECT_EQ(ActivityText::historyAge(two), "8 seconds ago");
    EXPECT_EQ(ActivityText::historyState(none, false, time), "No sample");
    EXPECT_EQ(ActivityText::historyState(two, false, time), "1008");
    EXPECT_EQ(ActivityText::historyState(two, true, time), "Paused");
    // Paused wins even over an empty history.
    EXPECT_EQ(ActivityText::historyState(none, true, time), "Paused");
    EXPECT_EQ(ActivityText::lastSampleLine(none, time), "Waiting for first sample");
    EXPECT_EQ(ActivityText::lastSampleLine(two, time), "Last sample 1008");
}

TEST(ActivityPresenter, TableCells) {
    // 150.04 checks two things at once: a share above 100 is kept, and the second decimal is
    // rounded away.
    const std::map<std::int32_t, double> cpu{{7, 150.04}};
    const std::map<std::int32_t, std::uint64_t> memory{{7, 2048}};
    EXPECT_EQ(ActivityText::processCPUText(cpu, 7), "150.0%");
    EXPECT_EQ(ActivityText::processCPUText(cpu, 8), std::string("\u2014"));
    EXPECT_EQ(ActivityText::processMemoryText(memory, 8), "Unavailable");
    EXPECT_FALSE(ActivityText::processMemoryText(memory, 7).empty());
    EXPECT_EQ(ActivityText::statusText(true, true), "Exited");
    EXPECT_EQ(ActivityText::statusText(false, true), "Hidden");
    EXPECT_EQ(ActivityText::statusText(false, false), "Running");
    EXPECT_EQ(ActivityText::nameText(std::nullopt), "Unnamed process");
    EXPECT_EQ(ActivityText::nameText("bash"), "bash");
    EXPECT_EQ(ActivityText::rowInset("compact"), 7);
    EXPECT_EQ(ActivityText::rowInset("comfortable"), 12);
    // An unrecognised density behaves like none at all.
    EXPECT_EQ(ActivityText::rowInset("spacious"), 12);
    EXPECT_EQ(ActivityText::rowInset(std::nullopt), 12);
}

TEST(ActivityPresenter, ChartPointsScaleGapAndClamp) {
    using Values = std::vector<std::optional<double>>;
    // A height of 69 leaves 62 between the top line at 3 and the base line at 65, so half scale
    // lies at 3 + 31 = 34.
    const double w = 100, h = 69;
    // Gaps alone give no points at all, not points at zero.
    EXPECT_TRUE(ActivityText::chartPoints({std::nullopt, std::nullopt}, 100, w, h).empty());

    const auto single = ActivityText::chartPoints({50.0}, 100, w, h);
    // Asserted, not just expected, because the next line indexes the result and must not run on an
    // empty one.
    ASSERT_EQ(single.size(), 1u);
    EXPECT_FALSE(single[0].joined);  // draws no visible line

    // a gap starts a new piece; above the ceiling touches the top; negative lies on zero
    const auto gap = ActivityText::chartPoints(Values{120.0, std::nullopt, 0.0, -5.0}, 100, 90, h);
    ASSERT_EQ(gap.size(), 3u);
    EXPECT_EQ(gap[0], (ActivityText::ChartPoint{0, 3, false}));
    EXPECT_EQ(gap[1], (ActivityText::ChartPoint{60, h - 4, false}));
    EXPECT_EQ(gap[2], (ActivityText::ChartPoint{90, h - 4, true}));

    // without a ceiling the chart scales to its largest value, never below 1
    const auto automatic = ActivityText::chartPoints(Values{10.0, 20.0}, std::nullopt, w, h);
    // 20 is the largest value and touches the top; 10 is half of it and lies at 34.
    EXPECT_EQ(automatic[1].y, 3);
    EXPECT_EQ(automatic[0].y, 3 + 0.5 * (h - 7));
    const auto small = ActivityText::chartPoints(Values{0.5}, std::nullopt, w, h);
    // Scaled to itself, 0.5 would touch the top; the least scale of 1 puts it at half height.
    EXPECT_EQ(small[0].y, 3 + 0.5 * (h - 7));
    // a ceiling below 1 counts as 1
    EXPECT_EQ(ActivityText::chartPoints(Values{0.5}, 0.25, w, h)[0].y, 3 + 0.5 * (h - 7));
}

}  // namespace
}  // namespace sorvel
