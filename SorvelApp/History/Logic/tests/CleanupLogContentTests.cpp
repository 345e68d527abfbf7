/*
 * Pins the wording of the cleanup log: the line for each kind of record, the totals sentence, and
 * how make() combines them with dates and an optional message. Expected sizes come from the same
 * shared formatter the app uses, so the tests check the text around a size and not its formatting.
 * Dates are fixed to en_US and UTC to keep the results independent of the machine.
 */
#include "SorvelApp/History/Logic/CleanupLogContent.h"
#include "SorvelApp/History/Logic/CleanupTotalsText.h"
#include "SorvelApp/History/Logic/HistoryDates.h"
#include "platform/SharedFormatters.h"

#include "HistoryFixtures.h"

#include <gtest/gtest.h>

namespace sorvel {
namespace {

using namespace history_testing;
using LogKind = CleanupRecord::Kind;

std::string logBytes(std::int64_t count) { return sharedByteCountFormatter().string(count); }

TEST(CleanupLogContent, DescribesEachKindOfRecord) {
    struct Case {
        CleanupRecord record;
        std::string text;
    };
    // The stayed count appears for deleted and movedToTrash when it is above 0; deletedFromTrash
    // with 3 and putBack with 5 leave it out. Just 1 takes the singular, so 0 reads "0 items", and
    // 1500 has no grouping separator.
    const Case cases[] = {
        {record(LogKind::deleted, 1, 5 * GB, 2), "Freed about " + logBytes(5 * GB) + " \u00B7 1 item \u00B7 2 stayed"},
        {record(LogKind::deleted, 1500, GB), "Freed about " + logBytes(GB) + " \u00B7 1500 items"},
        {record(LogKind::movedToTrash, 2, 3000, 0), "Moved " + logBytes(3000) + " to Trash \u00B7 2 items"},
        {record(LogKind::movedToTrash, 2, 3000, 1),
         "Moved " + logBytes(3000) + " to Trash \u00B7 2 items \u00B7 1 stayed"},
        {record(LogKind::deletedFromTrash, 4, GB, 3),
         "Freed " + logBytes(GB) + " by deleting from Trash \u00B7 4 items"},
        {record(LogKind::putBack, 3, GB, 5), "Put back 3 items"},
        {record(LogKind::putBack, 0, 0), "Put back 0 items"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CleanupLogContent::description(c.record), c.text);
    }
}

TEST(CleanupLogContent, TotalsSentence) {
    struct Case {
        std::int64_t moved;
        std::int64_t freed;
        std::optional<std::string> text;
    };
    // A side without a positive amount is dropped, and with neither left there is no sentence at
    // all, as -5 and 0 show.
    const Case cases[] = {
        {0, 0, std::nullopt},
        {-5, 0, std::nullopt},
        {2 * GB, 0, "So far with Sorvel: " + logBytes(2 * GB) + " moved to Trash"},
        {0, 3 * GB, "So far with Sorvel: about " + logBytes(3 * GB) + " of files deleted"},
        {2 * GB, 3 * GB,
         "So far with Sorvel: " + logBytes(2 * GB) + " moved to Trash \u00B7 about " + logBytes(3 * GB) +
             " of files deleted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.value_or("none"));
        EXPECT_EQ(cleanupTotalsText(c.moved, c.freed), c.text);
    }
}

TEST(CleanupLogContent, ShowsTheTwelveNewestAndTotalsEveryRecord) {
    const HistoryDates dates = HistoryDates::fixed("en_US", "UTC");
    EXPECT_TRUE(CleanupLogContent::make({}, dates).isEmpty);
    EXPECT_TRUE(CleanupLogContent::make({}, dates).lines.empty());

    std::vector<CleanupRecord> history;
    // Thirteen records, one more than the list shows, each an hour older than the one before, so
    // the history runs newest first.
    for (int i = 0; i < 13; ++i) history.push_back(record(LogKind::deleted, 1, GB, 0, i));
    const CleanupLogContent content = CleanupLogContent::make(history, dates);
    EXPECT_FALSE(content.isEmpty);
    // Stops the test on a wrong count, because the checks below index into the lines.
    ASSERT_EQ(content.lines.size(), 12u);
    for (std::size_t i = 0; i < 12; ++i) EXPECT_EQ(content.lines[i].id, history[i].id);
    // The fixture time is 08:37:05 UTC; the seconds are not shown, and U+202F, a narrow no-break
    // space, stands before AM.
    EXPECT_EQ(content.lines[0].date, "Dec 14, 2026, 8:37\u202FAM");
    EXPECT_EQ(content.lines[1].date, "Dec 14, 2026, 7:37\u202FAM");
    // 13 GB and not 12: the record cut from the list still counts in the totals.
    EXPECT_EQ(content.totals, cleanupTotalsText(0, 13 * GB));
}

TEST(CleanupLogContent, CarriesTheEnginesMessageAboutItsHistory) {
    const HistoryDates dates = HistoryDates::fixed("en_US", "UTC");
    EXPECT_FALSE(CleanupLogContent::make({}, dates).serviceMessage);
    const CleanupLogContent content = CleanupLogContent::make({record(LogKind::deleted, 1, GB)}, dates, "Not saved.");
    EXPECT_EQ(content.serviceMessage, "Not saved.");
    EXPECT_EQ(content.lines.size(), 1u);
}

TEST(CleanupLogContent, EmptyTotalsLineKeepsTheRecords) {
    const HistoryDates dates = HistoryDates::fixed("en_US", "UTC");
    // Neither record adds to the totals: putting back is not counted as moved or freed, and the
    // deletion has 0 bytes. The totals text is then empty, while both lines remain.
    const CleanupLogContent content =
        CleanupLogContent::make({record(LogKind::putBack, 3, GB), record(LogKind::deleted, 1, 0)}, dates);
    EXPECT_FALSE(content.isEmpty);
    EXPECT_EQ(content.totals, "");
    ASSERT_EQ(content.lines.size(), 2u);
    EXPECT_EQ(content.lines[0].description, "Put back 3 items");
}

}  // namespace
}  // namespace sorvel
