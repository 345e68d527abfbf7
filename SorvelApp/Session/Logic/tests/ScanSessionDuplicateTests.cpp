/*
 * Checks the summary text of the duplicate analysis and then its life beside scans and cleanups:
 * refused, completed, blocked, cancelled, or chained to a folder scan. The analysis answers
 * through the executor, so its state right after a call shows what changed at once, and its state
 * after settling shows what the answer did. Where an answer must be dropped, the test sleeps first
 * so that the worker can post it, then runs the executor and expects nothing to change.
 */
#include "ScanSessionTestSupport.h"

#include "SorvelScanner/Cleanup/CleanupCoordinator.h"

#include <gtest/gtest.h>

namespace sorvel {
namespace {

using namespace session_testing;

// Begins with a space because it is appended directly to the sentence before it; every expected
// text ends with it.
const std::string caution = " Matching contents do not establish that a file is safe to remove.";

TEST(ScanSessionDuplicateText, SummaryByGroupsAndSkippedFiles) {
    struct Row {
        std::int64_t groups;
        std::int64_t skipped;
        std::int64_t unreadable;
        std::string expected;
    };
    const std::string verified = " duplicate groups in the selected scan. Empty files are not counted.";
    // The skipped sentence comes before the unreadable one, and either is left out when its count
    // is 0. Only the file sentences change between singular and plural; "groups" stays even for 1,
    // and 12345 is written without separators.
    const Row rows[] = {
        {0, 0, 0, "Verified 0" + verified + caution},
        {1, 0, 0, "Verified 1" + verified + caution},
        {3, 1, 0,
         "Verified 3" + verified + " 1 file was skipped because it changed or disappeared since the scan." + caution},
        {12345, 2, 0,
         "Verified 12345" + verified + " 2 files were skipped because they changed or disappeared since the scan." +
             caution},
        // A file that could not be read is not said to have changed.
        {2, 0, 1, "Verified 2" + verified + " 1 file couldn\u2019t be read." + caution},
        {2, 1, 1000,
         "Verified 2" + verified + " 1 file was skipped because it changed or disappeared since the scan. " +
             "1000 files couldn\u2019t be read." + caution},
    };
    for (const Row& row : rows)
        EXPECT_EQ(DuplicatesController::duplicateSummaryText(row.groups, row.skipped, row.unreadable), row.expected);
}

class ScanSessionDuplicates : public ScannedTreeTest {
protected:
    void SetUp() override {
        // All three files have 6000 bytes, so size alone cannot tell them apart. Only the contents
        // make the two copies a group and leave unique.bin out.
        writeFile(root + "/one/copy.bin", 6000, 'y');
        writeFile(root + "/two/copy.bin", 6000, 'y');
        writeFile(root + "/unique.bin", 6000, 'z');
        session = makeSession();
    }
};

TEST_F(ScanSessionDuplicates, RequestsWithoutATreeDuringAScanOrACleanupChangeNothing) {
    // Counting the changes catches a state that switches to running and back, which a look at the
    // final value would miss.
    int assignments = 0;
    auto watch = session->duplicateAnalysis.duplicateAnalysisState.observeChanges([&](auto) { ++assignments; });
    session->duplicateAnalysis.analyzeDuplicates();  // no tree
    session->startScan(FileURL(root, true));
    session->duplicateAnalysis.analyzeDuplicates();  // scanning
    settle(*session);
    // The count is taken after the scan because a scan may set the state itself; only the requests
    // made while the engine is held must add nothing.
    const int afterScan = assignments;
    const auto held = cleanup->beginExternalOperation();
    ASSERT_TRUE(held);
    executor.runPending();
    session->duplicateAnalysis.analyzeDuplicates();  // cleanup engine busy
    session->duplicateAnalysis.scanForDuplicates(FileURL(root, true));
    EXPECT_FALSE(session->isScanning.get());
    cleanup->endExternalOperation(*held);
    executor.runPending();
    EXPECT_EQ(assignments, afterScan);
    EXPECT_EQ(session->duplicateAnalysis.duplicateAnalysisState.get(), DuplicateAnalysisState::notStarted);
    EXPECT_FALSE(session->duplicateAnalysis.duplicateBusy.get());
}

TEST_F(ScanSessionDuplicates, ACompletedAnalysisPublishesGroupsAndRecordsKeepers) {
    scan();
    analytics.events.clear();
    session->duplicateAnalysis.analyzeDuplicates();
    // These values are set within the call itself, before any worker has answered.
    EXPECT_TRUE(session->duplicateAnalysis.duplicateBusy.get());
    EXPECT_EQ(session->duplicateAnalysis.duplicateAnalysisState.get(), DuplicateAnalysisState::running);
    EXPECT_EQ(session->duplicateAnalysis.duplicateProgress.get(), DuplicateProgress{});
    // If this call started a second run, the list of finished statuses below would hold more than
    // one entry.
    session->duplicateAnalysis.analyzeDuplicates();  // ignored while one runs
    settle(*session);

    EXPECT_EQ(session->duplicateAnalysis.duplicateAnalysisState.get(), DuplicateAnalysisState::completed);
    ASSERT_EQ(session->duplicateAnalysis.duplicates->size(), 1u);
    // All three files were checked, though only two of them form the group.
    EXPECT_EQ(session->duplicateAnalysis.duplicateFilesChecked.get(), 3);
    EXPECT_EQ(session->duplicateAnalysis.duplicateSkippedCount.get(), 0);
    EXPECT_EQ(session->duplicateAnalysis.serviceMessage.get(), DuplicatesController::duplicateSummaryText(1, 0, 0));
    EXPECT_FALSE(session->duplicateAnalysis.duplicateProgress.get());
    // The engine is given one keeper for the single group.
    EXPECT_EQ(cleanup->keepers().size(), 1u);
    EXPECT_EQ(finishedStatuses(), std::vector<std::string>{"succeeded"});

    // A new folder scan forgets the analysis and the keepers.
    session->startScan(FileURL(root, true));
    // The reset happens as the scan starts, not when its tree arrives, so no groups or keepers of
    // the old tree remain in between.
    EXPECT_EQ(session->duplicateAnalysis.duplicateAnalysisState.get(), DuplicateAnalysisState::notStarted);
    EXPECT_TRUE(session->duplicateAnalysis.duplicates->empty());
    EXPECT_TRUE(cleanup->keepers().empty());
    settle(*session);
}

TEST_F(ScanSessionDuplicates, ACleanupRunningWhenTheResultArrivesFailsTheAnalysis) {
    scan();
    session->duplicateAnalysis.analyzeDuplicates();
    settle(*session);
    // A first run leaves groups behind, to show that a later failed run does not wipe them.
    const auto earlier = session->duplicateAnalysis.duplicates.get();
    analytics.events.clear();

    session->duplicateAnalysis.analyzeDuplicates();
    // The engine is taken only after the analysis has started, so the request is accepted and it
    // is the result that gets turned away.
    const auto held = cleanup->beginExternalOperation();
    ASSERT_TRUE(held);
    settle(*session);
    EXPECT_EQ(session->duplicateAnalysis.duplicateAnalysisState.get(), DuplicateAnalysisState::failed);
    EXPECT_EQ(session->duplicateAnalysis.serviceMessage.get(),
              "Cleanup is processing files. Run duplicate analysis again after it finishes.");
    EXPECT_EQ(session->duplicateAnalysis.duplicates.get(), earlier);
    // Telemetry reports the run as blocked, although the state shown is failed.
    EXPECT_EQ(finishedStatuses(), std::vector<std::string>{"blocked"});
    cleanup->endExternalOperation(*held);
    executor.runPending();
}

TEST_F(ScanSessionDuplicates, CancellingDropsTheLateOutcomeAndProgress) {
    scan();
    session->duplicateAnalysis.analyzeDuplicates();
    session->duplicateAnalysis.cancelDuplicateAnalysis();
    EXPECT_EQ(session->duplicateAnalysis.duplicateAnalysisState.get(), DuplicateAnalysisState::cancelled);
    EXPECT_FALSE(session->duplicateAnalysis.duplicateBusy.get());
    // Gives the worker time to finish and post its answer, which must then leave the cancelled
    // state, the groups and the message untouched.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    executor.runPending();
    EXPECT_EQ(session->duplicateAnalysis.duplicateAnalysisState.get(), DuplicateAnalysisState::cancelled);
    EXPECT_FALSE(session->duplicateAnalysis.duplicateProgress.get());
    EXPECT_TRUE(session->duplicateAnalysis.duplicates->empty());
    EXPECT_FALSE(session->duplicateAnalysis.serviceMessage.get());

    // A folder scan started during an analysis resets the state at once.
    session->duplicateAnalysis.analyzeDuplicates();
    session->startScan(FileURL(root, true));
    EXPECT_EQ(session->duplicateAnalysis.duplicateAnalysisState.get(), DuplicateAnalysisState::notStarted);
    settle(*session);
    // Waits again for the abandoned analysis, whose answer must not touch the state that the new
    // scan has reset.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    executor.runPending();
    EXPECT_EQ(session->duplicateAnalysis.duplicateAnalysisState.get(), DuplicateAnalysisState::notStarted);
    EXPECT_TRUE(session->duplicateAnalysis.duplicates->empty());
}

TEST_F(ScanSessionDuplicates, ScanningForDuplicatesAnalysesAfterTheScanUnlessStopped) {
    session->duplicateAnalysis.scanForDuplicates(FileURL(root, true));
    // The flag is up while the scan runs and is down again once the comparison has followed.
    EXPECT_TRUE(session->duplicateAnalysis.comparesAfterScan.get());
    settle(*session);
    EXPECT_FALSE(session->duplicateAnalysis.comparesAfterScan.get());
    EXPECT_EQ(session->duplicateAnalysis.duplicateAnalysisState.get(), DuplicateAnalysisState::completed);
    EXPECT_EQ(session->duplicateAnalysis.duplicates->size(), 1u);
    const auto shown = session->store.get();

    // Stopping while the folder scan still runs cancels that scan too: the tree of the whole root
    // comes back in place of one for its subfolder, and no analysis follows.
    session->duplicateAnalysis.scanForDuplicates(FileURL(root + "/one", true));
    session->duplicateAnalysis.stopDuplicateAnalysis();
    settle(*session);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    executor.runPending();
    EXPECT_EQ(session->store.get(), shown);
    EXPECT_EQ(session->duplicateAnalysis.duplicateAnalysisState.get(), DuplicateAnalysisState::cancelled);
    EXPECT_FALSE(session->duplicateAnalysis.comparesAfterScan.get());
    EXPECT_FALSE(session->duplicateAnalysis.duplicateBusy.get());
}

}  // namespace
}  // namespace sorvel
