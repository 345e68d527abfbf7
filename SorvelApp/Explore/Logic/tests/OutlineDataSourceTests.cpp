/*
 * Checks the model behind an outline view of a scan tree: which rows a folder has, their order,
 * and which folders to open. The source is given a store and a root, then a sort and an optional
 * set of visible ids, and it answers by node id. Its state carries over from call to call, since a
 * new sort starts from the present order and opened folders are remembered, so the order of calls
 * within a test matters. The setters return whether anything changed, which the tests use to show
 * that repeated input has no effect.
 */
#include <gtest/gtest.h>

#include <vector>

#include "SorvelApp/Explore/Logic/OutlineDataSource.h"
#include "SorvelApp/Explore/Logic/tests/ExploreTestTree.h"

namespace sorvel {
namespace {

// The small a in archive is deliberate for the kind sort: compared by character code it would come
// after Document and Image, whereas ignoring case puts it first.
std::string labelOf(std::int32_t kind) { return kind == 1 ? "Image" : kind == 2 ? "archive" : "Document"; }

TEST(OutlineDataSource, ListsOneRootRowAndOrdersChildrenStably) {
    test::TreeBuilder tree;
    const NodeID a = tree.file("a", 5, 1);
    const NodeID b = tree.file("B", 9, 0);
    const NodeID c = tree.file("c", 9, 2);
    const auto store = tree.finish();

    OutlineDataSource source(labelOf);
    EXPECT_FALSE(source.hasRootRow());
    EXPECT_TRUE(source.setStore(store, 0));
    // The same store with the same root counts as no change.
    EXPECT_FALSE(source.setStore(store, 0));
    EXPECT_TRUE(source.hasRootRow());
    // No sort yet: largest first, equal sizes in child order.
    EXPECT_EQ(source.children(0), (std::vector<NodeID>{b, c, a}));

    struct Case {
        OutlineSort sort;
        std::vector<NodeID> order;
    };
    // The rows build on each other. In the second, B and c are both 9 bytes and keep their order
    // from the first; the last row compares equal item counts, so it shows whatever the row before
    // it left. Moving or inserting a row can change the expected orders.
    const Case cases[] = {
        {{OutlineSortKey::size, false}, {b, c, a}},
        {{OutlineSortKey::size, true}, {a, b, c}},
        {{OutlineSortKey::name, true}, {a, b, c}},  // letter case ignored
        {{OutlineSortKey::name, false}, {c, b, a}},
        {{OutlineSortKey::kind, true}, {c, b, a}},  // archive, Document, Image
        {{OutlineSortKey::kind, false}, {a, b, c}},
        {{OutlineSortKey::items, false}, {a, b, c}},  // all 1: the previous order stays
    };
    for (const auto& c : cases) {
        source.headerSortChanged(c.sort, OutlineSortKey::size);
        EXPECT_EQ(source.children(0), c.order) << OutlineSortKeys::rawValue(c.sort.key) << c.sort.ascending;
        // A node's row is its index in its parent's sorted list, so it has to follow every new
        // sort.
        for (std::size_t i = 0; i < c.order.size(); ++i) EXPECT_EQ(source.row(c.order[i]), static_cast<int>(i));
    }
}

// Both files have the same kind, and the smaller is added first, so plain child order would give
// the wrong result. Reversing the direction turns around the kinds but not the size rule that
// settles ties.
TEST(OutlineDataSource, KindTiesPutTheLargerFirstInBothDirections) {
    test::TreeBuilder tree;
    const NodeID small = tree.file("small", 1, 1);
    const NodeID large = tree.file("large", 8, 1);
    const auto store = tree.finish();
    OutlineDataSource source(labelOf);
    source.setStore(store, 0);
    for (bool ascending : {true, false}) {
        source.headerSortChanged(OutlineSort{OutlineSortKey::kind, ascending}, std::nullopt);
        EXPECT_EQ(source.children(0), (std::vector<NodeID>{large, small}));
    }
}

TEST(OutlineDataSource, HeaderAndHostKeysMeetWithoutUndoingADirection) {
    test::TreeBuilder tree;
    tree.file("x", 1);
    OutlineDataSource source;
    source.setStore(tree.finish(), 0);

    // A key set by the host starts out descending. Setting it again returns false and leaves the
    // direction alone.
    EXPECT_TRUE(source.applySortKey(OutlineSortKey::items));
    EXPECT_EQ(source.currentSort(), (OutlineSort{OutlineSortKey::items, false}));
    EXPECT_FALSE(source.applySortKey(OutlineSortKey::items));

    // Reversing the host's own column changes only the direction.
    EXPECT_EQ(source.headerSortChanged(OutlineSort{OutlineSortKey::items, true}, OutlineSortKey::items), std::nullopt);
    // Another column is written back; when the host catches up the header's direction stays.
    EXPECT_EQ(source.headerSortChanged(OutlineSort{OutlineSortKey::size, true}, OutlineSortKey::items),
              OutlineSortKey::size);
    // The header has already switched to size, so the host's matching key is no news. Applying it
    // as a fresh key would reset the direction to descending.
    EXPECT_FALSE(source.applySortKey(OutlineSortKey::size));
    EXPECT_EQ(source.currentSort(), (OutlineSort{OutlineSortKey::size, true}));
}

TEST(OutlineDataSource, FilterNarrowsListsAndOpensAtMost2000Ids) {
    test::TreeBuilder tree;
    const NodeID docs = tree.folder("docs");
    const NodeID keep = tree.file("docs/keep.txt", 3);
    tree.file("docs/drop.txt", 4);
    const NodeID other = tree.folder("other");
    tree.file("other/x", 1);
    const auto store = tree.finish();

    OutlineDataSource source;
    source.setStore(store, 0);
    // Opened by the user before any filter exists; the filter below hides this folder, and the
    // opening has to survive that.
    source.setExpanded(other, true);
    auto filter = std::make_shared<NodeIDSet>(store->count());
    for (NodeID id : {0, docs, keep}) filter->insert(id);
    EXPECT_TRUE(source.setVisibleIDs(filter, SizeMode::physical));
    // A different object with equal contents is no change, so the sets are compared by their ids
    // and not by pointer.
    EXPECT_FALSE(source.setVisibleIDs(std::make_shared<NodeIDSet>(*filter), SizeMode::physical));
    EXPECT_EQ(source.children(0), std::vector<NodeID>{docs});
    EXPECT_EQ(source.children(docs), std::vector<NodeID>{keep});
    // The filter holds three ids, but the root is left out and keep.txt is a file, which leaves
    // docs.
    EXPECT_EQ(source.filterFoldersToExpand(), std::vector<NodeID>{docs});
    // A node hidden by the filter has no row, reported as -1.
    EXPECT_EQ(source.row(other), -1);

    // Folders the user opened stay opened across filter changes, not across a new root.
    EXPECT_TRUE(source.setVisibleIDs(nullptr, SizeMode::logical));
    EXPECT_EQ(source.expandedToRestore(), std::vector<NodeID>{other});
    // The store is the same, but a different root is enough to forget the opened folders.
    EXPECT_TRUE(source.setStore(store, docs));
    EXPECT_TRUE(source.expandedToRestore().empty());

    // The 2000-id limit.
    test::TreeBuilder big;
    std::vector<NodeID> folders;
    for (int i = 0; i < 2000; ++i) folders.push_back(big.folder("f" + std::to_string(i)));
    const auto bigStore = big.finish();
    source.setStore(bigStore, 0);
    auto atLimit = std::make_shared<NodeIDSet>(bigStore->count());
    atLimit->insert(0);
    // With the root this makes exactly 2000 ids, which is still allowed. The root itself is not
    // returned, hence 1999 folders.
    for (int i = 0; i < 1999; ++i) atLimit->insert(folders[static_cast<std::size_t>(i)]);
    source.setVisibleIDs(atLimit, SizeMode::physical);
    EXPECT_EQ(source.filterFoldersToExpand().size(), 1999u);
    // Works on a copy, so the set already handed to the source stays as it was and the two differ
    // in content.
    auto over = std::make_shared<NodeIDSet>(*atLimit);
    over->insert(folders.back());
    source.setVisibleIDs(over, SizeMode::physical);
    // At 2001 ids no folder is opened at all, rather than the first 2000.
    EXPECT_TRUE(source.filterFoldersToExpand().empty());
}

TEST(OutlineDataSource, RevealsOnlyNodesInsideTheFolderShown) {
    test::TreeBuilder tree;
    const NodeID a = tree.folder("a");
    const NodeID ab = tree.folder("a/b");
    const NodeID file = tree.file("a/b/f", 1);
    const NodeID outside = tree.file("g", 1);
    OutlineDataSource source;
    source.setStore(tree.finish(), a);
    // Ancestors are listed from the outside in, beginning with the folder shown, so each can be
    // opened before the one inside it.
    EXPECT_EQ(source.ancestorsToReveal(file), (std::vector<NodeID>{a, ab}));
    // The shown folder needs nothing opened and gives an empty list. That differs from nullopt,
    // the answer for nodes that can't be reached from it, such as a sibling or the folder's own
    // parent.
    EXPECT_EQ(source.ancestorsToReveal(a), std::vector<NodeID>{});
    EXPECT_EQ(source.ancestorsToReveal(outside), std::nullopt);
    EXPECT_EQ(source.ancestorsToReveal(0), std::nullopt);
    EXPECT_TRUE(source.isExpandable(ab));
    EXPECT_FALSE(source.isExpandable(file));
}

}  // namespace
}  // namespace sorvel
