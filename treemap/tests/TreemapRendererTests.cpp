#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <tuple>
#include <vector>

#include "treemap/TreemapPainter.h"
#include "treemap/TreemapPalette.h"
#include "treemap/TreemapRenderer.h"
#include "treemap/tests/TreeFixture.h"

namespace sorvel {
namespace {

using testing::TreeFixture;

const ColorRGB8 border{0xEE, 0xED, 0xFD};
const ColorRGB8 fallback{160, 160, 160};

TreemapRenderer cushionRenderer() { return TreemapRenderer{TreemapOptions{1.0, 0.5, 0.8, 0.18, false, false, border}}; }
TreemapRenderer flatRenderer(bool colorByKind = false) {
    return TreemapRenderer{TreemapOptions{1.0, 0.5, 0.8, 0.18, true, colorByKind, border}};
}

Bitmap::Pixel opaque(ColorRGB8 c) { return Bitmap::Pixel{c.red, c.green, c.blue, 255}; }
Bitmap::Pixel rgba(int r, int g, int b) {
    return Bitmap::Pixel{std::uint8_t(r), std::uint8_t(g), std::uint8_t(b), 255};
}

std::int32_t idAt(const RenderedTreemap& map, int x, int y) {
    return map.idBuffer[std::size_t(y) * std::size_t(map.pixelWidth) + std::size_t(x)];
}

// Every colour painted for a node.
std::set<std::tuple<int, int, int, int>> coloursOf(const RenderedTreemap& map, NodeID node) {
    std::set<std::tuple<int, int, int, int>> colours;
    for (int y = 0; y < map.pixelHeight; ++y)
        for (int x = 0; x < map.pixelWidth; ++x)
            if (idAt(map, x, y) == node) {
                const auto p = map.image->pixel(x, y);
                colours.insert({p.red, p.green, p.blue, p.alpha});
            }
    return colours;
}
std::tuple<int, int, int, int> tupleOf(ColorRGB8 c) { return {c.red, c.green, c.blue, 255}; }

TEST(TreemapRenderer, PixelSizeIsRoundedHalfAwayFromZero) {
    TreeFixture tree;
    const NodeID root = tree.file(-1, 10, "/f");
    const NodeStore& store = tree.finished();
    const auto renderer = cushionRenderer();

    EXPECT_FALSE(renderer.render(store, root, {0.2, 0.2}, 2, SizeMode::physical, {}, fallback));
    const auto one = renderer.render(store, root, {0.25, 0.25}, 2, SizeMode::physical, {}, fallback);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->pixelWidth, 1);
    EXPECT_EQ(one->pixelHeight, 1);
    const auto half = renderer.render(store, root, {49.75, 10}, 2, SizeMode::physical, {}, fallback);
    ASSERT_TRUE(half);
    EXPECT_EQ(half->pixelWidth, 100);
    EXPECT_EQ(half->pixelHeight, 20);
    EXPECT_EQ(half->image->width(), 100);
    EXPECT_EQ(half->image->height(), 20);
    EXPECT_EQ(half->idBuffer.size(), 2000u);
    EXPECT_EQ(half->scale, 2);
}

TEST(TreemapRenderer, RefusesWhatCannotBeDrawn) {
    TreeFixture tree;
    const NodeID root = tree.folder(-1, "/r");
    tree.file(root, 0);
    const NodeStore& store = tree.finished();
    const auto renderer = flatRenderer();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();

    EXPECT_FALSE(renderer.render(store, root, {1000, 700}, 2, SizeMode::physical, {}, fallback));  // empty root
    TreeFixture other;
    const NodeID file = other.file(-1, 5, "/f");
    const NodeStore& small = other.finished();
    EXPECT_FALSE(renderer.render(small, 1, {10, 10}, 1, SizeMode::physical, {}, fallback));
    EXPECT_FALSE(renderer.render(small, -1, {10, 10}, 1, SizeMode::physical, {}, fallback));
    EXPECT_FALSE(renderer.render(small, file, {-10, 10}, 1, SizeMode::physical, {}, fallback));
    EXPECT_FALSE(renderer.render(small, file, {nan, 10}, 1, SizeMode::physical, {}, fallback));
    EXPECT_FALSE(renderer.render(small, file, {10, 10}, inf, SizeMode::physical, {}, fallback));
    EXPECT_FALSE(renderer.render(small, file, {1e9, 1e9}, 1, SizeMode::physical, {}, fallback));
    EXPECT_TRUE(renderer.render(small, file, {10, 10}, 1, SizeMode::physical, {}, fallback));
}

TEST(TreemapRenderer, SizeModeSelectsTheSizes) {
    TreeFixture tree;
    const NodeID root = tree.folder(-1, "/r");
    const NodeID sparse = tree.store->addNode(root, "sparse", 1000, 0, FileFlags());
    const NodeStore& store = tree.finished();
    const auto logical = cushionRenderer().render(store, root, {4, 4}, 1, SizeMode::logical, {}, fallback);
    ASSERT_TRUE(logical);
    EXPECT_EQ(idAt(*logical, 0, 0), sparse);
    EXPECT_FALSE(cushionRenderer().render(store, root, {4, 4}, 1, SizeMode::physical, {}, fallback));
}

// A file as the render root fills the image in its kind colour; flat style adds the border.
TEST(TreemapRenderer, LeafRootFillsTheImage) {
    TreeFixture tree;
    const NodeID root = tree.file(-1, 10, "/f.txt");
    const NodeStore& store = tree.finished();
    tree.store->setKind(root, 1);
    const std::vector<ColorRGB8> kinds{{0, 0, 0}, {200, 100, 50}};

    const auto flat = flatRenderer().render(store, root, {10, 5}, 2, SizeMode::physical, kinds, fallback);
    ASSERT_TRUE(flat);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) {
            const bool edge = x < 2 || x >= 18 || y < 2 || y >= 8;
            EXPECT_EQ(flat->image->pixel(x, y), opaque(edge ? border : kinds[1])) << x << "," << y;
            EXPECT_EQ(idAt(*flat, x, y), root);
        }
    EXPECT_TRUE(flat->labels.empty());

