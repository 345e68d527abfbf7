#include <gtest/gtest.h>

#include <vector>

#include "treemap/TreemapNavigation.h"
#include "treemap/tests/TreeFixture.h"

namespace sorvel {
namespace {

using testing::TreeFixture;
using TreemapNavigation::Move;

constexpr Move allMoves[] = {Move::previous, Move::next, Move::parent, Move::firstChild};

// scan root
//   docs (folder, 60): report 50, notes 10, empty 0
//   movie 40
//   music (folder, 40): song 40
//   zero 0
//   nested (folder, 0): nothing sized
struct Tree {
    Tree() {
        root = fixture.folder(-1, "/scan");
        docs = fixture.folder(root, "docs");
        report = fixture.file(docs, 50);
        notes = fixture.file(docs, 10);
        empty = fixture.file(docs, 0);
        movie = fixture.file(root, 40);
        music = fixture.folder(root, "music");
        song = fixture.file(music, 40);
        zero = fixture.file(root, 0);
        nested = fixture.folder(root, "nested");
        hollow = fixture.file(nested, 0);
        fixture.finished();
    }
    NodeID go(Move move, NodeID from, NodeID treemapRoot) const {
        return TreemapNavigation::move(move, from, treemapRoot, *fixture.store, SizeMode::physical);
    }

    TreeFixture fixture;
    NodeID root, docs, report, notes, empty, movie, music, song, zero, nested, hollow;
};

TEST(TreemapNavigation, OrderedChildrenAreLargestFirstThenById) {
    const Tree t;
    const NodeStore& store = *t.fixture.store;
    EXPECT_EQ(TreemapNavigation::orderedChildren(t.root, store, SizeMode::physical),
              (std::vector<NodeID>{t.docs, t.movie, t.music}));
    EXPECT_EQ(TreemapNavigation::orderedChildren(t.docs, store, SizeMode::physical),
              (std::vector<NodeID>{t.report, t.notes}));
    EXPECT_TRUE(TreemapNavigation::orderedChildren(t.nested, store, SizeMode::physical).empty());
    EXPECT_TRUE(TreemapNavigation::orderedChildren(t.song, store, SizeMode::physical).empty());
}

TEST(TreemapNavigation, AnyMoveWithoutSelectionPicksTheLargestChild) {
    const Tree t;
    for (Move move : allMoves) {
        SCOPED_TRACE(int(move));
        EXPECT_EQ(t.go(move, -1, t.root), t.docs);
        EXPECT_EQ(t.go(move, t.root, t.root), t.docs);  // the root itself is not a selection
        EXPECT_EQ(t.go(move, 1000, t.root), t.docs);  // not a node
        EXPECT_EQ(t.go(move, -1, t.docs), t.report);  // zoomed into docs
        EXPECT_EQ(t.go(move, t.song, t.docs), t.report);  // outside the zoomed subtree
        EXPECT_EQ(t.go(move, t.music, t.docs), t.report);
        EXPECT_EQ(t.go(move, -1, t.nested), -1);  // nothing sized to select
        EXPECT_EQ(t.go(move, t.song, t.nested), t.song);  // ... so the selection stays
        EXPECT_EQ(t.go(move, t.song, -1), t.song);  // no treemap root
        EXPECT_EQ(t.go(move, t.song, 1000), t.song);
    }
}

TEST(TreemapNavigation, PreviousAndNextStopAtTheEnds) {
    const Tree t;
    struct Case {
        Move move;
        NodeID from;
        NodeID expected;
    };
    const Case cases[] = {
        {Move::next, t.docs, t.movie},
        {Move::next, t.movie, t.music},
        {Move::next, t.music, t.music},
        {Move::previous, t.music, t.movie},
        {Move::previous, t.movie, t.docs},
        {Move::previous, t.docs, t.docs},
        {Move::next, t.report, t.notes},
        {Move::next, t.notes, t.notes},
        {Move::previous, t.report, t.report},
        // Size 0: not among the ordered siblings, so it does not move.
        {Move::next, t.zero, t.zero},
        {Move::previous, t.zero, t.zero},
        {Move::next, t.empty, t.empty},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.move) << " from " << c.from);
        EXPECT_EQ(t.go(c.move, c.from, t.root), c.expected);
    }
}

// movie and music are both 40: next goes from the smaller id to the larger.
TEST(TreemapNavigation, EqualSiblingsGoByIdAscending) {
    const Tree t;
    ASSERT_LT(t.movie, t.music);
    EXPECT_EQ(t.go(Move::next, t.movie, t.root), t.music);
    EXPECT_EQ(t.go(Move::previous, t.music, t.root), t.movie);
}

TEST(TreemapNavigation, ParentNeverClimbsToTheTreemapRoot) {
    const Tree t;
    EXPECT_EQ(t.go(Move::parent, t.report, t.root), t.docs);
    EXPECT_EQ(t.go(Move::parent, t.docs, t.root), t.docs);
    EXPECT_EQ(t.go(Move::parent, t.report, t.docs), t.report);
    EXPECT_EQ(t.go(Move::parent, t.empty, t.root), t.docs);
}

TEST(TreemapNavigation, FirstChildGoesToTheLargestChild) {
    const Tree t;
    EXPECT_EQ(t.go(Move::firstChild, t.docs, t.root), t.report);
    EXPECT_EQ(t.go(Move::firstChild, t.music, t.root), t.song);
    EXPECT_EQ(t.go(Move::firstChild, t.movie, t.root), t.movie);  // a file
    EXPECT_EQ(t.go(Move::firstChild, t.nested, t.root), t.nested);  // only empty children
}

TEST(TreemapNavigation, BreadcrumbFromTheScanRoot) {
    TreeFixture tree;
    const NodeID root = tree.folder(-1, "/scan");
    const NodeID a = tree.folder(root, "a");
    const NodeID b = tree.folder(a, "b");
    const NodeID c = tree.file(b, 1, "c");
    const NodeID other = tree.folder(root, "other");
    const NodeStore& store = tree.finished();

    EXPECT_EQ(TreemapNavigation::breadcrumb(c, root, store), (std::vector<NodeID>{root, a, b, c}));
    EXPECT_EQ(TreemapNavigation::breadcrumb(root, root, store), (std::vector<NodeID>{root}));
    EXPECT_EQ(TreemapNavigation::breadcrumb(c, a, store), (std::vector<NodeID>{a, b, c}));
    // Outside the scan root's subtree, invalid or absent: the scan root alone.
    EXPECT_EQ(TreemapNavigation::breadcrumb(other, a, store), (std::vector<NodeID>{a}));
    EXPECT_EQ(TreemapNavigation::breadcrumb(root, a, store), (std::vector<NodeID>{a}));
    EXPECT_EQ(TreemapNavigation::breadcrumb(-1, root, store), (std::vector<NodeID>{root}));
    EXPECT_EQ(TreemapNavigation::breadcrumb(99, root, store), (std::vector<NodeID>{root}));
}

}  // namespace
}  // namespace sorvel
