/*
 * Runs scans of real folders in a temporary home and checks what the session shows, writes to its
 * history file and reports as telemetry when a scan succeeds, fails, is cancelled or is replaced
 * by another. The tests write files, start a scan, let settle run the posted results and then read
 * the observable members. Because results wait in the queued executor, the state right after
 * startScan can be checked as well. The table of error texts hands its exceptions straight to
 * fail, so they need not be provoked on disk.
 */
#include "ScanSessionTestSupport.h"

#include "SorvelScanner/Scanning/NodeLookup.h"
#include "SorvelScanner/Scanning/ScanError.h"
#include "model/ScanHistory.h"
#include "platform/CancellationError.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace sorvel {
namespace {

using namespace session_testing;

// Takes an absolute path and needs a session that has a tree. An unknown path records a failure
// and gives invalidNodeID, so the test runs on.
NodeID nodeAt(const ScanSession& session, const std::string& path) {
    const auto node = NodeLookup::nodeID(path, *session.store.get());
    EXPECT_TRUE(node.has_value()) << path;
    return node.value_or(invalidNodeID);
}

TEST_F(ScanSessionTest, ScanThroughALinkShowsTheResolvedFolderAndRecordsItsSummary) {
    const std::string root = home.path("tree");
    writeFile(root + "/big/one.bin", 64 * 1024);
    writeFile(root + "/small/two.txt", 4096);
    writeFile(root + "/loose.txt", 100);
    fs::create_directory_symlink(root, home.path("link"));

    auto session = makeSession();
    // One assignment to true at the start and one to false with the result make 2; a higher count
    // would mean that the flag flickered in between.
    int isScanningAssignments = 0;
    auto counting = session->isScanning.observeChanges([&](bool) { ++isScanningAssignments; });

    session->startScan(FileURL(home.path("link"), true));
    EXPECT_TRUE(session->isScanning.get());
    ASSERT_TRUE(session->progress.get());
    // The link is resolved in startScan itself, before any posted work has run. home.path gives
    // canonical paths, so root can be compared as text.
    EXPECT_EQ(session->progress.get()->currentDirectory, root);
    ASSERT_TRUE(session->lastScannedURL.get());
    EXPECT_EQ(session->lastScannedURL.get()->path, root);

    settle(*session);
    const auto& tree = session->store.get();
    ASSERT_TRUE(tree);
    EXPECT_EQ(session->scanRootID.get(), tree->root());
    EXPECT_EQ(session->navigation.treemapRootID.get(), tree->root());
    EXPECT_EQ(session->navigation.selection.get(), invalidNodeID);
    EXPECT_FALSE(session->kinds->empty());
    EXPECT_FALSE(session->kindColors->empty());
    EXPECT_FALSE(session->progress.get());
    EXPECT_FALSE(session->errorMessage.get());
    EXPECT_EQ(isScanningAssignments, 2);

    ASSERT_EQ(session->history->size(), 1u);
    const ScanSummary& summary = session->history->front();
    EXPECT_EQ(session->currentSummaryID.get(), summary.id);
    EXPECT_EQ(summary.root, root);
    EXPECT_EQ(summary.mode, "Allocated");
    // The file loose.txt lies directly in the root and is no folder, which leaves big and small.
    EXPECT_EQ(summary.folders.size(), 2u);
    // The folder big comes first both by name and by size.
    EXPECT_EQ(summary.folders.begin()->first, "big");
    EXPECT_EQ(summary.bytes, tree->aggregatedSize(tree->root(), SizeMode::physical));
    // Reads the file back from disk, since the list in memory would not show that the save took
    // place.
    const auto stored = ScanHistory::load(ScanHistory::directory());
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored.front().id, summary.id);
    EXPECT_EQ(finishedStatuses(), std::vector<std::string>{"succeeded"});
}

TEST_F(ScanSessionTest, HistoryKeepsTheTwentyNewestSummaries) {
    const std::string root = home.path("tree");
    writeFile(root + "/a.txt", 10);
    std::vector<ScanSummary> stored;
    // The list runs from newest to oldest. The new scan goes in front of /old/0 and pushes out
    // /old/19, so /old/18 ends up last.
    for (int i = 0; i < 20; ++i)
        stored.emplace_back("/old/" + std::to_string(i), "", 1, "Logical", std::vector<std::string>{}, 0, 1,
                            SizeTable{}, SizeTable{});
    // Saved before the session is made, because the session loads its history when it is
    // constructed.
    ScanHistory::save(stored, ScanHistory::directory());

    auto session = makeSession();
    ASSERT_EQ(session->history->size(), 20u);
    session->startScan(FileURL(root, true));
    settle(*session);
    ASSERT_EQ(session->history->size(), 20u);
    EXPECT_EQ(session->history->front().root, root);
    EXPECT_EQ(session->history->back().root, "/old/18");
}