    // Independently computed shading of a 4 x 2 cushion.
    const auto cushion = cushionRenderer().render(store, root, {4, 2}, 1, SizeMode::physical, kinds, fallback);
    ASSERT_TRUE(cushion);
    const Bitmap::Pixel expected[2][4] = {
        {rgba(158, 79, 39), rgba(178, 89, 44), rgba(152, 76, 38), rgba(102, 51, 25)},
        {rgba(120, 60, 30), rgba(126, 63, 32), rgba(100, 50, 25), rgba(64, 32, 16)},
    };
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(cushion->image->pixel(x, y), expected[y][x]) << x << "," << y;

    // A kind id the colour list does not hold takes the default colour.
    tree.store->setKind(root, 7);
    const auto unknown = cushionRenderer().render(store, root, {4, 2}, 1, SizeMode::physical, kinds, fallback);
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->image->pixel(0, 0), rgba(126, 126, 126));
    EXPECT_EQ(unknown->image->pixel(3, 1), rgba(51, 51, 51));
}

// Seven children (one a folder of two files) in 60 x 40, cushion style; expected values from
// an independent implementation of the same arithmetic.
TEST(TreemapRenderer, CushionTestVectors) {
    TreeFixture tree;
    const NodeID root = tree.folder(-1, "/r");
    const std::vector<std::int64_t> sizes{600, 600, -1, 300, 200, 200, 100};
    const std::vector<std::int32_t> kinds{1, 2, 0, 3, 4, 5, 99};
    std::vector<NodeID> ids;
    for (std::size_t i = 0; i < sizes.size(); ++i)
        ids.push_back(sizes[i] < 0 ? tree.folder(root) : tree.file(root, sizes[i]));
    const NodeID big = tree.file(ids[2], 300);
    const NodeID small = tree.file(ids[2], 100);
    const NodeStore& store = tree.finished();
    for (std::size_t i = 0; i < ids.size(); ++i) tree.store->setKind(ids[i], kinds[i]);
    tree.store->setKind(big, 1);
    tree.store->setKind(small, 2);
    const std::vector<ColorRGB8> colours{{0, 0, 0},       {200, 100, 50}, {10, 220, 130},
                                         {255, 255, 255}, {90, 90, 200},  {0, 255, 0}};

    const auto map = cushionRenderer().render(store, root, {60, 40}, 1, SizeMode::physical, colours, fallback);
    ASSERT_TRUE(map);
    struct Probe {
        int x, y;
        NodeID node;
        Bitmap::Pixel pixel;
    };
    const Probe probes[] = {
        {0, 0, ids[0], rgba(120, 60, 30)},  {29, 19, ids[0], rgba(53, 26, 13)},    {15, 10, ids[0], rgba(175, 87, 44)},
        {15, 30, ids[1], rgba(6, 131, 77)}, {29, 39, ids[1], rgba(2, 40, 23)},     {30, 0, big, rgba(116, 58, 29)},
        {40, 10, big, rgba(108, 54, 27)},   {47, 5, ids[3], rgba(175, 175, 175)},  {50, 30, ids[5], rgba(0, 69, 0)},
        {59, 39, ids[6], rgba(29, 29, 29)}, {54, 25, ids[6], rgba(139, 139, 139)}, {53, 25, ids[5], rgba(0, 70, 0)},
        {42, 23, ids[5], rgba(0, 216, 0)},  {45, 23, ids[5], rgba(0, 194, 0)},
    };
    for (const Probe& probe : probes) {
        SCOPED_TRACE(::testing::Message() << probe.x << "," << probe.y);
        EXPECT_EQ(idAt(*map, probe.x, probe.y), probe.node);
        EXPECT_EQ(map->image->pixel(probe.x, probe.y), probe.pixel);
    }
    // The folder is covered by its children; pixel column 47 lies on the fractional edge at
    // 47.14 and belongs to the tile painted later.
    EXPECT_TRUE(coloursOf(*map, ids[2]).empty());
    EXPECT_TRUE(map->labels.empty());
    // Every pixel is covered here.
    for (std::int32_t id : map->idBuffer) ASSERT_NE(id, -1);
}

