// A scan session over a small hand-built tree, and a treemap view on it with its render loader, for the treemap
// view's tests. The loader's background runner and veil maker can be swapped while a test runs.
#pragma once

#include "SorvelApp/Session/Logic/tests/ScanSessionTestSupport.h"
#include "SorvelApp/Telemetry/Logic/SorvelTelemetry.h"
#include "SorvelApp/Toolkit/QtBackgroundRunner.h"
#include "SorvelApp/Toolkit/QtMainThreadExecutor.h"
#include "SorvelApp/Treemap/TreemapOverlays.h"
#include "SorvelApp/Treemap/TreemapRenderLoader.h"
#include "SorvelApp/Treemap/TreemapView.h"
#include "SorvelApp/tests/AppTestSupport.h"
#include "SorvelScanner/Cleanup/OperationLock.h"
#include "platform/MainThreadExecutor.h"
#include "platform/UserDefaults.h"

#include <QtCore/QTemporaryDir>
#include <QtCore/QThreadPool>
#include <QtGui/QMouseEvent>

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace sorvel::test {

// Ids of the fixture tree, in the order they are added.
namespace TreeNodes {
inline constexpr NodeID root = 0;
inline constexpr NodeID docs = 1;  // folder: report.pdf, notes.txt
inline constexpr NodeID report = 2;  // 3000 bytes
inline constexpr NodeID notes = 3;  // 1500 bytes
inline constexpr NodeID movie = 4;  // 4000 bytes
inline constexpr NodeID tool = 5;  // a package holding one 1500-byte file
inline constexpr NodeID inner = 6;
inline constexpr NodeID empty = 7;  // 0 bytes: never drawn
}  // namespace TreeNodes

inline std::shared_ptr<NodeStore> makeFixtureTree(const std::string& rootPath = "/fixture") {
    auto store = std::make_shared<NodeStore>();
    const FileFlags folder = FileFlags::directory;
    const NodeID root = store->addNode(invalidNodeID, rootPath, 0, 0, folder);
    const NodeID docs = store->addNode(root, "Docs", 0, 0, folder);
    store->addNode(docs, "report.pdf", 3000, 3000, FileFlags{});
    store->addNode(docs, "notes.txt", 1500, 1500, FileFlags{});
    store->addNode(root, "movie.mov", 4000, 4000, FileFlags{});
    const NodeID tool = store->addNode(root, "Tool.app", 0, 0, folder | FileFlags::package);
    store->addNode(tool, "inner", 1500, 1500, FileFlags{});
    store->addNode(root, "empty.txt", 0, 0, FileFlags{});
    store->finalize();
    return store;
}

class TreemapViewFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home_.isValid());
        defaults_ =
            std::make_unique<UserDefaults>("local.sorvel.treemap-tests", FileURL(home_.path().toStdString(), true));
        telemetry_ = std::make_unique<SorvelTelemetry>(nullptr, nullptr, *defaults_);
        cleanup_ = session_testing::makeTestCleanup(lock_, executor_);
        session_ = std::make_unique<session_testing::TestSession>(executor_, *cleanup_, *defaults_, *telemetry_,
                                                                  std::nullopt, 1);
        renderer_ = std::make_unique<TreemapRenderLoader>(
            QtMainThreadExecutor::shared(), [this](std::function<void()> job) { jobRunner_(std::move(job)); },
            TreemapRenderLoader::Hooks{.makeDimOverlay = [this](const RenderedTreemap& rendering,
                                                                const NodeStore& store,
                                                                const std::set<std::int32_t>& highlight) {
                return overlayMaker_ ? overlayMaker_(rendering, store, highlight)
                                     : TreemapOverlays::makeDimOverlay(rendering.pixelWidth, rendering.pixelHeight,
                                                                       rendering.idBuffer, store, highlight);
            }});
    }

    void TearDown() override {
        view_.reset();
        // Jobs still running post to a loader that is about to go; let them finish before the session goes.
        QThreadPool::globalInstance()->waitForDone();
        processEvents();
        renderer_.reset();
    }

    ScanSession& session() { return *session_; }
    ScanNavigation& navigation() { return session_->navigation; }

    void loadFixtureTree() { session_->applyResult(makeFixtureTree(), SizeMode::physical, false); }

    // A view of 400 x 300 points that has no window (so it renders at scale 2), showing the tree.
    TreemapView& makeView(QSize size = QSize(400, 300)) {
        view_ = std::make_unique<TreemapView>(
            *session_, session_->navigation, *renderer_, false,
            [this](NodeID node, QWidget*, QMouseEvent*) {
                contextMenus_.push_back(node);
                selectionAtContextMenu_.push_back(session_->navigation.selection.get());
            },
            [this](NodeID node) { previews_.push_back(node); });
        view_->resize(size);
        return *view_;
    }

    // Starts a rendering and waits until it is shown.
    void renderNow(TreemapView& view) {
        view.takeInputs();
        const auto accepted = view.renderedGeneration();
        view.startRender();
        ASSERT_TRUE(waitUntil([&] { return view.renderedGeneration() > accepted; }));
        ASSERT_NE(view.rendered(), nullptr);
    }

    // The centre of a node's label rectangle, in view points.
    static QPointF labelCentre(const TreemapView& view, NodeID node) {
        for (const TreemapLabel& label : view.rendered()->labels) {
            if (label.nodeID == node) {
                return {label.rect.x + label.rect.width / 2, label.rect.y + label.rect.height / 2};
            }
        }
        ADD_FAILURE() << "no label for node " << node;
        return {};
    }

    // A point in the header band of a folder's tile (or anywhere in a file's), in view points.
    static QPointF tilePoint(const TreemapView& view, NodeID node) {
        for (const TreemapLabel& label : view.rendered()->labels) {
            if (label.nodeID == node) return {label.rect.x + 20, label.rect.y + 8};
        }
        ADD_FAILURE() << "no label for node " << node;
        return {};
    }

    static bool sendMouse(QWidget& widget, QEvent::Type type, QPointF at, Qt::MouseButton button,
                          Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, widget.mapToGlobal(at), button, buttons, Qt::NoModifier);
        event.setAccepted(false);
        QCoreApplication::sendEvent(&widget, &event);
        return event.isAccepted();
    }

    QTemporaryDir home_;
    std::unique_ptr<UserDefaults> defaults_;
    std::unique_ptr<SorvelTelemetry> telemetry_;
    QueuedExecutor executor_;
    OperationLock lock_;
    std::unique_ptr<CleanupCoordinator> cleanup_;
    std::unique_ptr<session_testing::TestSession> session_;
    // Read on the main thread each time the loader starts a job.
    BackgroundRunner jobRunner_ = qtBackgroundRunner();
    // Read by the veil's job: set it only while no job runs.
    TreemapRenderLoader::DimOverlayMaker overlayMaker_;
    std::unique_ptr<TreemapRenderLoader> renderer_;
    std::unique_ptr<TreemapView> view_;
    std::vector<NodeID> previews_;
    std::vector<NodeID> contextMenus_;
    std::vector<NodeID> selectionAtContextMenu_;
};

}  // namespace sorvel::test