TEST_F(ScanSessionTest, DamagedHistoryIsReportedAndNeverOverwritten) {
    const std::string root = home.path("tree");
    writeFile(root + "/a.txt", 10);
    // Writing an empty file creates the parent folders that the stream below needs.
    writeFile(home.historyFile(), 0);
    { std::ofstream(home.historyFile()) << "{ not json"; }

    auto session = makeSession();
    ASSERT_TRUE(session->serviceMessage.get());
    // Only the beginning of the message is fixed; the rest is the text of the read error.
    EXPECT_EQ(session->serviceMessage.get()->rfind("Scan history could not be read and will not be overwritten: ", 0),
              0u);
    EXPECT_FALSE(session->historyWritable());

    session->startScan(FileURL(root, true));
    settle(*session);
    EXPECT_TRUE(session->store.get());
    EXPECT_TRUE(session->history->empty());
    // The scan succeeds as usual, but no summary is recorded while the history is not writable.
    EXPECT_FALSE(session->currentSummaryID.get());
    EXPECT_EQ(readFile(home.historyFile()), "{ not json");
}

TEST_F(ScanSessionTest, AHistoryThatCannotBeSavedIsReportedAndKeptInMemory) {
    const std::string root = home.path("tree");
    writeFile(root + "/a.txt", 10);
    // Made before the obstacle is in place, so loading finds no history and leaves it writable;
    // only the save meets the file.
    auto session = makeSession();
    // Where the history's folder would go stands a file: the save fails.
    writeFile(home.home + "/Library/Application Support/Sorvel", 3);
    session->startScan(FileURL(root, true));
    settle(*session);
    ASSERT_TRUE(session->serviceMessage.get());
    EXPECT_TRUE(session->serviceMessage.get()->starts_with("History was not saved: "))
        << *session->serviceMessage.get();
    EXPECT_GT(session->serviceMessage.get()->size(), std::string("History was not saved: ").size());
    ASSERT_EQ(session->history->size(), 1u);
    EXPECT_EQ(session->currentSummaryID.get(), session->history.get().front().id);
    // Unlike an unreadable file at the start, a failed save does not turn saving off.
    EXPECT_TRUE(session->historyWritable());

    // The next scan tries again.
    fs::remove(home.home + "/Library/Application Support/Sorvel");
    session->startScan(FileURL(root, true));
    settle(*session);
    // The summary kept in memory after the failed save is written together with the new one.
    EXPECT_EQ(ScanHistory::load(ScanHistory::directory()).size(), 2u);
}

TEST_F(ScanSessionTest, AFolderThatCannotBeOpenedFailsWithItsPath) {
    const std::string missing = home.path("missing");
    auto session = makeSession();
    session->startScan(FileURL(missing, true));
    settle(*session);
    EXPECT_FALSE(session->store.get());
    EXPECT_EQ(session->errorMessage.get(),
              "Couldn't open " + missing + ". Check that it exists and you have permission to read it.");
    // A missing folder has no target to resolve to, so its path stays as it was given, and it is
    // remembered although the scan failed.
    ASSERT_TRUE(session->lastScannedURL.get());
    EXPECT_EQ(session->lastScannedURL.get()->path, missing);
    EXPECT_EQ(finishedStatuses(), std::vector<std::string>{"failed"});
}

TEST_F(ScanSessionTest, FailureTextsAndStatusesByError) {
    // An empty message stands for a cancellation, which is reported as a status but shows no
    // error.
    struct Row {
        const char* what;
        std::exception_ptr error;
        std::optional<std::string> message;
        std::string status;
    };
    const Row rows[] = {
        {"cancelled once the walk began", std::make_exception_ptr(ScanError::cancelled()), std::nullopt, "cancelled"},
        {"cancelled before the walk", std::make_exception_ptr(CancellationError()), std::nullopt, "cancelled"},
        {"root unusable", std::make_exception_ptr(ScanError::cannotOpenRoot("/nowhere")),
         "Couldn't open /nowhere. Check that it exists and you have permission to read it.", "failed"},
        {"anything else", std::make_exception_ptr(std::runtime_error("Disk on fire.")), "Scan failed: Disk on fire.",
         "failed"},
    };
    const std::string root = home.path("tree");
    writeFile(root + "/a.txt", 10);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A new session without history for each row, so no row sees what the one before it left
        // behind.
        auto session = makeSession(false);
        analytics.events.clear();
        session->startScan(FileURL(root, true));
        // Called while the real scan is still open, in place of the result its worker would
        // deliver.
        session->fail(row.error);
        EXPECT_EQ(session->errorMessage.get(), row.message);
        EXPECT_FALSE(session->isScanning.get());
        EXPECT_FALSE(session->store.get());
        EXPECT_EQ(finishedStatuses(), std::vector<std::string>{row.status});
        session->cancelScan();  // drops the real scan's late result
        settle(*session);
        EXPECT_FALSE(session->store.get());
    }
}