TEST(TreemapRenderer, CushionNeverDarkerThanAmbientAndLitFromTheTopLeft) {
    TreeFixture tree;
    const NodeID root = tree.file(-1, 10, "/f");
    const NodeStore& store = tree.finished();
    const auto map =
        cushionRenderer().render(store, root, {200, 100}, 1, SizeMode::physical, {{255, 255, 255}}, fallback);
    ASSERT_TRUE(map);
    int brightest = -1, bx = 0, by = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) {
            const auto p = map->image->pixel(x, y);
            ASSERT_GE(p.red, 46);  // round(0.18 x 255)
            if (p.red > brightest) std::tie(brightest, bx, by) = std::tuple{int(p.red), x, y};
        }
    EXPECT_LT(bx, 100);
    EXPECT_LT(by, 50);
}

TEST(TreemapRenderer, MinimumRectSideTurnsTinyRenderingsIntoTheRootTile) {
    TreeFixture tree;
    const NodeID root = tree.folder(-1, "/r");
    const NodeID child = tree.file(root, 3);
    const NodeStore& store = tree.finished();
    const std::vector<ColorRGB8> kinds{{10, 20, 30}};

    auto renderer = cushionRenderer();
    const auto laidOut = renderer.render(store, root, {0.5, 0.5}, 2, SizeMode::physical, kinds, fallback);
    ASSERT_TRUE(laidOut);
    EXPECT_EQ(laidOut->idBuffer, NodeIDBuffer{child});
    renderer.options.minimumRectSide = 2.0;
    const auto whole = renderer.render(store, root, {0.5, 0.5}, 2, SizeMode::physical, kinds, fallback);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->idBuffer, NodeIDBuffer{root});
}

