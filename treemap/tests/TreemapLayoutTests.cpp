#include <gtest/gtest.h>

#include <vector>

#include "treemap/TreemapLayout.h"
#include "treemap/tests/TreeFixture.h"

namespace sorvel {
namespace {

using testing::TreeFixture;

class RecordingSink : public TreemapTileSink {
public:
    void fillTile(const TreemapTile& tile) override { tiles.push_back(tile); }
    const TreemapTile* find(NodeID node) const {
        for (const auto& tile : tiles)
            if (tile.nodeID == node) return &tile;
        return nullptr;
    }
    std::vector<TreemapTile> tiles;
};

TreemapOptions cushionOptions() { return TreemapOptions{1.0, 0.5, 0.8, 0.18, false, false, {0xEE, 0xED, 0xFD}}; }
TreemapOptions flatOptions() { return TreemapOptions{1.0, 0.5, 0.8, 0.18, true, false, {0xEE, 0xED, 0xFD}}; }

struct LayoutRun {
    RecordingSink sink;
    std::vector<TreemapLabel> labels;
    bool hadChildren = false;
};

LayoutRun runLayout(const NodeStore& store, NodeID root, PixelRect rect, const TreemapOptions& options,
                    double scale = 1, CushionSurface surface = {}, double height = 0.4) {
    LayoutRun run;
    TreemapLayout layout(store, root, SizeMode::physical, scale, options, run.sink, run.labels);
    run.hadChildren = layout.layoutChildren(root, rect, surface, height);
    return run;
}

void expectRect(const PixelRect& actual, const PixelRect& expected) {
    EXPECT_DOUBLE_EQ(actual.x0, expected.x0);
    EXPECT_DOUBLE_EQ(actual.y0, expected.y0);
    EXPECT_DOUBLE_EQ(actual.x1, expected.x1);
    EXPECT_DOUBLE_EQ(actual.y1, expected.y1);
}

// Sizes 6, 6, 4, 3, 2, 2, 1 in 600 x 400: a column of the two 6s, a strip of 4 and 3, a strip of 2, 2, 1.
TEST(TreemapLayout, SevenSizesIn600By400) {
    TreeFixture tree;
    const NodeID root = tree.folder(-1, "/r");
    std::vector<NodeID> ids;
    for (std::int64_t size : {6, 6, 4, 3, 2, 2, 1}) ids.push_back(tree.file(root, size * 1000));
    const NodeStore& store = tree.finished();

    CushionSurface rootSurface;
    rootSurface.addRidgeX(0, 600, 0.5);
    rootSurface.addRidgeY(0, 400, 0.5);
    const LayoutRun run = runLayout(store, root, PixelRect{0, 0, 600, 400}, cushionOptions(), 1, rootSurface, 0.4);

    ASSERT_TRUE(run.hadChildren);
    ASSERT_EQ(run.sink.tiles.size(), 7u);
    const PixelRect expected[] = {
        {0, 0, 300, 200},
        {0, 200, 300, 400},
        {300, 0, 471.42857142857144, 233.33333333333334},
        {471.42857142857144, 0, 600, 233.33333333333334},
        {300, 233.33333333333334, 420, 400},
        {420, 233.33333333333334, 540, 400},
        {540, 233.33333333333334, 600, 400},
    };
    for (std::size_t i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(run.sink.tiles[i].nodeID, ids[i]);
        EXPECT_EQ(run.sink.tiles[i].depth, 1);
        EXPECT_EQ(run.sink.tiles[i].topLevelAncestor, ids[i]);
        expectRect(run.sink.tiles[i].rect, expected[i]);
    }

    EXPECT_DOUBLE_EQ(rootSurface.s1x, 2.0);
    EXPECT_DOUBLE_EQ(rootSurface.s2x, -0.0033333333333333335);
    EXPECT_DOUBLE_EQ(rootSurface.s2y, -0.005);
    const CushionSurface first = run.sink.tiles[0].surface;
    EXPECT_DOUBLE_EQ(first.s1x, 3.6);
    EXPECT_DOUBLE_EQ(first.s2x, -0.008666666666666668);
    EXPECT_DOUBLE_EQ(first.s1y, 3.6);
    EXPECT_DOUBLE_EQ(first.s2y, -0.013000000000000001);
    const CushionSurface last = run.sink.tiles[6].surface;
    EXPECT_DOUBLE_EQ(last.s1x, 32.4);
    EXPECT_DOUBLE_EQ(last.s2x, -0.030000000000000002);
    EXPECT_DOUBLE_EQ(last.s1y, 8.080000000000002);
    EXPECT_DOUBLE_EQ(last.s2y, -0.014600000000000002);
    EXPECT_TRUE(run.labels.empty());
}

// Four equal items in 400 x 200: each takes the ratio 2 alone and 2 again beside its twin,
// so the equal ratio keeps the pair in one column: a 2 x 2 grid, not four slim columns.
TEST(TreemapLayout, EqualWorstRatioKeepsTheItemInTheRow) {
    TreeFixture tree;
    const NodeID root = tree.folder(-1, "/r");
    std::vector<NodeID> ids;
    for (int i = 0; i < 4; ++i) ids.push_back(tree.file(root, 5));
    const LayoutRun run = runLayout(tree.finished(), root, PixelRect{0, 0, 400, 200}, cushionOptions());

    ASSERT_EQ(run.sink.tiles.size(), 4u);
    const PixelRect expected[] = {{0, 0, 200, 100}, {0, 100, 200, 200}, {200, 0, 400, 100}, {200, 100, 400, 200}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(run.sink.tiles[i].nodeID, ids[i]);
        EXPECT_EQ(run.sink.tiles[i].rect, expected[i]);
    }
}

// Four equal items in a square: the first row is a column at the left edge, equal sizes in child order.
TEST(TreemapLayout, FourEqualItemsInASquare) {
    TreeFixture tree;
    const NodeID root = tree.folder(-1, "/r");
    std::vector<NodeID> ids;
    for (int i = 0; i < 4; ++i) ids.push_back(tree.file(root, 7));
    const LayoutRun run = runLayout(tree.finished(), root, PixelRect{0, 0, 400, 400}, cushionOptions());

    ASSERT_EQ(run.sink.tiles.size(), 4u);
    const PixelRect expected[] = {{0, 0, 200, 200}, {0, 200, 200, 400}, {200, 0, 400, 200}, {200, 200, 400, 400}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(run.sink.tiles[i].nodeID, ids[i]);
        EXPECT_EQ(run.sink.tiles[i].rect, expected[i]);
    }
}

TEST(TreemapLayout, SortIsStableAndLeavesOutEmptyChildren) {
    TreeFixture tree;
    const NodeID root = tree.folder(-1, "/r");
    const NodeID small = tree.file(root, 1);
    const NodeID empty = tree.file(root, 0);
    const NodeID firstBig = tree.file(root, 9);
    const NodeID emptyFolder = tree.folder(root);
    const NodeID secondBig = tree.file(root, 9);
    const NodeStore& store = tree.finished();

    RecordingSink sink;
    std::vector<TreemapLabel> labels;
    TreemapLayout layout(store, root, SizeMode::physical, 1, cushionOptions(), sink, labels);
    const std::vector<TreemapLayout::Item> expectedItems{{small, 1}, {firstBig, 9}, {secondBig, 9}};
    EXPECT_EQ(layout.sizedChildren(root), expectedItems);
    EXPECT_TRUE(layout.sizedChildren(small).empty());

    ASSERT_TRUE(layout.layoutChildren(root, PixelRect{0, 0, 190, 100}, {}, 0.4));
    std::vector<NodeID> order;
    for (const auto& tile : sink.tiles) order.push_back(tile.nodeID);
    EXPECT_EQ(order, (std::vector<NodeID>{firstBig, secondBig, small}));
    EXPECT_EQ(sink.find(empty), nullptr);
    EXPECT_EQ(sink.find(emptyFolder), nullptr);

    // A folder whose children are all empty has nothing to lay out.
    EXPECT_FALSE(layout.layoutChildren(emptyFolder, PixelRect{0, 0, 10, 10}, {}, 0.4));
}

TEST(TreemapLayout, SingleChildFillsTheRectangle) {
    TreeFixture tree;
    const NodeID root = tree.folder(-1, "/r");
    const NodeID only = tree.file(root, 42);
    const LayoutRun run = runLayout(tree.finished(), root, PixelRect{3, 5, 103, 55}, cushionOptions());
    ASSERT_EQ(run.sink.tiles.size(), 1u);
    EXPECT_EQ(run.sink.tiles[0].nodeID, only);
    EXPECT_EQ(run.sink.tiles[0].rect, (PixelRect{3, 5, 103, 55}));
}

TEST(TreemapLayout, LastTileOfARowEndsAtTheFarEdge) {
    TreeFixture tree;
    const NodeID root = tree.folder(-1, "/r");
    for (std::int64_t size : {6, 6, 4, 3, 2, 2, 1}) tree.file(root, size);
    // Areas of a 599.9 x 400.3 rectangle do not add up exactly; every row still ends exactly there.
    const LayoutRun run = runLayout(tree.finished(), root, PixelRect{0.1, 0, 600, 400.3}, cushionOptions());
    ASSERT_EQ(run.sink.tiles.size(), 7u);
    EXPECT_EQ(run.sink.tiles[1].rect.y1, 400.3);
    EXPECT_EQ(run.sink.tiles[3].rect.x1, 600);
    EXPECT_EQ(run.sink.tiles[6].rect.x1, 600);
    EXPECT_EQ(run.sink.tiles[0].rect.y1, run.sink.tiles[1].rect.y0);
    EXPECT_EQ(run.sink.tiles[5].rect.x1, run.sink.tiles[6].rect.x0);
}

TEST(TreemapLayout, DegenerateRectangleLaysOutNothing) {
    TreeFixture tree;
    const NodeID root = tree.folder(-1, "/r");
    tree.file(root, 3);
    tree.file(root, 2);
    const LayoutRun run = runLayout(tree.finished(), root, PixelRect{0, 0, 50, 0}, cushionOptions());
    EXPECT_TRUE(run.hadChildren);
    EXPECT_TRUE(run.sink.tiles.empty());
}

// Cushion style: folders are covered by their children; only leaves are handed over; a tile
// whose smaller side equals the minimum is still divided, one below it is painted whole.
TEST(TreemapLayout, CushionStylePaintsLeavesAndStopsBelowTheMinimumSide) {
    TreeFixture tree;
    const NodeID root = tree.folder(-1, "/r");
    const NodeID big = tree.folder(root);
    const NodeID a = tree.file(big, 1);
    const NodeID b = tree.file(big, 1);
    const NodeID narrow = tree.folder(root);
    const NodeID inner = tree.file(narrow, 1);
    tree.file(narrow, 1);
    (void)inner;
    const NodeStore& store = tree.finished();

    TreemapOptions options = cushionOptions();
    {
        // big: 2 bytes, narrow: 2 bytes, in 4 x 2: each gets 2 x 2.
        const LayoutRun run = runLayout(store, root, PixelRect{0, 0, 4, 2}, options);
        std::vector<NodeID> painted;
        for (const auto& tile : run.sink.tiles) painted.push_back(tile.nodeID);
        EXPECT_EQ(painted.size(), 4u);
        EXPECT_EQ(run.sink.find(big), nullptr);
        EXPECT_EQ(run.sink.find(narrow), nullptr);
        ASSERT_NE(run.sink.find(a), nullptr);
        EXPECT_EQ(run.sink.find(a)->depth, 2);
        EXPECT_EQ(run.sink.find(a)->topLevelAncestor, big);
        EXPECT_NE(run.sink.find(b), nullptr);
    }
    {
        options.minimumRectSide = 2;  // equal to the folders' smaller side: still divided
        EXPECT_EQ(runLayout(store, root, PixelRect{0, 0, 4, 2}, options).sink.tiles.size(), 4u);
        options.minimumRectSide = 2.0000001;  // above it: the folders are painted whole
        const LayoutRun run = runLayout(store, root, PixelRect{0, 0, 4, 2}, options);
        ASSERT_EQ(run.sink.tiles.size(), 2u);
        EXPECT_EQ(run.sink.tiles[0].nodeID, big);
        EXPECT_EQ(run.sink.tiles[1].nodeID, narrow);
    }
}

// Parents are handed over before their children, children of one tile before the next tile.
TEST(TreemapLayout, FlatStylePaintsDepthFirstWithHeadersAndLabels) {
    TreeFixture tree;
    const NodeID root = tree.folder(-1, "/r");
    const NodeID docs = tree.folder(root, "docs");
    const NodeID report = tree.file(docs, 600);
    const NodeID notes = tree.file(docs, 200);
    const NodeID movie = tree.file(root, 800);
    const NodeStore& store = tree.finished();

    const LayoutRun run = runLayout(store, root, PixelRect{0, 0, 400, 200}, flatOptions(), 1);
    std::vector<NodeID> order;
    for (const auto& tile : run.sink.tiles) order.push_back(tile.nodeID);
    EXPECT_EQ(order, (std::vector<NodeID>{docs, report, notes, movie}));

    // docs: 200 x 200 at the left; its children fill the inner rectangle below the band.
    expectRect(run.sink.find(docs)->rect, PixelRect{0, 0, 200, 200});
    const PixelRect inner{2, 17, 198, 198};
    const TreemapTile* first = run.sink.find(report);
    const TreemapTile* second = run.sink.find(notes);
    EXPECT_DOUBLE_EQ(first->rect.x0, inner.x0);
    EXPECT_DOUBLE_EQ(first->rect.y0, inner.y0);
    EXPECT_DOUBLE_EQ(second->rect.x1, inner.x1);
    EXPECT_DOUBLE_EQ(second->rect.y1, inner.y1);
    EXPECT_EQ(first->depth, 2);
    EXPECT_EQ(first->topLevelAncestor, docs);

    ASSERT_EQ(run.labels.size(), 4u);
    EXPECT_EQ(run.labels[0], (TreemapLabel{docs, TreemapRect{0, 0, 200, 200}, true}));
    EXPECT_EQ(run.labels[1].nodeID, report);
    EXPECT_FALSE(run.labels[1].isHeader);
    EXPECT_EQ(run.labels[3], (TreemapLabel{movie, TreemapRect{200, 0, 200, 200}, false}));
}

TEST(TreemapLayout, FlatStyleLabelRectsAreInPoints) {
    TreeFixture tree;
    const NodeID root = tree.folder(-1, "/r");
    const NodeID only = tree.file(root, 1);
    const LayoutRun run = runLayout(tree.finished(), root, PixelRect{0, 0, 300, 100}, flatOptions(), 2);
    ASSERT_EQ(run.labels.size(), 1u);
    EXPECT_EQ(run.labels[0], (TreemapLabel{only, TreemapRect{0, 0, 150, 50}, false}));
}

// The header thresholds are strict: exactly 75 x 50 points shows no children; at scale 2 in pixels.
TEST(TreemapLayout, FlatStyleHeaderThresholds) {
    struct Case {
        double width, height;
        bool header;
    };
    const Case cases[] = {{150, 100, false}, {150.5, 100, false}, {150, 100.5, false}, {150.5, 100.5, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        TreeFixture tree;
        const NodeID root = tree.folder(-1, "/r");
        const NodeID dir = tree.folder(root);
        const NodeID child = tree.file(dir, 5);
        const LayoutRun run = runLayout(tree.finished(), root, PixelRect{0, 0, c.width, c.height}, flatOptions(), 2);
        EXPECT_EQ(run.sink.find(child) != nullptr, c.header);
        ASSERT_FALSE(run.labels.empty());
        EXPECT_EQ(run.labels[0].isHeader, c.header);
    }
}

// Labels need more than 40 x 20 points; headers stop at depth 4; files never get one.
TEST(TreemapLayout, FlatStyleLabelThresholdsAndHeaderDepth) {
    TreeFixture tree;
    const NodeID root = tree.folder(-1, "/r");
    NodeID chain = root;
    std::vector<NodeID> levels;
    for (int depth = 1; depth <= 5; ++depth) levels.push_back(chain = tree.folder(chain));
    const NodeID leaf = tree.file(chain, 10);
    const NodeStore& store = tree.finished();

    const LayoutRun run = runLayout(store, root, PixelRect{0, 0, 1000, 1000}, flatOptions(), 1);
    // Depths 1 to 3 have headers, depth 4 is painted but not divided, depth 5 and the file are not drawn.
    ASSERT_EQ(run.sink.tiles.size(), 4u);
    EXPECT_EQ(run.sink.tiles[3].nodeID, levels[3]);
    EXPECT_EQ(run.sink.tiles[3].depth, 4);
    EXPECT_EQ(run.sink.find(levels[4]), nullptr);
    EXPECT_EQ(run.sink.find(leaf), nullptr);
    ASSERT_EQ(run.labels.size(), 4u);
    EXPECT_TRUE(run.labels[2].isHeader);
    EXPECT_FALSE(run.labels[3].isHeader);

    TreeFixture small;
    const NodeID smallRoot = small.folder(-1, "/r");
    const NodeID wide = small.file(smallRoot, 1);
    const NodeStore& smallStore = small.finished();
    EXPECT_TRUE(runLayout(smallStore, smallRoot, PixelRect{0, 0, 40, 100}, flatOptions()).labels.empty());
    EXPECT_TRUE(runLayout(smallStore, smallRoot, PixelRect{0, 0, 100, 20}, flatOptions()).labels.empty());
    EXPECT_EQ(runLayout(smallStore, smallRoot, PixelRect{0, 0, 40.5, 20.5}, flatOptions()).labels.size(), 1u);
    const LayoutRun fileRun = runLayout(smallStore, smallRoot, PixelRect{0, 0, 500, 500}, flatOptions());
    ASSERT_EQ(fileRun.labels.size(), 1u);
    EXPECT_EQ(fileRun.labels[0].nodeID, wide);
    EXPECT_FALSE(fileRun.labels[0].isHeader);
}

TEST(TreemapLayout, FlatStyleStopsLabellingAt512ButKeepsPainting) {
    TreeFixture tree;
    const NodeID root = tree.folder(-1, "/r");
    for (int i = 0; i < 600; ++i) tree.file(root, 1);
    // 600 equal tiles in 30000 x 1000: each about 50 x 1000, all large enough for a label.
    const LayoutRun run = runLayout(tree.finished(), root, PixelRect{0, 0, 30000, 1000}, flatOptions());
    EXPECT_EQ(run.sink.tiles.size(), 600u);
    ASSERT_EQ(run.labels.size(), 512u);
    EXPECT_EQ(run.labels.back().nodeID, run.sink.tiles[511].nodeID);
}

// Depth and top-level ancestor count from the render root, also when laying out below it.
TEST(TreemapLayout, DepthCountsFromTheRenderRoot) {
    TreeFixture tree;
    const NodeID top = tree.folder(-1, "/");
    const NodeID zoomed = tree.folder(top);
    const NodeID a = tree.folder(zoomed);
    const NodeID b = tree.file(a, 4);
    const NodeStore& store = tree.finished();

    RecordingSink sink;
    std::vector<TreemapLabel> labels;
    TreemapLayout layout(store, zoomed, SizeMode::physical, 1, cushionOptions(), sink, labels);
    ASSERT_TRUE(layout.layoutChildren(a, PixelRect{0, 0, 10, 10}, {}, 0.4));
    ASSERT_EQ(sink.tiles.size(), 1u);
    EXPECT_EQ(sink.tiles[0].nodeID, b);
    EXPECT_EQ(sink.tiles[0].depth, 2);
    EXPECT_EQ(sink.tiles[0].topLevelAncestor, a);
}

// A folder chain far deeper than any call stack would take is laid out without recursion.
TEST(TreemapLayout, DeepChainsNeedNoCallStack) {
    TreeFixture tree;
    const NodeID root = tree.folder(-1, "/r");
    NodeID chain = root;
    for (int i = 0; i < 200000; ++i) chain = tree.folder(chain);
    const NodeID leaf = tree.file(chain, 1);
    const LayoutRun run = runLayout(tree.finished(), root, PixelRect{0, 0, 8, 8}, cushionOptions());
    ASSERT_EQ(run.sink.tiles.size(), 1u);
    EXPECT_EQ(run.sink.tiles[0].nodeID, leaf);
    EXPECT_EQ(run.sink.tiles[0].depth, 200001);
}

}  // namespace
}  // namespace sorvel
