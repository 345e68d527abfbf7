// The words a finished cleanup is summed up in, from the statuses and bytes of its entries.
#include "SorvelApp/Cleanup/Logic/CleanupResultText.h"

#include "platform/SharedFormatters.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace sorvel {
namespace {

using Status = CleanupStatus;

// Runs all four functions over the same table, so each row fixes how the headline and the flags
// agree for one mix of entries.
TEST(CleanupResultText, HeadlineAndFlagsFollowTheEntries) {
    // Each entry is reduced to its status and byte count, the two things that vary between rows;
    // the remaining columns are the expected results.
    struct Row {
        const char* what;
        std::vector<std::pair<Status, std::int64_t>> entries;
        std::string headline;
        bool allDeleted;
        bool stopped;
        std::int64_t unconfirmed;
    };
    // Built with the same formatter the headline uses, so the test does not depend on how sizes
    // are written. Every row that expects it has deleted entries adding up to 3,000,000, in one
    // case as 1,000,000 plus 2,000,000.
    const std::string about = "Deleted about " + sharedByteCountFormatter().string(3'000'000) + " of files";
    // The rows cover the edges of each rule: no entries must not count as all deleted, -4096 bytes
    // must take the same path as 0, and a confirmed deletion must keep its size in the headline
    // even beside an unconfirmed entry.
    const Row rows[] = {
        {"nothing handed over", {}, "Nothing was deleted", false, false, 0},
        {"all deleted", {{Status::deleted, 1'000'000}, {Status::deleted, 2'000'000}}, about, true, false, 0},
        {"deleted, no bytes counted", {{Status::deleted, 0}}, "Permanently deleted", true, false, 0},
        {"deleted, a negative count", {{Status::deleted, -4096}}, "Permanently deleted", true, false, 0},
        {"some refused", {{Status::deleted, 3'000'000}, {Status::blocked, 0}}, about, false, false, 0},
        {"stopped part-way", {{Status::deleted, 3'000'000}, {Status::cancelled, 0}}, about, false, true, 0},
        {"refused and failed only",
         {{Status::blocked, 0}, {Status::failed, 0}},
         "Nothing was deleted",
         false,
         false,
         0},
        {"only unconfirmed",
         {{Status::unconfirmed, 0}, {Status::unconfirmed, 0}, {Status::failed, 0}},
         "Some files may have been deleted",
         false,
         false,
         2},
        {"deleted beside unconfirmed",
         {{Status::deleted, 3'000'000}, {Status::unconfirmed, 0}},
         about,
         false,
         false,
         1},
        {"stopped before anything", {{Status::cancelled, 0}}, "Nothing was deleted", false, true, 0},
    };
    for (const Row& row : rows) {
        // Names the row in a failure message, since all rows share the same four checks.
        SCOPED_TRACE(row.what);
        CleanupOutcome outcome;
        // Every entry gets the same path and an empty detail, as neither affects the results
        // checked here.
        for (const auto& [status, bytes] : row.entries)
            outcome.entries.push_back({FileURL("/home/ann/file"), status, "", bytes});
        EXPECT_EQ(CleanupResultText::headline(outcome), row.headline);
        EXPECT_EQ(CleanupResultText::allDeleted(outcome), row.allDeleted);
        EXPECT_EQ(CleanupResultText::stopped(outcome), row.stopped);
        EXPECT_EQ(CleanupResultText::unconfirmedCount(outcome), row.unconfirmed);
    }
}

}  // namespace
}  // namespace sorvel