// Children sorted by id take the palette in turn, also those of size 0; the eighth starts over.
TEST(TreemapRenderer, FlatStyleColoursTopLevelChildrenByPalette) {
    TreeFixture tree;
    const NodeID root = tree.folder(-1, "/r");
    std::vector<NodeID> children;
    for (int i = 0; i < 9; ++i) children.push_back(tree.file(root, i == 2 ? 0 : 100));
    const NodeStore& store = tree.finished();
    const auto map = flatRenderer().render(store, root, {400, 300}, 1, SizeMode::physical, {}, fallback);
    ASSERT_TRUE(map);
    for (std::size_t j = 0; j < children.size(); ++j) {
        SCOPED_TRACE(j);
        const auto colours = coloursOf(*map, children[j]);
        if (j == 2) {
            EXPECT_TRUE(colours.empty());
            continue;
        }
        EXPECT_EQ(colours, (std::set{tupleOf(border), tupleOf(treemapPalette[j % 7])}));
    }
}

// A file three levels down is lightened by 0.12 (183 becomes 192); with colour by kind, files
// keep their kind colour, folders take palette 0 lightened, packages their kind colour lightened.
TEST(TreemapRenderer, FlatStyleDepthLighteningAndColourByKind) {
    TreeFixture tree;
    const NodeID root = tree.folder(-1, "/r");
    const NodeID one = tree.folder(root, "one");
    const NodeID two = tree.folder(one, "two");
    const NodeID file = tree.file(two, 1000, "deep.txt");
    const NodeID app = tree.package(two, 1000);
    tree.file(app, 0);
    const NodeID stray = tree.file(two, 1000, "stray.bin");
    const NodeStore& store = tree.finished();
    tree.store->setKind(file, 1);
    tree.store->setKind(app, 2);
    tree.store->setKind(stray, 9);
    const std::vector<ColorRGB8> kinds{{0, 0, 0}, {183, 100, 50}, {20, 40, 60}};

    const auto byTop = flatRenderer().render(store, root, {1000, 1000}, 1, SizeMode::physical, kinds, fallback);
    ASSERT_TRUE(byTop);
    // Palette entry 0 is (183, 172, 233).
    EXPECT_EQ(coloursOf(*byTop, one), (std::set{tupleOf(border), tupleOf(treemapPalette[0])}));
    EXPECT_EQ(coloursOf(*byTop, two), (std::set{tupleOf(border), std::tuple{187, 177, 234, 255}}));
    EXPECT_EQ(coloursOf(*byTop, file), (std::set{tupleOf(border), std::tuple{192, 182, 236, 255}}));

    const auto byKind = flatRenderer(true).render(store, root, {1000, 1000}, 1, SizeMode::physical, kinds, fallback);
    ASSERT_TRUE(byKind);
    EXPECT_EQ(coloursOf(*byKind, two), (std::set{tupleOf(border), std::tuple{187, 177, 234, 255}}));
    EXPECT_EQ(coloursOf(*byKind, file), (std::set{tupleOf(border), std::tuple{183, 100, 50, 255}}));
    // 20 + 235 x 0.12 = 48.2, 40 + 215 x 0.12 = 65.8, 60 + 195 x 0.12 = 83.4.
    EXPECT_EQ(coloursOf(*byKind, app), (std::set{tupleOf(border), std::tuple{48, 66, 83, 255}}));
    EXPECT_EQ(coloursOf(*byKind, stray), (std::set{tupleOf(border), tupleOf(treemapPalette[0])}));
}

TEST(TreemapRenderer, FlatBordersFollowTheScale) {
    for (double scale : {1.0, 2.0, 2.5}) {
        SCOPED_TRACE(scale);
        TreeFixture tree;
        const NodeID root = tree.folder(-1, "/r");
        const NodeID a = tree.file(root, 1);
        const NodeID b = tree.file(root, 1);
        const NodeStore& store = tree.finished();
        const auto map = flatRenderer().render(store, root, {20, 10}, scale, SizeMode::physical, {}, fallback);
        ASSERT_TRUE(map);
        const int k = std::max(1, int(std::round(scale)));
        const int half = map->pixelWidth / 2;
        const int middleRow = map->pixelHeight / 2;
        // Along the middle row: a's left border, a's inside, a's right border, then b's.
        for (int x = 0; x < map->pixelWidth; ++x) {
            const bool inA = x < half;
            const int local = inA ? x : x - half;
            const bool edge = local < k || half - local <= k;
            EXPECT_EQ(idAt(*map, x, middleRow), inA ? a : b);
            EXPECT_EQ(map->image->pixel(x, middleRow), opaque(edge ? border : treemapPalette[std::size_t(inA ? 0 : 1)]))
                << x;
        }
        for (int y = 0; y < map->pixelHeight; ++y) {
            const bool edge = y < k || map->pixelHeight - y <= k;
            EXPECT_EQ(map->image->pixel(half / 2, y), opaque(edge ? border : treemapPalette[0])) << y;
        }
    }
}

