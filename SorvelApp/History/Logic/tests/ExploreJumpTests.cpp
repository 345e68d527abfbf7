/*
 * Checks the two steps from a folder name in the history to a place in the loaded tree.
 * drillInTarget() finds the node for a name, provided the loaded scan is the one the latest
 * summary describes; jump() then pairs that node with the folder to use as the treemap's root.
 * Both tests work on the same small tree, whose path, inode and sizes agree with the summaries
 * from the fixtures.
 */
#include "SorvelApp/History/Logic/ExploreJump.h"
#include "model/NodeStore.h"

#include "HistoryFixtures.h"

#include <gtest/gtest.h>

#include <functional>

namespace sorvel {
namespace {

using namespace history_testing;

struct Tree {
    std::shared_ptr<NodeStore> store = std::make_shared<NodeStore>();
    NodeID root = invalidNodeID;
    NodeID folder = invalidNodeID;
    NodeID file = invalidNodeID;

    // Root path and inode 42 repeat the values in summary(). The directories carry 0 bytes
    // themselves, so the two files make the totals: 700 + 300 = 1000 logical and 800 + 400 = 1200
    // physical.
    Tree() {
        FileIdentity identity;
        identity.inode = 42;
        root = store->addNode(invalidNodeID, "/Volumes/Work/Projects", 0, 0, FileFlags::directory, identity);
        folder = store->addNode(root, "Apps", 0, 0, FileFlags::directory);
        store->addNode(folder, "big.bin", 700, 800, FileFlags());
        file = store->addNode(root, "notes.txt", 300, 400, FileFlags());
        store->finalize();
    }
};

TEST(ExploreJump, TargetOnlyForTheTreeTheLatestSummaryDescribes) {
    const Tree tree;
    const ScanSummary latest = summary(1000);
    const LoadedScan matching{.isScanning = false,
                              .currentSummaryID = latest.id,
                              .store = tree.store,
                              .unreadableCount = 0,
                              .sizeMode = SizeMode::logical,
                              .scanRootID = tree.root};
    EXPECT_EQ(ExploreJumps::drillInTarget("Apps", latest, matching), tree.folder);
    EXPECT_EQ(ExploreJumps::drillInTarget("notes.txt", latest, matching), tree.file);
    // Names match by case: "apps" does not find "Apps".
    EXPECT_EQ(ExploreJumps::drillInTarget("apps", latest, matching), std::nullopt);
    EXPECT_EQ(ExploreJumps::drillInTarget("Missing", latest, matching), std::nullopt);

    struct Case {
        const char* name;
        std::function<void(LoadedScan&, ScanSummary&)> change;
    };
    // Each case spoils one condition of the matching pair, so a failure points at the check that
    // was lost. The other root differs in the case of one letter, and the other total by a single
    // byte.
    const Case cases[] = {
        {"scanning", [](LoadedScan& s, ScanSummary&) { s.isScanning = true; }},
        {"no summary loaded", [](LoadedScan& s, ScanSummary&) { s.currentSummaryID.reset(); }},
        {"another summary", [](LoadedScan& s, ScanSummary&) { s.currentSummaryID = Uuid::random(); }},
        {"no tree", [](LoadedScan& s, ScanSummary&) { s.store.reset(); }},
        {"empty tree", [](LoadedScan& s, ScanSummary&) { s.store = std::make_shared<NodeStore>(); }},
        {"another root", [](LoadedScan&, ScanSummary& l) { l.root = "/Volumes/Work/projects"; }},
        {"another inode", [](LoadedScan&, ScanSummary& l) { l.rootInode = 43; }},
        {"unreadable nodes", [](LoadedScan& s, ScanSummary&) { s.unreadableCount = 1; }},
        {"other size mode", [](LoadedScan& s, ScanSummary&) { s.sizeMode = SizeMode::physical; }},
        {"total changed", [](LoadedScan&, ScanSummary& l) { l.bytes = 999; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh copies for each case keep one change from leaking into the next.
        LoadedScan scan = matching;
        ScanSummary changed = latest;
        c.change(scan, changed);
        EXPECT_EQ(ExploreJumps::drillInTarget("Apps", changed, scan), std::nullopt);
    }

    // The counterpart in allocated size: the mode and the total have to change together, to 1200,
    // for the physical scan to match again.
    ScanSummary allocated = latest;
    allocated.mode = "Allocated";
    allocated.bytes = 1200;
    LoadedScan physical = matching;
    physical.sizeMode = SizeMode::physical;
    EXPECT_EQ(ExploreJumps::drillInTarget("Apps", allocated, physical), tree.folder);
}

TEST(ExploreJump, FoldersBecomeTheTreemapRoot) {
    const Tree tree;
    LoadedScan scan;
    scan.store = tree.store;
    scan.scanRootID = tree.root;
    EXPECT_EQ(ExploreJumps::jump(std::nullopt, scan), std::nullopt);
    EXPECT_EQ(ExploreJumps::jump(tree.folder, scan), (ExploreJump{tree.folder, tree.folder}));
    // A file cannot be the treemap's root, so the folder holding it is used, here the scan's root.
    EXPECT_EQ(ExploreJumps::jump(tree.file, scan), (ExploreJump{tree.file, tree.root}));
    LoadedScan noTree;
    // Without a tree the node cannot be looked up, and the scan root's id is passed on as it is; 7
    // is arbitrary, chosen to be recognisable in the result.
    noTree.scanRootID = 7;
    EXPECT_EQ(ExploreJumps::jump(tree.folder, noTree), (ExploreJump{tree.folder, 7}));
}

}  // namespace
}  // namespace sorvel
