/*
 * Runs a session against real files and checks how its tree follows cleanups: left alone,
 * refreshed in part, or scanned again in full. No cleanup is really carried out; a test changes
 * the disk itself and then has the engine announce an outcome. Work posted back to the main thread
 * waits until the test runs the executor, so a test can stop between an outcome, the start of its
 * refresh and the result. Holding the engine busy stretches the first of these gaps, which lets
 * several outcomes gather before a refresh begins.
 */
#include "ScanSessionTestSupport.h"

#include "SorvelScanner/Cleanup/CleanupCoordinator.h"
#include "SorvelScanner/Scanning/NodeLookup.h"

#include <gtest/gtest.h>

#include <atomic>

namespace sorvel {
namespace {

using namespace session_testing;

// Most tests call scan() first, because an outcome matters only to a session that has a scanned
// folder.
class ScanSessionCleanup : public ScannedTreeTest {
protected:
    void SetUp() override {
        // The folder b holds nothing but c/deep.bin, so removing a/b takes a whole branch away
        // while keep.bin keeps a itself alive.
        writeFile(root + "/a/b/c/deep.bin", 16 * 1024);
        writeFile(root + "/a/keep.bin", 8 * 1024);
        writeFile(root + "/notes.txt", 5000);
        session = makeSession();
    }

    // The engine announces a finished cleanup.
    void publish(std::vector<std::pair<std::string, CleanupStatus>> entries) {
        // Nothing is deleted here; the files must already be gone when the refresh reads the
        // folder. The outcome is stored before the observers are called, so one that reads
        // lastOutcome finds this one.
        CleanupOutcome outcome;
        for (const auto& [path, status] : entries) outcome.entries.push_back({FileURL(path), status, "", 0});
        cleanup->lastOutcome = outcome;
        cleanup->outcomes.notify(outcome);
    }

    // Occupies the engine with an external operation, so that refreshes have to wait. A failed
    // ASSERT leaves only this helper, not the test that called it.
    void holdEngine() {
        held = cleanup->beginExternalOperation();
        ASSERT_TRUE(held);
        executor.runPending();
        ASSERT_TRUE(cleanup->busy.get());
    }
    // Needs a preceding holdEngine(), since it dereferences the token. Running the executor
    // afterwards delivers what the end of the operation posted.
    void releaseEngine() {
        cleanup->endExternalOperation(*held);
        held.reset();
        executor.runPending();
        ASSERT_FALSE(cleanup->busy.get());
    }

    std::optional<OperationLock::Token> held;
};

TEST_F(ScanSessionCleanup, OutcomesThatDoNotTouchTheFolderLeaveTheTree) {
    struct Row {
        const char* what;
        std::vector<std::pair<std::string, CleanupStatus>> entries;
    };
    // The last row shares its leading characters with the root, as in /r and /r-other/file, so
    // comparing bare string prefixes would wrongly count it as inside the folder.
    const Row rows[] = {
        {"nothing removed",
         {{"/x", CleanupStatus::blocked}, {"/y", CleanupStatus::failed}, {"/z", CleanupStatus::cancelled}}},
        {"removed elsewhere", {{"/elsewhere/file", CleanupStatus::deleted}}},
        {"maybe removed elsewhere", {{"/elsewhere/file", CleanupStatus::unconfirmed}}},
        {"a sibling whose name starts alike", {{root + "-other/file", CleanupStatus::deleted}}},
    };
    scan();
    // Comparing the pointer, not the contents, also catches a needless refresh that ends in an
    // equal tree.
    const auto shown = session->store.get();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        publish(row.entries);
        executor.runPending();
        EXPECT_EQ(session->store.get(), shown);
        EXPECT_FALSE(session->pendingFolderRefresh());
    }