// A folder of thousands of tiny files (as /usr/share/man is) shows that it is full: its area is not left
// made of borders only.
TEST(TreemapRenderer, FlatDenseFolderShowsItIsFull) {
    TreeFixture tree;
    const NodeID root = tree.folder(-1, "/r");
    const NodeID dense = tree.folder(root, "man1");
    for (int i = 0; i < 18000; ++i) tree.file(dense, 10);
    tree.file(root, 10);
    const NodeStore& store = tree.finished();
    const auto map = flatRenderer().render(store, root, {400, 300}, 2, SizeMode::physical, {}, fallback);
    ASSERT_TRUE(map);
    std::int64_t inside = 0;
    std::int64_t borders = 0;
    for (int y = 0; y < map->pixelHeight; ++y)
        for (int x = 0; x < map->pixelWidth; ++x) {
            const NodeID id = idAt(*map, x, y);
            if (id == root || id == dense || id < 0 || store.parentID(id) != dense) continue;
            ++inside;
            if (map->image->pixel(x, y) == opaque(border)) ++borders;
        }
    ASSERT_GT(inside, 10000);
    EXPECT_LT(double(borders) / double(inside), 0.5);
}

// With 2000 pixels at scale 2, points map to pixel columns by floor; the right edge is outside.
TEST(TreemapRenderer, HitTestingAtThePixelEdges) {
    TreeFixture tree;
    const NodeID root = tree.folder(-1, "/r");
    tree.file(root, 5);
    tree.file(root, 3);
    tree.file(root, 2);
    const NodeStore& store = tree.finished();
    const auto map = flatRenderer().render(store, root, {1000, 700}, 2, SizeMode::physical, {}, fallback);
    ASSERT_TRUE(map);
    ASSERT_EQ(map->pixelWidth, 2000);
    ASSERT_EQ(map->pixelHeight, 1400);

    EXPECT_EQ(map->nodeID({0, 0}), idAt(*map, 0, 0));
    EXPECT_EQ(map->nodeID({999.9, 0}), idAt(*map, 1999, 0));
    EXPECT_EQ(map->nodeID({999.9, 699.9}), idAt(*map, 1999, 1399));
    EXPECT_EQ(map->nodeID({0.49, 0.51}), idAt(*map, 0, 1));
    EXPECT_NE(idAt(*map, 1999, 0), -1);
    EXPECT_EQ(map->nodeID({1000, 0}), -1);
    EXPECT_EQ(map->nodeID({0, 700}), -1);
    EXPECT_EQ(map->nodeID({-0.01, 5}), -1);
    EXPECT_EQ(map->nodeID({5, -0.3}), -1);
    EXPECT_EQ(map->nodeID({std::numeric_limits<double>::quiet_NaN(), 5}), -1);
    EXPECT_EQ(map->nodeID({std::numeric_limits<double>::infinity(), 5}), -1);
    EXPECT_EQ(map->nodeID({-std::numeric_limits<double>::infinity(), 5}), -1);
}

TEST(TreemapRenderer, ImageMatchesThePixelsAndIdsOfEveryRendering) {
    TreeFixture tree;
    const NodeID root = tree.folder(-1, "/r");
    for (int i = 1; i <= 40; ++i) tree.file(root, i * i);
    const NodeStore& store = tree.finished();
    const auto first = cushionRenderer().render(store, root, {123, 77}, 1.5, SizeMode::physical, {}, fallback);
    const auto second = cushionRenderer().render(store, root, {123, 77}, 1.5, SizeMode::physical, {}, fallback);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(*first, *second);
    EXPECT_NE(first->image, second->image);
    for (int y = 0; y < first->pixelHeight; ++y)
        for (int x = 0; x < first->pixelWidth; ++x)
            ASSERT_EQ(first->image->pixel(x, y).alpha == 255, idAt(*first, x, y) != -1);
}