TEST_F(ScanSessionTest, CancellingBringsBackTheTreeShownBeforeAndDropsLateWork) {
    const std::string first = home.path("first");
    const std::string second = home.path("second");
    writeFile(first + "/a/file.bin", 8192);
    writeFile(second + "/b.txt", 10);

    auto session = makeSession();
    session->startScan(FileURL(first, true));
    settle(*session);
    // Holds on to the tree object itself, so the comparison further down proves that the same tree
    // came back and not an equal one from a new scan.
    const auto shown = session->store.get();
    const auto summary = session->currentSummaryID.get();
    session->navigation.zoom(nodeAt(*session, first + "/a"));
    const NodeID zoomed = session->navigation.treemapRootID.get();

    // A second scan replaces the first before either delivers; cancelling still restores the first tree.
    session->startScan(FileURL(second, true));
    // The start before this one has already cleared the tree, so this one must not replace the
    // saved results with an empty state.
    session->startScan(FileURL(second, true));
    EXPECT_FALSE(session->store.get());
    session->cancelScan();
    settle(*session);
    // settle returns at once here, since isScanning is already false. The pause gives the stopped
    // workers time to post late results, and runPending then delivers them to be dropped.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    executor.runPending();

    EXPECT_EQ(session->store.get(), shown);
    // The zoom comes back with the tree, the selection does not.
    EXPECT_EQ(session->navigation.treemapRootID.get(), zoomed);
    EXPECT_EQ(session->currentSummaryID.get(), summary);
    EXPECT_EQ(session->lastScannedURL.get()->path, first);
    EXPECT_EQ(session->navigation.selection.get(), invalidNodeID);
    EXPECT_FALSE(session->progress.get());
    EXPECT_FALSE(session->isScanning.get());
    // The first scan succeeded; then the replaced scan and the one cancelled by hand each count as
    // cancelled.
    EXPECT_EQ(finishedStatuses(), (std::vector<std::string>{"succeeded", "cancelled", "cancelled"}));

    // Cancelling a scan that replaced nothing leaves the session empty, keeping the folder.
    auto fresh = makeSession();
    fresh->startScan(FileURL(second, true));
    fresh->cancelScan();
    settle(*fresh);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    executor.runPending();
    EXPECT_FALSE(fresh->store.get());
    EXPECT_EQ(fresh->lastScannedURL.get()->path, second);
}

TEST_F(ScanSessionTest, LogicalSizeModeAtTheStartClassifiesAndRecordsLogically) {
    const std::string root = home.path("tree");
    writeFile(root + "/a.txt", 10);
    auto session = makeSession();
    // The mode at the start decides how the result is classified and recorded. The switch after
    // the start comes before the result is delivered and must have no effect on it.
    session->navigation.sizeMode = SizeMode::logical;
    session->startScan(FileURL(root, true));
    session->navigation.sizeMode = SizeMode::physical;  // changed while the scan runs
    settle(*session);
    ASSERT_EQ(session->history->size(), 1u);
    EXPECT_EQ(session->history->front().mode, "Logical");
    EXPECT_EQ(session->history->front().bytes,
              session->store.get()->aggregatedSize(session->scanRootID.get(), SizeMode::logical));
}

TEST_F(ScanSessionTest, ASummaryListsOnlyTheKindsOfItsOwnTree) {
    const std::string wide = home.path("wide");
    // Six file types that give six entries in the first summary.
    for (const char* name : {"a.jpg", "b.mp3", "c.zip", "d.pdf", "e.cpp", "f.log"}) writeFile(wide + "/" + name, 5000);
    const std::string small = home.path("small");
    writeFile(small + "/notes.txt", 3000);
    writeFile(small + "/more.txt", 2000);
    auto session = makeSession();
    session->startScan(FileURL(wide, true));
    settle(*session);
    // The same session scans again, so its catalogue already knows the kinds of the first tree.
    session->startScan(FileURL(small, true));
    settle(*session);

    ASSERT_EQ(session->history->size(), 2u);
    const ScanSummary& latest = session->history->front();
    // Both files are .txt and share one entry; kinds known only from the wide scan must not
    // appear, not even with a size of zero.
    ASSERT_EQ(latest.categories.size(), 1u);
    EXPECT_GT(latest.categories.begin()->second, 0);
    EXPECT_EQ(session->history->back().categories.size(), 6u);
}

}  // namespace
}  // namespace sorvel