    // With no folder ever scanned nothing is refreshed.
    auto fresh = makeSession();
    publish({{root + "/notes.txt", CleanupStatus::deleted}});
    EXPECT_FALSE(fresh->pendingFolderRefresh());
}

TEST_F(ScanSessionCleanup, RefreshWaitsForTheIdleEngineFoldsOutcomesAndKeepsThePlace) {
    scan();
    const auto snapshot = session->store.get();
    // The treemap folder and the selection both lie inside a/b and vanish with it, so the refresh
    // has to find another place for each.
    session->navigation.zoom(node("a/b/c"));
    session->navigation.select(node("a/b/c/deep.bin"));
    session->navigation.toggleHighlight(session->store.get()->kind(node("notes.txt")));
    const auto highlight = session->navigation.highlightedKinds.get();
    holdEngine();
    fs::remove_all(root + "/a/b");
    publish({{root + "/a/b", CleanupStatus::deleted}});
    // The old tree is taken down as soon as the outcome arrives, before any refresh starts, while
    // the scanned folder stays known.
    EXPECT_FALSE(session->store.get());
    EXPECT_EQ(session->navigation.treemapRootID.get(), invalidNodeID);
    EXPECT_EQ(session->lastScannedURL.get()->path, root);
    executor.runPending();
    EXPECT_FALSE(session->isScanning.get()) << "the refresh must wait while the engine is busy";

    // A second outcome joins the waiting refresh instead of replacing it: the same snapshot, with
    // both paths in order of arrival. An unconfirmed removal counts like a certain one.
    fs::remove(root + "/notes.txt");
    publish({{root + "/notes.txt", CleanupStatus::unconfirmed}});
    executor.runPending();
    ASSERT_TRUE(session->pendingFolderRefresh());
    EXPECT_EQ(session->pendingFolderRefresh()->snapshot, snapshot);
    ASSERT_EQ(session->pendingFolderRefresh()->changed.size(), 2u);
    EXPECT_EQ(session->pendingFolderRefresh()->changed[0].path, root + "/a/b");
    EXPECT_EQ(session->pendingFolderRefresh()->changed[1].path, root + "/notes.txt");

    releaseEngine();
    settle(*session);
    ASSERT_TRUE(session->store.get());
    EXPECT_NE(session->store.get(), snapshot);
    EXPECT_FALSE(NodeLookup::nodeID(root + "/notes.txt", *session->store.get()));
    // Of a/b/c the nearest folder left is a, so the treemap lands there. The selected file has no
    // such substitute and the selection is cleared, while the highlighted kinds survive even
    // though notes.txt is gone.
    EXPECT_EQ(session->navigation.treemapRootID.get(), node("a"));
    EXPECT_EQ(session->navigation.selection.get(), invalidNodeID);
    EXPECT_EQ(session->navigation.highlightedKinds.get(), highlight);
    EXPECT_FALSE(session->currentSummaryID.get());
    // The one entry comes from the first scan; the refresh adds none.
    EXPECT_EQ(session->history->size(), 1u);
    EXPECT_FALSE(session->pendingFolderRefresh());
}

TEST_F(ScanSessionCleanup, AnOutcomeDuringARunningRefreshStartsOneWithBothChanges) {
    scan();
    const auto snapshot = session->store.get();
    fs::remove(root + "/notes.txt");
    publish({{root + "/notes.txt", CleanupStatus::deleted}});
    ASSERT_TRUE(session->pendingFolderRefresh());
    // The scheduled task starts the refresh; its result is not let through yet.
    while (!session->activeFolderRefresh() && executor.runOne()) {}
    ASSERT_TRUE(session->activeFolderRefresh());
    EXPECT_TRUE(session->isScanning.get());

    fs::remove_all(root + "/a/b");
    publish({{root + "/a/b", CleanupStatus::deleted}});
    // The running refresh is given up and its change goes back into the pending one, ahead of the
    // new path. Without that, notes.txt would stay in the tree, because the new refresh starts
    // again from the original snapshot.
    EXPECT_FALSE(session->activeFolderRefresh());
    ASSERT_TRUE(session->pendingFolderRefresh());
    EXPECT_EQ(session->pendingFolderRefresh()->snapshot, snapshot);
    std::vector<std::string> changed;
    for (const auto& url : session->pendingFolderRefresh()->changed) changed.push_back(url.path);
    EXPECT_EQ(changed, (std::vector<std::string>{root + "/notes.txt", root + "/a/b"}));

    settle(*session);
    ASSERT_TRUE(session->store.get());
    EXPECT_NE(session->store.get(), snapshot);
    EXPECT_FALSE(NodeLookup::nodeID(root + "/notes.txt", *session->store.get()));
    EXPECT_FALSE(NodeLookup::nodeID(root + "/a/b", *session->store.get()));
    // A file outside the changed paths must still be there after the refresh.
    EXPECT_TRUE(NodeLookup::nodeID(root + "/a/keep.bin", *session->store.get()));
    EXPECT_FALSE(session->currentSummaryID.get()) << "a selective refresh records no summary";
    EXPECT_FALSE(session->errorMessage.get());
}

// Files' notice counts folders that refused to be read. A deletion racing the refresh that follows a cleanup (a
// file gone between the folder's listing and its inspection, the folder changed under the read) leaves a folder
// as readable as it was: no notice.
TEST_F(ScanSessionCleanup, AFolderThatChangedWhileTheRefreshReadItIsNoUnreadableFolder) {
    writeFile(root + "/a/b/also-goes.bin", 4096);
    writeFile(root + "/a/b/late-writer/log", 10);
    const std::string alsoGoes = root + "/a/b/also-goes.bin";
    const std::string writer = root + "/a/b/late-writer";
    std::atomic<bool> refreshing = false;  // read on the scan's workers
    // The hook does nothing during the first scan, which therefore counts no unreadable folder.
    // Once the flag is set, it deletes a file just before its inspection and writes into a folder
    // just before it is opened.
    session = makeSession(true, [&](const DirectoryScanEvent& event) {
        if (!refreshing) return;
        if (event.kind == DirectoryScanEvent::Kind::willInspectEntry && event.url.path == alsoGoes)
            fs::remove(alsoGoes);
        if (event.kind == DirectoryScanEvent::Kind::willOpenDirectory && event.url.path == writer)
            writeFile(writer + "/log2", 10);
    });
    scan();
    EXPECT_EQ(session->unreadableCount.get(), 0);

    // A cleanup that may have removed the folder's contents; while the refresh reads it, another of its files goes
    // and a folder inside it is written to.
    fs::remove(root + "/a/b/c/deep.bin");
    refreshing = true;
    // Naming a/b itself makes the refresh read that folder again, which is what brings the hook's
    // two events about.
    publish({{root + "/a/b", CleanupStatus::unconfirmed}});
    settle(*session);
    ASSERT_TRUE(session->store.get());
    const NodeStore& tree = *session->store.get();
    EXPECT_FALSE(NodeLookup::nodeID(alsoGoes, tree));
    EXPECT_FALSE(NodeLookup::nodeID(root + "/a/b/c/deep.bin", tree));
    const auto b = NodeLookup::nodeID(root + "/a/b", tree);
    const auto changed = NodeLookup::nodeID(writer, tree);
    // Both IDs are dereferenced below, so the test must stop here if either folder is missing.
    ASSERT_TRUE(b && changed);
    // The tree still knows that these listings are not whole; the notice does not call them unreadable.
    EXPECT_TRUE(tree.flags(*b).contains(FileFlags::unreadable | FileFlags::changedWhileRead));
    EXPECT_TRUE(tree.flags(*changed).contains(FileFlags::unreadable | FileFlags::changedWhileRead));
    EXPECT_EQ(session->unreadableCount.get(), 0);
    EXPECT_FALSE(session->errorMessage.get());
}

TEST_F(ScanSessionCleanup, ARefreshWhoseFolderAboveMovedAwayFailsWithThatFolder) {
    scan();
    // Keeps the refresh from starting until a has been renamed, so that it meets the missing
    // folder for certain.
    holdEngine();
    fs::remove(root + "/a/b/c/deep.bin");
    publish({{root + "/a/b/c/deep.bin", CleanupStatus::deleted}});
    fs::rename(root + "/a", root + "/a-moved");
    releaseEngine();
    settle(*session);
    // The old tree does not come back after the failure, and the message names a, the topmost
    // folder that is missing, not the deleted file's own folder.
    EXPECT_FALSE(session->store.get());
    EXPECT_EQ(session->errorMessage.get(),
              "Couldn't open " + root + "/a. Check that it exists and you have permission to read it.");
    EXPECT_FALSE(session->activeFolderRefresh());
}

TEST_F(ScanSessionCleanup, AnOutcomeDuringAFullScanScansAgainOnceIdle) {
    session->startScan(FileURL(root, true));
    fs::remove(root + "/notes.txt");
    publish({{root + "/notes.txt", CleanupStatus::deleted}});
    ASSERT_TRUE(session->pendingFolderRefresh());
    // While a full scan runs there is no tree to refresh, so the pending refresh carries no
    // snapshot and becomes another full scan.
    EXPECT_FALSE(session->pendingFolderRefresh()->snapshot);
    settle(*session);
    // The pause and the second round leave time for work that turns up only after the first.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    settle(*session);
    ASSERT_TRUE(session->store.get());
    EXPECT_FALSE(NodeLookup::nodeID(root + "/notes.txt", *session->store.get()));
    EXPECT_TRUE(session->currentSummaryID.get()) << "a full scan records its summary";
}

TEST_F(ScanSessionCleanup, ScanningAnotherFolderDropsThePendingRefresh) {
    scan();
    holdEngine();
    publish({{root + "/notes.txt", CleanupStatus::deleted}});
    ASSERT_TRUE(session->pendingFolderRefresh());
    releaseEngine();  // schedules the refresh; the user is quicker
    const std::string other = home.path("other");
    writeFile(other + "/x.txt", 10);
    session->startScan(FileURL(other, true));
    EXPECT_FALSE(session->pendingFolderRefresh());
    settle(*session);
    EXPECT_EQ(session->lastScannedURL.get()->path, other);
    // The tree's root is checked as well as the URL, so a late refresh of the first folder cannot
    // pass unnoticed.
    EXPECT_EQ(session->store.get()->path(session->scanRootID.get()), other);
}

TEST_F(ScanSessionCleanup, ScansAreRefusedWhileTheEngineIsBusyButAFocusStaysPending) {
    scan();
    session->navigation.zoom(node("a"));
    holdEngine();
    // Any event recorded from here on would come from the refused scan.
    analytics.events.clear();
    session->startScan(FileURL(root, true));
    EXPECT_FALSE(session->isScanning.get());
    EXPECT_TRUE(session->store.get());
    EXPECT_TRUE(analytics.events.empty());

    // The focus is noted before the scan is refused, so it outlives the refusal, and a later plain
    // startScan() restores the treemap to a.
    session->rescan(true);
    EXPECT_FALSE(session->isScanning.get());
    ASSERT_TRUE(session->pendingFocus());
    EXPECT_EQ(session->pendingFocus()->treemap, root + "/a");

    releaseEngine();
    session->startScan(FileURL(root, true));  // the focus was kept for the next result
    settle(*session);
    EXPECT_EQ(session->navigation.treemapRootID.get(), node("a"));
}

}  // namespace
}  // namespace sorvel