// Bands painted side by side give exactly the image of one pass, whatever their number.
TEST(TreemapRenderer, ThreadCountNeverChangesTheResult) {
    TreeFixture tree;
    const NodeID root = tree.folder(-1, "/r");
    std::vector<NodeID> folders{root};
    std::uint64_t state = 12345;
    auto next = [&state] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return state >> 33;
    };
    for (int i = 0; i < 20000; ++i) {
        const NodeID parent = folders[next() % folders.size()];
        if (next() % 8 == 0) {
            folders.push_back(tree.folder(parent));
        } else {
            tree.file(parent, std::int64_t(1) << (next() % 30));
        }
    }
    const NodeStore& store = tree.finished();
    for (NodeID id = 0; id < store.count(); ++id) tree.store->setKind(id, id % 5);
    const std::vector<ColorRGB8> kinds{{9, 9, 9}, {200, 10, 10}, {10, 200, 10}, {10, 10, 200}};

    TreemapRenderer renderer = cushionRenderer();
    renderer.threadCount = 1;
    const auto reference = renderer.render(store, root, {350.5, 260.25}, 2, SizeMode::physical, kinds, fallback);
    ASSERT_TRUE(reference);
    for (int threads : {0, 2, 3, 8, 64}) {
        SCOPED_TRACE(threads);
        renderer.threadCount = threads;
        const auto banded = renderer.render(store, root, {350.5, 260.25}, 2, SizeMode::physical, kinds, fallback);
        ASSERT_TRUE(banded);
        EXPECT_TRUE(*banded == *reference);
    }
}

// Pixels no tile touches stay transparent with no node; a later tile owns a shared fractional edge.
TEST(TreemapPainter, CoversWholePixelsAndLeavesTheRestUntouched) {
    TreeFixture tree;
    const NodeID root = tree.folder(-1, "/r");
    const NodeID a = tree.file(root, 1);
    const NodeID b = tree.file(root, 1);
    const NodeStore& store = tree.finished();
    const TreemapOptions options{1.0, 0.5, 0.8, 0.18, true, false, border};
    Bitmap pixels(6, 3);
    NodeIDBuffer ids(18, -1);
    const std::vector<ColorRGB8> kinds;
    TreemapPainter painter(store, root, options, 1, kinds, fallback, pixels, ids);

    painter.paint(a, {1, 2, 3}, PixelRect{0.5, 0, 2.5, 1.2}, {});
    painter.paint(b, {4, 5, 6}, PixelRect{2.5, 0, 4, 1}, {});
    const NodeIDBuffer expected{a,  a,  b,  b,  -1, -1,  //
                                a,  a,  a,  -1, -1, -1,  //
                                -1, -1, -1, -1, -1, -1};
    EXPECT_EQ(ids, expected);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 6; ++x) EXPECT_EQ(pixels.pixel(x, y).alpha, ids[std::size_t(y * 6 + x)] == -1 ? 0 : 255);
    EXPECT_EQ(pixels.pixel(5, 2), Bitmap::Pixel{});

    // Rectangles reaching outside the image are clipped.
    painter.paint(b, {4, 5, 6}, PixelRect{-5, 2.2, 100, 50}, {});
    for (int x = 0; x < 6; ++x) EXPECT_EQ(ids[std::size_t(12 + x)], b);
}

TEST(TreemapPalette, LightIsTheUnitVectorFromTheTopLeftFront) {
    const TreemapLight& light = treemapLight();
    EXPECT_DOUBLE_EQ(light.x, -0.23570226039551587);
    EXPECT_DOUBLE_EQ(light.y, -0.23570226039551587);
    EXPECT_DOUBLE_EQ(light.z, 0.9428090415820635);
    EXPECT_EQ(&light, &treemapLight());
}

}  // namespace
}  // namespace sorvel
