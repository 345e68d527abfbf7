#include "SorvelApp/Toolkit/Environment.h"
#include "SorvelApp/Toolkit/QtBackgroundRunner.h"
#include "SorvelApp/Treemap/TreemapOverlays.h"
#include "SorvelApp/Treemap/tests/TreemapViewFixture.h"

#include <QtCore/QThreadPool>
#include <QtGui/QWindow>

#include <atomic>
#include <functional>
#include <string>

namespace sorvel::test {
namespace {

using namespace TreeNodes;

using TreemapViewRendering = TreemapViewFixture;

// Jobs held back by the test and run later, each on a thread of its own.
struct HeldJobs {
    std::vector<std::function<void()>> jobs;

    BackgroundRunner runner() {
        return [this](std::function<void()> job) { jobs.push_back(std::move(job)); };
    }
    void runOnThread(std::size_t index) {
        std::thread worker(jobs.at(index));
        worker.join();
    }
};

TEST_F(TreemapViewRendering, RendersOnePixelPerDevicePixelAndOnlyTheNewestGenerationIsShown) {
    loadFixtureTree();
    TreemapView& view = makeView();

    // Without a window the view renders at scale 2.
    renderNow(view);
    EXPECT_EQ(view.rendered()->pixelWidth, 800);
    EXPECT_EQ(view.rendered()->pixelHeight, 600);
    EXPECT_EQ(view.rendered()->scale, TreemapView::scaleWithoutWindow);

    // Two renderings started in quick succession: only the second is shown, whichever finishes first.
    for (const bool newestFinishesFirst : {true, false}) {
        SCOPED_TRACE(newestFinishesFirst ? "newest first" : "oldest first");
        HeldJobs held;
        jobRunner_ = held.runner();
        navigation().treemapRootID = root;
        view.takeInputs();
        view.startRender();  // the older rendering: the scan root
        navigation().treemapRootID = docs;
        view.takeInputs();  // the newer one: the Docs folder
        ASSERT_EQ(held.jobs.size(), 2u);
        const auto accepted = view.renderedGeneration();

        held.runOnThread(newestFinishesFirst ? 1 : 0);
        held.runOnThread(newestFinishesFirst ? 0 : 1);
        ASSERT_TRUE(waitUntil([&] { return view.renderedGeneration() > accepted; }));
        processEvents();

        EXPECT_EQ(view.renderedGeneration(), accepted + 1);
        ASSERT_NE(view.rendered(), nullptr);
        // The Docs rendering: its two files are the top-level tiles.
        EXPECT_EQ(view.rendered()->labels.front().nodeID, report);
        EXPECT_EQ(view.rendered()->nodeID({1, 1}), report);
        navigation().treemapRootID = root;
        jobRunner_ = qtBackgroundRunner();
        renderNow(view);
    }
}

TEST_F(TreemapViewRendering, AViewGoneBeforeItsRenderingIsDoneIsNeverHandedIt) {
    loadFixtureTree();
    HeldJobs held;
    renderNow(makeView());
    QThreadPool::globalInstance()->waitForDone();
    jobRunner_ = held.runner();
    navigation().treemapRootID = docs;
    view_->takeInputs();
    ASSERT_EQ(held.jobs.size(), 1u);
    const auto stored = renderer_->renderedGeneration();

    view_.reset();
    held.runOnThread(0);
    ASSERT_TRUE(waitUntil([&] { return renderer_->renderedGeneration() > stored; }));
    EXPECT_NE(renderer_->rendered(), nullptr);
}

TEST_F(TreemapViewRendering, RendersOnlyWhenTheRenderInputsChange) {
    loadFixtureTree();
    TreemapView& view = makeView();
    HeldJobs held;
    jobRunner_ = held.runner();
    view.takeInputs();

    struct Case {
        std::string name;
        std::function<void()> change;
        bool renders;
    };
    const std::vector<Case> cases = {
        {"a new store of the same content", [&] { session().store = makeFixtureTree(); }, true},
        {"the treemap root", [&] { navigation().treemapRootID = docs; }, true},
        {"the size mode", [&] { navigation().sizeMode = SizeMode::logical; }, true},
        {"one channel of a kind colour",
         [&] {
             auto colors = session().kindColors.get();
             colors.at(1).blue ^= 1;
             session().kindColors = colors;
         },
         true},
        {"colouring by kind", [&] { view.setColorByKind(true); }, true},
        {"equal kind colours again", [&] { session().kindColors = session().kindColors.get(); }, false},
        {"the selection", [&] { navigation().select(movie); }, false},
        {"the highlighted kinds", [&] { navigation().highlightedKinds = {session().store.get()->kind(movie)}; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto started = view.renderGeneration();
        c.change();
        // Published changes reach the view once the event loop runs.
        processEvents();
        EXPECT_EQ(view.renderGeneration(), started + (c.renders ? 1 : 0));
    }
    EXPECT_EQ(view.inSelection(), movie);

    // No store: the rendering is cleared at once; a root of -1 starts nothing.
    session().store = nullptr;
    view.takeInputs();
    EXPECT_EQ(view.rendered(), nullptr);
    const auto started = view.renderGeneration();
    loadFixtureTree();
    navigation().treemapRootID = invalidNodeID;
    view.takeInputs();
    EXPECT_EQ(view.renderGeneration(), started);
}

TEST_F(TreemapViewRendering, ResizingRendersOnceAfterTheLastSizeChange) {
    loadFixtureTree();
    TreemapView& view = makeView(QSize(300, 200));
    view.show();
    ASSERT_TRUE(waitUntil([&] { return view.rendered() != nullptr && !view.isResizePending(); }));
    QThreadPool::globalInstance()->waitForDone();
    processEvents();
    const auto started = view.renderGeneration();
    const auto accepted = view.renderedGeneration();

    for (int step = 1; step <= 5; ++step) {
        view.resize(300 + 10 * step, 200 + 5 * step);
        EXPECT_TRUE(view.isResizePending());
        EXPECT_EQ(view.renderGeneration(), started);
    }
    ASSERT_TRUE(waitUntil([&] { return !view.isResizePending(); }));
    EXPECT_EQ(view.renderGeneration(), started + 1);
    ASSERT_TRUE(waitUntil([&] { return view.renderedGeneration() == accepted + 1; }));

    // One image pixel per device pixel of the window.
    const double ratio = view.windowHandle()->devicePixelRatio();
    EXPECT_EQ(view.rendered()->pixelWidth, static_cast<int>(std::lround(350 * ratio)));
    EXPECT_EQ(view.rendered()->pixelHeight, static_cast<int>(std::lround(225 * ratio)));
}

// A view made with the tree already there, before its page is laid out: nothing at a guessed size, then one
// rendering at the size it is shown at.
TEST_F(TreemapViewRendering, AViewNeverSizedNorShownRendersOnceWhenShownAtItsSize) {
    loadFixtureTree();
    const auto started = renderer_->renderGeneration();
    view_ = std::make_unique<TreemapView>(
        *session_, session_->navigation, *renderer_, false, [](NodeID, QWidget*, QMouseEvent*) {}, [](NodeID) {});
    TreemapView& view = *view_;
    processEvents();
    EXPECT_EQ(view.renderGeneration(), started);

    view.resize(320, 240);
    processEvents();
    EXPECT_EQ(view.renderGeneration(), started);  // hidden: its resize waits for its showing
    view.show();
    ASSERT_TRUE(waitUntil([&] { return view.rendered() != nullptr && !view.isResizePending(); }));
    EXPECT_EQ(view.renderGeneration(), started + 1);
    const double ratio = view.windowHandle()->devicePixelRatio();
    EXPECT_EQ(view.rendered()->pixelWidth, static_cast<int>(std::lround(320 * ratio)));
    EXPECT_EQ(view.rendered()->pixelHeight, static_cast<int>(std::lround(240 * ratio)));
}

TEST_F(TreemapViewRendering, AppearanceChoosesTheBorderColour) {
    loadFixtureTree();
    TreemapView& view = makeView();
    Environment::setColorScheme(&view, ColorScheme::light);
    renderNow(view);
    const auto light = TreemapView::lightBorderColor;
    EXPECT_EQ(view.rendered()->image->pixel(0, 0), (Bitmap::Pixel{light.red, light.green, light.blue, 255}));

    const auto accepted = view.renderedGeneration();
    Environment::setColorScheme(&view, ColorScheme::dark);
    ASSERT_TRUE(waitUntil([&] { return view.renderedGeneration() > accepted; }));
    const auto dark = TreemapView::darkBorderColor;
    EXPECT_EQ(view.rendered()->image->pixel(0, 0), (Bitmap::Pixel{dark.red, dark.green, dark.blue, 255}));
}

TEST_F(TreemapViewRendering, HighlightDimsEveryOtherKind) {
    loadFixtureTree();
    TreemapView& view = makeView();
    std::atomic<int> jobs{0};
    jobRunner_ = [&](std::function<void()> job) {
        ++jobs;
        QThreadPool::globalInstance()->start(std::move(job));
    };
    renderNow(view);
    const QPointF moviePoint = labelCentre(view, movie) + QPointF(0, 10);
    const QPointF reportPoint = labelCentre(view, report) + QPointF(0, 10);
    const QImage plain = render(&view);

    // An empty highlight set draws no overlay and starts no job.
    int before = jobs;
    render(&view);
    EXPECT_EQ(jobs, before);
    EXPECT_FALSE(view.dimOverlay().has_value());

    const NodeStore& store = *session().store.get();
    navigation().highlightedKinds = {store.kind(movie)};
    view.takeInputs();
    render(&view);  // drawing asks for the overlay
    ASSERT_TRUE(waitUntil([&] { return view.dimOverlay().has_value(); }));
    const QImage dimmed = render(&view);
    EXPECT_TRUE(near(pixelAt(dimmed, moviePoint.x(), moviePoint.y()), pixelAt(plain, moviePoint.x(), moviePoint.y())));
    const QColor was = pixelAt(plain, reportPoint.x(), reportPoint.y());
    const QColor now = pixelAt(dimmed, reportPoint.x(), reportPoint.y());
    EXPECT_NEAR(now.red(), was.red() * (255 - 140) / 255.0, 2);
    EXPECT_NEAR(now.blue(), was.blue() * (255 - 140) / 255.0, 2);

    // Highlighting every kind present leaves the treemap as it was.
    std::set<std::int32_t> every;
    for (NodeID id = 0; id < store.count(); ++id) every.insert(store.kind(id));
    navigation().highlightedKinds = every;
    view.takeInputs();
    render(&view);
    ASSERT_TRUE(waitUntil([&] { return view.dimOverlay().has_value(); }));
    EXPECT_TRUE(render(&view) == plain);

    // An overlay that could not be made is kept as failed: drawing does not start it again.
    QThreadPool::globalInstance()->waitForDone();
    overlayMaker_ = [](const RenderedTreemap&, const NodeStore&, const std::set<std::int32_t>&) {
        return std::optional<QImage>();
    };
    navigation().highlightedKinds = {store.kind(report)};
    view.takeInputs();
    const auto stored = renderer_->revision.get();
    render(&view);
    ASSERT_TRUE(waitUntil([&] { return renderer_->revision.get() > stored; }));
    before = jobs;
    render(&view);
    render(&view);
    EXPECT_FALSE(view.dimOverlay().has_value());
    EXPECT_EQ(jobs, before);
    EXPECT_TRUE(render(&view) == plain);
}

TEST_F(TreemapViewRendering, SelectionOutlineCoversTheNodesPixels) {
    loadFixtureTree();
    TreemapView& view = makeView();
    renderNow(view);
    const RenderedTreemap& rendering = *view.rendered();

    const auto labelRect = [&](NodeID node) {
        for (const TreemapLabel& label : rendering.labels) {
            if (label.nodeID == node) return label.rect;
        }
        return TreemapRect{};
    };
    // A folder's box holds its header band and every tile inside; a file's is its tile. Tiles widen
    // outward to whole pixels, so boxes reach at most one pixel beyond the exact rectangle.
    for (const NodeID node : {docs, report, movie, tool}) {
        SCOPED_TRACE(node);
        const std::optional<TreemapRect> box = view.selectionRect(node, rendering);
        ASSERT_TRUE(box.has_value());
        const TreemapRect exact = labelRect(node);
        EXPECT_NEAR(box->x, exact.x, 0.5);
        EXPECT_NEAR(box->y, exact.y, 0.5);
        EXPECT_NEAR(box->x + box->width, exact.x + exact.width, 0.5);
        EXPECT_NEAR(box->y + box->height, exact.y + exact.height, 0.5);
    }
    // A node of size 0 has no pixels and no box.
    EXPECT_FALSE(view.selectionRect(empty, rendering).has_value());

    navigation().select(movie);
    view.takeInputs();
    const QImage image = render(&view);
    const TreemapRect box = *view.selectionRect(movie, rendering);
    const QColor outline = TreemapView::selectionOutlineColor.color();
    EXPECT_TRUE(near(pixelAt(image, box.x + 1.5, box.y + box.height / 2), outline, 8));
    EXPECT_TRUE(near(pixelAt(image, box.x + box.width / 2, box.y + box.height - 1.5), outline, 8));
    EXPECT_FALSE(near(pixelAt(image, box.x + box.width / 2, box.y + box.height / 2 + 20), outline, 8));
}

TEST(TreemapViewHoverCard, FlipsNearTheFarEdgesAndKeepsClearOfTheNearOnes) {
    const QRectF bounds(0, 0, 400, 300);
    struct Case {
        QPointF hover;
        QPointF origin;
    };
    const std::vector<Case> cases = {
        {{100, 100}, {114, 116}},  // below and right of the pointer
        {{350, 100}, {240, 116}},  // near the right edge: left of the pointer
        {{100, 270}, {114, 218}},  // near the bottom edge: above the pointer
        {{395, 295}, {285, 243}},  // both
        {{-20, -30}, {4, 4}},  // never closer than 4 points to the top or left edge
    };
    for (const Case& c : cases) {
        const QRectF card = TreemapOverlays::hoverCardRect(c.hover, 100, bounds);
        EXPECT_EQ(card.topLeft(), c.origin) << c.hover.x() << "," << c.hover.y();
        EXPECT_EQ(card.size(), QSizeF(100, 42));
    }
}

}  // namespace
}  // namespace sorvel::test
