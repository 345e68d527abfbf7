/*
 * Checks how selecting, zooming, highlighting, recolouring, changing the size mode and rescanning
 * alter a session that has scanned a small real folder tree. The fixture writes the tree and runs
 * the scan to its end before each test, and the tests then call the session or its navigation and
 * compare the observable values and the recorded telemetry. Node ids belong to one tree, so after
 * another scan they are looked up again by path. Results wait in a queued executor until settle
 * runs them, which lets a test look at the state between the start of a scan and its result.
 */
#include "ScanSessionTestSupport.h"

#include "SorvelScanner/Scanning/NodeLookup.h"

#include <gtest/gtest.h>

#include <set>
#include <unistd.h>

namespace sorvel {
namespace {

using namespace session_testing;

// The chain a/b/c gives several levels to zoom through, a/keep.bin keeps a alive when a/b is
// removed, the loose files bring different kinds, and the empty folder is a candidate for a
// refused zoom.
class ScanSessionNavigation : public ScannedTreeTest {
protected:
    void SetUp() override {
        writeFile(root + "/a/b/c/deep.bin", 16 * 1024);
        writeFile(root + "/a/keep.bin", 8 * 1024);
        writeFile(root + "/notes.txt", 5000);
        writeFile(root + "/readme.md", 700);
        writeFile(root + "/table.csv", 900);
        writeFile(root + "/picture.png", 3000);
        fs::create_directories(root + "/empty");
        session = makeSession();
        scan();
        // The scan records telemetry of its own; without the clear, the exact event lists compared
        // in the tests would begin with it.
        analytics.events.clear();
    }
};

TEST_F(ScanSessionNavigation, SelectZoomAndZoomOutStayWithinTheScannedFolder) {
    const NodeID scanRoot = session->scanRootID.get();
    // Ids run from 0 to count - 1, so count itself is the first id past the end.
    const NodeID count = static_cast<NodeID>(session->store.get()->count());

    session->navigation.select(node("notes.txt"));
    EXPECT_EQ(session->navigation.selection.get(), node("notes.txt"));
    // An id outside the tree is ignored: the earlier selection stays and is not cleared.
    for (NodeID ignored : {invalidNodeID, NodeID{-7}, count}) {
        session->navigation.select(ignored);
        EXPECT_EQ(session->navigation.selection.get(), node("notes.txt"));
    }

    // A file, an empty folder and an unknown id are no treemap roots, and send nothing. A folder's own blocks
    // count in the allocated mode here, so the empty folder is tried only where its total is zero.
    std::vector<NodeID> refusedIDs{node("notes.txt"), count, invalidNodeID};
    if (session->store.get()->aggregatedSize(node("empty"), session->navigation.sizeMode.get()) == 0)
        refusedIDs.push_back(node("empty"));
    for (NodeID refused : refusedIDs) {
        session->navigation.zoom(refused);
        EXPECT_EQ(session->navigation.treemapRootID.get(), scanRoot);
    }
    EXPECT_FALSE(session->navigation.canZoomOut());
    session->navigation.zoomOut();
    // Covers the refused zooms and the zoomOut at the scan root alike: only a move that takes
    // place is reported.
    EXPECT_TRUE(featureActions().empty());

    session->navigation.zoom(node("a/b/c"));
    EXPECT_EQ(session->navigation.treemapRootID.get(), node("a/b/c"));
    // Zooming in also selects the folder entered.
    EXPECT_EQ(session->navigation.selection.get(), node("a/b/c"));
    EXPECT_TRUE(session->navigation.canZoomOut());
    EXPECT_TRUE(session->navigation.isAncestor(node("a"), node("a/b/c/deep.bin")));
    // A node counts as its own ancestor.
    EXPECT_TRUE(session->navigation.isAncestor(node("a"), node("a")));
    // The parents of a/keep.bin are a and the scan root, so its sibling a/b is not among them.
    EXPECT_FALSE(session->navigation.isAncestor(node("a/b"), node("a/keep.bin")));

    // Each call climbs one parent, from c to b to a to the scan root, while the selection stays on
    // the folder zoomed into.
    session->navigation.zoomOut();
    EXPECT_EQ(session->navigation.treemapRootID.get(), node("a/b"));
    EXPECT_EQ(session->navigation.selection.get(), node("a/b/c"));
    session->navigation.zoomOut();
    session->navigation.zoomOut();
    EXPECT_EQ(session->navigation.treemapRootID.get(), scanRoot);
    EXPECT_FALSE(session->navigation.canZoomOut());
    EXPECT_EQ(featureActions(), (std::vector<std::string>{"zoom_in", "zoom_out", "zoom_out", "zoom_out"}));
}

TEST_F(ScanSessionNavigation, SizeModeChangeReclassifiesTheTree) {
    // A sparse file: a large logical size, almost nothing allocated.
    const std::string sparse = home.path("sparse");
    fs::create_directories(sparse);
    {
        std::ofstream out(sparse + "/hole.iso", std::ios::binary);
        // Seeking past the end and writing one byte leaves a hole: the file is 52428800 + 1 =
        // 52428801 bytes long, yet little more than its last block needs space on disk.
        out.seekp(50 * 1024 * 1024);
        out.put('x');
    }
    session->startScan(FileURL(sparse, true));
    settle(*session);
    // Reads the kinds at each call, so one label can be measured before and after the mode change.
    // -1 stands for a label that is not in the list.
    const auto totalOf = [&](const std::string& label) {
        for (const FileKind& kind : session->kinds.get()) {
            if (kind.name == label) return kind.totalSize;
        }
        return std::int64_t{-1};
    };
    const auto& tree = *session->store.get();
    const NodeID file = *NodeLookup::nodeID(sparse + "/hole.iso", tree);
    const std::string label = session->kindLabel(tree.kind(file));
    const std::int64_t physical = totalOf(label);
    EXPECT_LT(physical, 1024 * 1024);

    session->navigation.zoom(session->scanRootID.get());
    // Drops whatever the zoom sent, which leaves the size mode event as the only one to compare.
    analytics.events.clear();
    // The mode is set first, because sizeModeDidChange takes no argument and works from the mode
    // in force.
    session->navigation.sizeMode = SizeMode::logical;
    session->sizeModeDidChange();
    EXPECT_EQ(totalOf(label), 50 * 1024 * 1024 + 1);
    EXPECT_EQ(session->navigation.treemapRootID.get(), session->scanRootID.get());
    EXPECT_EQ(featureActions(), std::vector<std::string>{"size_mode"});
    EXPECT_EQ(session->kindLabel(123456), "Unknown");

    // Without a tree nothing is sent.
    session->startScan(FileURL(sparse, true));
    // No posted work has run since the start, so the session still has no tree. The clear follows
    // the start so that events of the start are not counted.
    analytics.events.clear();
    session->sizeModeDidChange();
    EXPECT_TRUE(featureActions().empty());
    settle(*session);
}

TEST_F(ScanSessionNavigation, HighlightTogglesByCategoryAndByKind) {
    const auto& kinds = session->kinds.get();
    const auto idsOf = [&](KindCategory category) {
        std::set<std::int32_t> ids;
        for (const FileKind& kind : kinds) {
            if (kind.category == category) ids.insert(kind.id);
        }
        return ids;
    };
    const std::int32_t textKind = session->store.get()->kind(node("notes.txt"));
    const std::int32_t imageKind = session->store.get()->kind(node("picture.png"));
    // Takes the category from the kind list, so the test does not depend on how the catalogue
    // sorts text files.
    const KindCategory textCategory = [&] {
        for (const FileKind& kind : kinds) {
            if (kind.id == textKind) return kind.category;
        }
        return KindCategory::other;
    }();
    // With equal ids the image step would toggle the text kind again instead of replacing it.
    ASSERT_NE(textKind, imageKind);

    using Set = std::set<std::int32_t>;
    // One toggle and the whole highlight set expected after it.
    struct Step {
        std::function<void()> action;
        Set expected;
    };
    // The steps build on each other, so their order matters: folders go on, off and on again, then
    // the text category replaces them. The last step names a category without kinds in this tree,
    // whose id set is empty, so the highlight stays empty.
    const std::vector<Step> steps = {
        {[&] { session->navigation.toggleHighlight(KindCategory::folders, session->kinds.get()); },
         idsOf(KindCategory::folders)},
        {[&] { session->navigation.toggleHighlight(KindCategory::folders, session->kinds.get()); }, Set{}},
        {[&] { session->navigation.toggleHighlight(KindCategory::folders, session->kinds.get()); },
         idsOf(KindCategory::folders)},
        {[&] { session->navigation.toggleHighlight(textCategory, session->kinds.get()); }, idsOf(textCategory)},
        // From a category of several kinds the one kind replaces it; a category of that kind alone toggles off.
        {[&] { session->navigation.toggleHighlight(textKind); },
         idsOf(textCategory) == Set{textKind} ? Set{} : Set{textKind}},
        {[&] { session->navigation.toggleHighlight(imageKind); }, Set{imageKind}},
        {[&] { session->navigation.toggleHighlight(imageKind); }, Set{}},
        {[&] { session->navigation.toggleHighlight(KindCategory::video, session->kinds.get()); }, Set{}},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        steps[i].action();
        EXPECT_EQ(session->navigation.highlightedKinds.get(), steps[i].expected);
    }
}

TEST_F(ScanSessionNavigation, SetColorUpdatesTheTableAndTheKind) {
    const std::int32_t textKind = session->store.get()->kind(node("notes.txt"));
    const ColorRGB8 red{200, 10, 20};
    session->setColor(red, textKind);
    // The colour table is indexed by kind id; at() throws if the table is too short for it.
    EXPECT_EQ(session->kindColors.get().at(static_cast<std::size_t>(textKind)), red);
    for (const FileKind& kind : session->kinds.get()) {
        if (kind.id == textKind) {
            EXPECT_EQ(kind.color, red);
        }
    }

    // A kind the tree does not hold changes the colour table only.
    const std::int32_t other = session->catalog().kindID("xyzunseen");
    int kindAssignments = 0;
    // Registered after the first setColor, so only the second one can raise the count.
    auto watch = session->kinds.observeChanges([&](const auto&) { ++kindAssignments; });
    session->setColor(red, other);
    EXPECT_EQ(session->kindColors.get().at(static_cast<std::size_t>(other)), red);
    EXPECT_EQ(kindAssignments, 0);
}

TEST_F(ScanSessionNavigation, RescanKeepsTheFocusOnTheDeepestFolderStillThere) {
    // Paths are relative to the scanned folder.
    struct Row {
        const char* what;
        std::string zoomInto;
        std::string select;
        std::string removeFirst;  // relative; "" removes nothing
        std::string expectedRoot;
        std::string expectedSelection;  // "" for none
    };
    // In the second row a/b disappears while the zoom is on a/b/c. Going up from there, a/b is
    // missing too and a is the first folder left, so a becomes the treemap root; the selected file
    // is gone and nothing is selected.
    const Row rows[] = {
        {"nothing removed", "a", "a/keep.bin", "", "a", "a/keep.bin"},
        {"zoomed folder removed", "a/b/c", "a/b/c/deep.bin", "a/b", "a", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Puts back what another row may have removed, so the rows do not depend on their order.
        writeFile(root + "/a/b/c/deep.bin", 16 * 1024);
        session->startScan(FileURL(root, true));
        settle(*session);
        session->navigation.zoom(node(row.zoomInto));
        // Selecting comes after zooming, since a zoom moves the selection to its folder.
        session->navigation.select(node(row.select));
        if (!row.removeFirst.empty()) fs::remove_all(root + "/" + row.removeFirst);

        session->rescan(true);
        // The focus waits until the new tree arrives and is used up once it has been applied.
        EXPECT_TRUE(session->pendingFocus().has_value());
        settle(*session);
        EXPECT_EQ(session->navigation.treemapRootID.get(), node(row.expectedRoot));
        EXPECT_EQ(session->navigation.selection.get(),
                  row.expectedSelection.empty() ? invalidNodeID : node(row.expectedSelection));
        EXPECT_FALSE(session->pendingFocus().has_value());
    }

    // Without keeping focus the new tree starts at its root.
    session->navigation.zoom(node("a"));
    // The folder a still exists, so the treemap returns to the root because of the flag and not
    // because the folder was lost.
    session->rescan(false);
    settle(*session);
    EXPECT_EQ(session->navigation.treemapRootID.get(), session->scanRootID.get());
}

}  // namespace
}  // namespace sorvel
