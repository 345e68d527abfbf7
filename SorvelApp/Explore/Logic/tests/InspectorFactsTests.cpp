/*
 * Checks the facts the inspector shows for a node and the loader that computes a folder's largest
 * children in the background. InspectorFacts::make combines a finished tree, a node id and an
 * InspectorContext, which carries the size mode, scan root, home folder and busy flags.
 * LargestChildrenLoader hands its work to a job runner and delivers the result through the main
 * executor, so the tests run the job first and then the executor. A result is shown only for the
 * same tree, node and size mode it was requested for.
 */
#include "SorvelApp/Explore/Logic/InspectorFacts.h"
#include "SorvelApp/Explore/Logic/LargestChildrenLoader.h"
#include "SorvelApp/Explore/Logic/tests/PanelTestTree.h"
#include "platform/MainThreadExecutor.h"
#include "platform/SharedFormatters.h"

#include <gtest/gtest.h>

#include <thread>

using namespace sorvel;
using sorvel::test::PanelTree;

namespace {

// Formats expected sizes with the shared formatter, so the tests do not depend on its wording.
std::string inspectorBytes(std::int64_t count) { return sharedByteCountFormatter().string(count); }

// The scanning and cleanup flags keep their defaults here, and a test that needs them sets them on
// its copy. The home folder matters to the delete rules, which protect it.
InspectorContext context(NodeID scanRoot, SizeMode mode = SizeMode::physical) {
    InspectorContext c;
    c.sizeMode = mode;
    c.scanRootID = scanRoot;
    c.home = FileURL("/home/tester", true);
    c.kindLabel = [](std::int32_t kind) { return kind == 3 ? std::string("PDF document") : std::string("Unknown"); };
    return c;
}

// Gives the first row with this label. The marker for a missing row lets a test check that a row
// is absent, which an empty text could not tell from an empty value.
std::string fact(const InspectorFacts& facts, const std::string& label) {
    for (const auto& row : facts.facts)
        if (row.label == label) return row.value;
    return "<none>";
}

TEST(InspectorFacts, FileAndFolderReadAsTheirKind) {
    PanelTree tree;
    tree.folder("docs");
    tree.file("docs/a.pdf", 1000, 4096, 1741190820, 3);
    tree.folder("one");
    tree.folder("one/deep");
    tree.file("one/deep/only", 10);
    tree.folder("empty");
    tree.folder("App.app", FileFlags::package);
    tree.folder("locked", FileFlags::unreadable);
    tree.node("link", 0, FileFlags::symlink, std::nullopt);
    auto store = tree.finish();
    const NodeID root = store->root();

    struct Case {
        std::string path;
        bool directory;
        std::string kind;
        std::string contents;
    };
    const Case cases[] = {
        {"docs/a.pdf", false, "PDF document", "Single file"},
        {"docs", true, "Folder", "1 file"},
        {"one", true, "Folder", "1 file"},  // one file at any depth
        {"empty", true, "Folder", "0 files"},
        {"App.app", true, "Folder", "0 files"},
        {"locked", true, "Folder", "0 files"},
        {"link", false, "Unknown", "Single file"},  // a link is shown as a file
    };
    for (const auto& c : cases) {
        // The icon, the open button's title and its symbol all follow isDirectory, so a package or
        // an unreadable folder still reads as a folder, and a link as a file.
        const auto facts = InspectorFacts::make(*store, tree.id(c.path), context(root));
        EXPECT_EQ(facts.isDirectory, c.directory) << c.path;
        EXPECT_EQ(facts.iconSymbol, c.directory ? "folder.fill" : "doc.fill") << c.path;
        EXPECT_EQ(facts.openTitle, c.directory ? "Open folder" : "Open file") << c.path;
        EXPECT_EQ(facts.openSymbol, c.directory ? "folder" : "doc") << c.path;
        EXPECT_EQ(facts.kind, c.kind) << c.path;
        EXPECT_EQ(fact(facts, "Contents"), c.contents) << c.path;
    }

    const auto file = InspectorFacts::make(*store, tree.id("docs/a.pdf"), context(root));
    EXPECT_EQ(file.name, "a.pdf");
    EXPECT_EQ(file.path, "/scan/root/docs/a.pdf");
    // Both measures always, whatever the size mode.
    EXPECT_EQ(file.facts[0], (FactRow{"Size on disk", inspectorBytes(4096)}));
    EXPECT_EQ(file.facts[1], (FactRow{"File size", inspectorBytes(1000)}));
    EXPECT_NE(fact(file, "Last changed"), "<none>");
    // The headline size follows the size mode, unlike the two rows above: 4096 for physical and
    // 1000 for logical.
    EXPECT_EQ(file.size, inspectorBytes(4096));
    EXPECT_EQ(InspectorFacts::make(*store, tree.id("docs/a.pdf"), context(root, SizeMode::logical)).size,
              inspectorBytes(1000));
    // A node without an identity has no date row.
    EXPECT_EQ(fact(InspectorFacts::make(*store, tree.id("link"), context(root)), "Last changed"), "<none>");
}

TEST(InspectorFacts, ShareOfTheScannedFolderUsesOneDecimalPoint) {
    PanelTree tree;
    tree.file("eighth", 1);
    tree.file("rest", 7);
    auto store = tree.finish();
    // 1 of 1 + 7 = 8 bytes is 12.5%.
    EXPECT_EQ(InspectorFacts::make(*store, tree.id("eighth"), context(store->root())).share,
              "12.5% of the scanned folder");
    EXPECT_EQ(InspectorFacts::make(*store, store->root(), context(store->root())).share,
              "100.0% of the scanned folder");
    // Without a scan root there is nothing to compare with, so the share is 0.0% although the file
    // has bytes.
    EXPECT_EQ(InspectorFacts::make(*store, tree.id("rest"), context(invalidNodeID)).share,
              "0.0% of the scanned folder");

    // Here the scanned folder itself holds 0 bytes, so the share must not come from dividing by
    // its size.
    PanelTree emptyTree;
    emptyTree.file("nothing", 0);
    auto empty = emptyTree.finish();
    EXPECT_EQ(InspectorFacts::make(*empty, emptyTree.id("nothing"), context(empty->root())).share,
              "0.0% of the scanned folder");
}

TEST(InspectorFacts, DeleteIsRefusedForTheScanRootProtectedPlacesAndWhileBusy) {
    // The tree is rooted at the home folder given by `context`, so its root is the scan root and a
    // protected place at once.
    PanelTree tree("/home/tester");
    tree.folder("Documents");
    tree.folder("Projects");
    auto store = tree.finish();
    const NodeID root = store->root();

    const auto scanRoot = InspectorFacts::make(*store, root, context(root));
    EXPECT_TRUE(scanRoot.deleteDisabled);
    // The home folder is also protected; the scan root's sentence comes first.
    EXPECT_EQ(scanRoot.deleteHelp, "Select a file or folder inside the scanned folder.");
    EXPECT_EQ(scanRoot.protectionNote, "Your home folder is protected.");

    const auto documents = InspectorFacts::make(*store, tree.id("Documents"), context(root));
    ASSERT_TRUE(documents.protectionNote.has_value());
    EXPECT_TRUE(documents.deleteDisabled);
    // For a protected folder that is not the scan root, the help text gives the reason for the
    // protection.
    EXPECT_EQ(documents.deleteHelp, *documents.protectionNote);

    auto c = context(root);
    const auto ordinary = InspectorFacts::make(*store, tree.id("Projects"), c);
    EXPECT_FALSE(ordinary.deleteDisabled);
    EXPECT_EQ(ordinary.protectionNote, std::nullopt);
    EXPECT_EQ(ordinary.deleteHelp, "Asks before permanently deleting this item.");
    // Each flag is tried alone, so either one is enough to disable deletion. The item itself is
    // not protected, so the help text stays the ordinary one.
    for (auto [scanning, busy] : {std::pair{true, false}, std::pair{false, true}}) {
        c.isScanning = scanning;
        c.cleanupBusy = busy;
        const auto facts = InspectorFacts::make(*store, tree.id("Projects"), c);
        EXPECT_TRUE(facts.deleteDisabled);
        EXPECT_EQ(facts.deleteHelp, "Asks before permanently deleting this item.");
    }
}

TEST(InspectorFacts, LargestChildrenAreTheFourBiggestInAStableOrder) {
    PanelTree tree;
    // The physical size is set to 100 minus the logical one, which turns the ranking around. By
    // logical size the files rank 9, 9, 7, 5, and f1 comes before f2 on the tie. By physical size
    // they rank 99, 97, 95, 93, which are f3, f5, f0 and f4.
    const std::int64_t sizes[] = {5, 9, 9, 1, 7, 3};
    std::vector<NodeID> ids;
    for (int i = 0; i < 6; ++i) ids.push_back(tree.file("f" + std::to_string(i), sizes[i], 100 - sizes[i]));
    // Its 50 bytes would put it first by logical size if they were counted.
    tree.node("dup", 50, FileFlags::hardLinkDuplicate, PanelTree::identity(S_IFREG, 0));
    auto store = tree.finish();
    // A hard-link duplicate counts 0 and so does not compete.
    EXPECT_EQ(InspectorFacts::largestChildren(*store, store->root(), SizeMode::logical),
              (std::vector<NodeID>{ids[1], ids[2], ids[4], ids[0]}));
    // The other measure gives another order.
    EXPECT_EQ(InspectorFacts::largestChildren(*store, store->root(), SizeMode::physical),
              (std::vector<NodeID>{ids[3], ids[5], ids[0], ids[4]}));
    // A file has no children, so the list is empty.
    EXPECT_TRUE(InspectorFacts::largestChildren(*store, ids[0], SizeMode::logical).empty());
}

TEST(LargestChildrenLoader, ShowsAListOnlyForTheKeyItWasComputedFor) {
    QueuedExecutor main;
    std::vector<std::function<void()>> jobs;
    int changes = 0;
    // Jobs are collected instead of run, so the test decides when each one finishes and in which
    // order.
    LargestChildrenLoader loader(main, [&](std::function<void()> job) { jobs.push_back(std::move(job)); });
    const Subscription counting = loader.revision.observeChanges([&](std::uint64_t) { ++changes; });
    PanelTree first;
    first.file("a", 1);
    first.file("b", 2);
    auto store = first.finish();
    PanelTree second;
    second.file("c", 3);
    auto other = second.finish();
    const NodeID root = store->root();

    loader.request(store, root, SizeMode::logical);
    loader.request(store, root, SizeMode::logical);  // the same key asks once
    ASSERT_EQ(jobs.size(), 1u);
    // The job computes the list, but it is shown only after the main executor has run the
    // delivery, which also raises the revision once.
    jobs[0]();
    main.runPending();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(loader.children(store, root, SizeMode::logical), (std::vector<NodeID>{first.id("b"), first.id("a")}));
    // Another tree, node or mode: the list is not shown for it, ids of the old tree never reach the new one.
    EXPECT_TRUE(loader.children(other, root, SizeMode::logical).empty());
    EXPECT_TRUE(loader.children(store, first.id("a"), SizeMode::logical).empty());
    EXPECT_TRUE(loader.children(store, root, SizeMode::physical).empty());

    // A request overtaken by a newer one never lands.
    loader.request(store, root, SizeMode::physical);
    loader.request(other, other->root(), SizeMode::physical);
    ASSERT_EQ(jobs.size(), 3u);
    // The newer job finishes first and the overtaken one after it, the order in which a stale
    // result could overwrite a fresh one. Only the newer list lands, so the revision moves just
    // once more, from 1 to 2.
    jobs[2]();
    jobs[1]();
    main.runPending();
    EXPECT_EQ(loader.children(other, other->root(), SizeMode::physical), (std::vector<NodeID>{second.id("c")}));
    EXPECT_TRUE(loader.children(store, root, SizeMode::physical).empty());
    EXPECT_EQ(changes, 2);
}

TEST(LargestChildrenLoader, RunsOnAnotherThreadAndDropsResultsAfterItIsGone) {
    QueuedExecutor main;
    PanelTree tree;
    tree.file("a", 1);
    auto store = tree.finish();
    // Declared outside the block so that the threads outlast the loader and can still be joined
    // after it is gone.
    std::vector<std::thread> threads;
    {
        LargestChildrenLoader loader(main, [&](std::function<void()> job) { threads.emplace_back(std::move(job)); });
        loader.request(store, store->root(), SizeMode::logical);
        // Joining first makes sure the job has queued its delivery before runPending looks for it.
        for (auto& thread : threads) thread.join();
        main.runPending();
        EXPECT_EQ(loader.children(store, store->root(), SizeMode::logical), (std::vector<NodeID>{tree.id("a")}));
        loader.request(store, store->root(), SizeMode::physical);
        // The second job has finished, but its delivery is still queued when the block ends and
        // destroys the loader.
        threads.back().join();
    }
    main.runPending();  // the loader is gone: its delivery does nothing
    // Destroying a std::thread that is still joinable ends the program, and joining one twice is
    // an error, hence the check.
    for (auto& thread : threads)
        if (thread.joinable()) thread.join();
}

}  // namespace
