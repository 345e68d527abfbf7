/*
 * Tests the duplicate analysis of a scan session: its summary text, the requests it ignores, and
 * what a completed, blocked or cancelled run leaves behind. The fixture writes a small tree with
 * one pair of equal files, and the tests drive the session through a scan and then an analysis.
 * Outcomes reach the session through the executor, so the tests settle the session or run the
 * pending work before they look at results. Where nothing may arrive, they first wait a little for
 * the worker and then run the pending work, so that a late outcome would show.
 */
#include "ScanSessionTestSupport.h"

#include "SorvelScanner/Cleanup/CleanupCoordinator.h"

#include <gtest/gtest.h>

namespace sorvel {
namespace {

using namespace session_testing;

// The leading space joins this to the sentence before it; each expected summary ends with it.
const std::string caution = " Matching contents do not establish that a file is safe to remove.";

// With no skipped files the sentence about them is left out. One gives "1 file was skipped because
// it changed", two give "2 files were skipped because they changed". The group count is printed
// without separators, as 12345 shows.
TEST(ScanSessionDuplicateText, SummaryByGroupsAndSkippedFiles) {
    struct Row {
        std::int64_t groups;
        std::int64_t skipped;
        std::string expected;
    };
    const std::string verified = " duplicate groups in the selected scan. Empty files are not counted.";
    const Row rows[] = {
        {0, 0, "Verified 0" + verified + caution},
        {1, 0, "Verified 1" + verified + caution},
        {3, 1,
         "Verified 3" + verified + " 1 file was skipped because it changed or disappeared since the scan." + caution},
        {12345, 2,
         "Verified 12345" + verified + " 2 files were skipped because they changed or disappeared since the scan." +
             caution},
    };
    for (const Row& row : rows) EXPECT_EQ(ScanSession::duplicateSummaryText(row.groups, row.skipped), row.expected);
}

// The three files have the same size, so size alone cannot tell the unique one from the pair and
// the contents have to decide. The right answer is one group out of three files checked.
class ScanSessionDuplicates : public ScannedTreeTest {
protected:
    void SetUp() override {
        writeFile(root + "/one/copy.bin", 6000, 'y');
        writeFile(root + "/two/copy.bin", 6000, 'y');
        writeFile(root + "/unique.bin", 6000, 'z');
        session = makeSession();
    }
};

TEST_F(ScanSessionDuplicates, RequestsWithoutATreeDuringAScanOrACleanupChangeNothing) {
    // Counts assignments rather than comparing values, because setting notStarted over notStarted
    // also notifies and would otherwise go unnoticed.
    int assignments = 0;
    auto watch = session->duplicateAnalysisState.observeChanges([&](auto) { ++assignments; });
    session->analyzeDuplicates();  // no tree
    session->startScan(FileURL(root, true));
    session->analyzeDuplicates();  // scanning
    settle(*session);
    // The scan may assign the state itself, so the count that must not move is taken after it has
    // settled.
    const int afterScan = assignments;
    // Stands in for a running cleanup. The engine stays busy until the same token is handed back
    // to endExternalOperation().
    const auto held = session->cleanup().beginExternalOperation();
    ASSERT_TRUE(held);
    executor.runPending();
    session->analyzeDuplicates();  // cleanup engine busy
    session->scanForDuplicates(FileURL(root, true));
    EXPECT_FALSE(session->isScanning.get());
    session->cleanup().endExternalOperation(*held);
    executor.runPending();
    EXPECT_EQ(assignments, afterScan);
    EXPECT_EQ(session->duplicateAnalysisState.get(), DuplicateAnalysisState::notStarted);
    EXPECT_FALSE(session->duplicateBusy.get());
}

// Follows one run from its start to its published result, then checks that a new folder scan
// throws that result away.
TEST_F(ScanSessionDuplicates, ACompletedAnalysisPublishesGroupsAndRecordsKeepers) {
    scan();
    // Drops the events of the scan, so that finishedStatuses() below reports the analysis alone.
    analytics.events.clear();
    session->analyzeDuplicates();
    EXPECT_TRUE(session->duplicateBusy.get());
    EXPECT_EQ(session->duplicateAnalysisState.get(), DuplicateAnalysisState::running);
    // A run starts with a default progress value, not an empty one. Empty means that no analysis
    // is running, as checked after the end.
    EXPECT_EQ(session->duplicateProgress.get(), DuplicateProgress{});
    session->analyzeDuplicates();  // ignored while one runs
    settle(*session);

    EXPECT_EQ(session->duplicateAnalysisState.get(), DuplicateAnalysisState::completed);
    ASSERT_EQ(session->duplicates->size(), 1u);
    // Both copies and the unique file are counted, not just the members of the group.
    EXPECT_EQ(session->duplicateFilesChecked.get(), 3);
    EXPECT_EQ(session->duplicateSkippedCount.get(), 0);
    EXPECT_EQ(session->serviceMessage.get(), ScanSession::duplicateSummaryText(1, 0));
    EXPECT_FALSE(session->duplicateProgress.get());
    EXPECT_EQ(session->cleanup().keepers().size(), 1u);
    // A single status also shows that the second request, made while the first was running, did
    // not start another run.
    EXPECT_EQ(finishedStatuses(), std::vector<std::string>{"succeeded"});

    // A new folder scan forgets the analysis and the keepers.
    session->startScan(FileURL(root, true));
    EXPECT_EQ(session->duplicateAnalysisState.get(), DuplicateAnalysisState::notStarted);
    EXPECT_TRUE(session->duplicates->empty());
    EXPECT_TRUE(session->cleanup().keepers().empty());
    settle(*session);
}

// The cleanup begins after the analysis has started, so the request is accepted and it is the
// result that gets refused.
TEST_F(ScanSessionDuplicates, ACleanupRunningWhenTheResultArrivesFailsTheAnalysis) {
    scan();
    session->analyzeDuplicates();
    settle(*session);
    // The first run's groups are kept for comparison: a blocked run must leave the earlier result
    // in place, not empty it.
    const auto earlier = session->duplicates.get();
    analytics.events.clear();

    session->analyzeDuplicates();
    const auto held = session->cleanup().beginExternalOperation();
    ASSERT_TRUE(held);
    settle(*session);
    EXPECT_EQ(session->duplicateAnalysisState.get(), DuplicateAnalysisState::failed);
    EXPECT_EQ(session->serviceMessage.get(),
              "Cleanup is processing files. Run duplicate analysis again after it finishes.");
    EXPECT_EQ(session->duplicates.get(), earlier);
    EXPECT_EQ(finishedStatuses(), std::vector<std::string>{"blocked"});
    session->cleanup().endExternalOperation(*held);
    executor.runPending();
}

TEST_F(ScanSessionDuplicates, CancellingDropsTheLateOutcomeAndProgress) {
    scan();
    session->analyzeDuplicates();
    session->cancelDuplicateAnalysis();
    EXPECT_EQ(session->duplicateAnalysisState.get(), DuplicateAnalysisState::cancelled);
    EXPECT_FALSE(session->duplicateBusy.get());
    // Gives the cancelled worker time to end and post its outcome; runPending() would then deliver
    // it, and the checks below would see it.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    executor.runPending();
    EXPECT_EQ(session->duplicateAnalysisState.get(), DuplicateAnalysisState::cancelled);
    EXPECT_FALSE(session->duplicateProgress.get());
    EXPECT_TRUE(session->duplicates->empty());
    // A cancelled run leaves no summary or failure text.
    EXPECT_FALSE(session->serviceMessage.get());

    // A folder scan started during an analysis resets the state at once.
    session->analyzeDuplicates();
    session->startScan(FileURL(root, true));
    EXPECT_EQ(session->duplicateAnalysisState.get(), DuplicateAnalysisState::notStarted);
    settle(*session);
    // The same wait again, now for the outcome of the analysis that the folder scan replaced. It
    // must not overwrite the notStarted state.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    executor.runPending();
    EXPECT_EQ(session->duplicateAnalysisState.get(), DuplicateAnalysisState::notStarted);
    EXPECT_TRUE(session->duplicates->empty());
}

// First lets the scan run on into the analysis, then stops a second request while its scan is
// still under way.
TEST_F(ScanSessionDuplicates, ScanningForDuplicatesAnalysesAfterTheScanUnlessStopped) {
    session->scanForDuplicates(FileURL(root, true));
    EXPECT_TRUE(session->comparesAfterScan.get());
    settle(*session);
    EXPECT_FALSE(session->comparesAfterScan.get());
    EXPECT_EQ(session->duplicateAnalysisState.get(), DuplicateAnalysisState::completed);
    EXPECT_EQ(session->duplicates->size(), 1u);
    const auto shown = session->store.get();

    // Scans a subfolder, so that a finished scan would publish a different store from the one
    // remembered in `shown`.
    session->scanForDuplicates(FileURL(root + "/one", true));
    session->stopDuplicateAnalysis();
    settle(*session);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    executor.runPending();
    // Stopping here gives up the scan as well as the comparison that was to follow, so the earlier
    // tree stays on show.
    EXPECT_EQ(session->store.get(), shown);
    EXPECT_EQ(session->duplicateAnalysisState.get(), DuplicateAnalysisState::cancelled);
    EXPECT_FALSE(session->comparesAfterScan.get());
    EXPECT_FALSE(session->duplicateBusy.get());
}

}  // namespace
}  // namespace sorvel
