// The Explore screen's treemap of the scan session's tree: asks its render loader for renderings and draws them
// with labels, the kind highlight, the selection and a hover card, and takes clicks, drags, keys and screen readers.
#pragma once

#include "file_kinds/ColorRGB8.h"
#include "model/NodeID.h"
#include "model/NodeStore.h"
#include "model/SizeMode.h"
#include "treemap/RenderedTreemap.h"
#include "treemap/TreemapGeometry.h"
#include "treemap/TreemapLabel.h"
#include "SorvelApp/Toolkit/DynamicColor.h"
#include "SorvelApp/Toolkit/Observe.h"
#include "SorvelApp/Treemap/TreemapRenderLoader.h"

#include <QtCore/QPointF>
#include <QtCore/QPointer>
#include <QtCore/QSizeF>
#include <QtCore/QTimer>
#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class QDrag;
class QMouseEvent;
class QPainter;

namespace sorvel {

class ScanNavigation;
class ScanSession;
class TreemapTileElement;

class TreemapView : public QWidget {
    Q_OBJECT

public:
    // Node, the view and the right click: expected to show a menu for the node there.
    using ContextMenuCallback = std::function<void(NodeID, QWidget*, QMouseEvent*)>;
    // Expected to preview the node's file.
    using PreviewCallback = std::function<void(NodeID)>;
    // Runs a file drag with the actions offered to other applications.
    using DragRunner = std::function<void(QDrag&, Qt::DropActions)>;

    static constexpr ColorRGB8 darkBorderColor{0x24, 0x21, 0x3D};
    static constexpr ColorRGB8 lightBorderColor{0xEE, 0xED, 0xFD};
    static constexpr ColorRGB8 defaultColor{0xB7, 0xAC, 0xE9};
    static constexpr Rgb labelTextColor{0x302E45};
    static constexpr Rgb selectionOutlineColor{0x5144B0};
    static constexpr double scaleWithoutWindow = 2.0;
    static constexpr int resizeDebounceMilliseconds = 60;
    static constexpr double dragThreshold = 4;  // points, straight-line distance
    static const QString accessibleLabel;
    static const QString accessibleHelp;

    // `renderer` makes and keeps the renderings; it outlives the view.
    TreemapView(ScanSession& session, ScanNavigation& navigation, TreemapRenderLoader& renderer, bool colorByKind,
                ContextMenuCallback onContextMenu, PreviewCallback onPreview, QWidget* parent = nullptr);
    ~TreemapView() override;

    bool colorByKind() const { return colorByKind_; }
    void setColorByKind(bool colorByKind);
    void setOnContextMenu(ContextMenuCallback callback);
    void setOnPreview(PreviewCallback callback);

    // Copies the session's inputs; renders at once when the tree, root, size mode or colouring changed,
    // redraws when only the selection or the highlight did. Runs after every published change.
    void takeInputs();
    // Asks for a rendering now when the view has a size, a store and a valid root.
    void startRender();
    // Cancels the pending resize rendering, then renders now or after the debounce delay.
    void scheduleRender(bool debounced);
    // The veil for the current rendering and highlight; none while it is being made or when it failed.
    std::optional<QImage> dimOverlay();
    // Bounding box in points of a node's pixels in a rendering.
    std::optional<TreemapRect> selectionRect(NodeID node, const RenderedTreemap& rendering) const;
    // The press of a tile's accessibility element: selects, and zooms into a folder.
    void activateTile(NodeID node);
    // One element per label of the rendering, rebuilt after a new rendering or selection.
    const std::vector<TreemapTileElement*>& accessibilityChildren();

    // What is shown.
    const RenderedTreemap* rendered() const { return renderer_.rendered(); }
    std::int64_t renderGeneration() const { return renderer_.renderGeneration(); }
    std::int64_t renderedGeneration() const { return renderer_.renderedGeneration(); }
    bool isResizePending() const { return pendingResize_.isActive(); }
    NodeID hovered() const { return hovered_; }
    NodeID inRootID() const { return inRootID_; }
    NodeID inSelection() const { return inSelection_; }
    // The node under a point of the view; -1 without a rendering or outside every tile.
    NodeID hitNode(QPointF viewPoint) const;

    void setDragRunner(DragRunner runner);

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct SelectionCache {
        std::int64_t generation = 0;
        NodeID node = invalidNodeID;
        std::optional<TreemapRect> rect;
    };
    struct TileElements {
        std::int64_t generation = 0;
        NodeID selection = invalidNodeID;
        std::optional<std::vector<TreemapTileElement*>> list;
    };

    ColorScheme colorScheme() const;
    double backingScale() const;
    void renderingChanged();
    void mouseDown(QMouseEvent* event, int clickCount);
    void rightMouseDown(QMouseEvent* event);
    void mouseDragged(QMouseEvent* event);
    void mouseMoved(QPointF location);
    bool isFolder(NodeID node) const;
    void open(NodeID node);
    void drawLabels(QPainter& painter, const RenderedTreemap& rendering, const NodeStore& store);
    void drawSelectionOutline(QPainter& painter);
    void drawHoverCard(QPainter& painter, const NodeStore& store);
    TreemapTileElement* makeTileElement(const TreemapLabel& label, const NodeStore& store);
    void clearTileElements();
    void postAccessibilityEvent(int event);

    ScanSession& session_;
    ScanNavigation& navigation_;
    TreemapRenderLoader& renderer_;
    bool colorByKind_ = false;
    ContextMenuCallback onContextMenu_;
    PreviewCallback onPreview_;
    std::int64_t shownGeneration_ = 0;
    std::shared_ptr<NodeStore> inStore_;
    NodeID inRootID_ = invalidNodeID;
    SizeMode inMode_ = SizeMode::physical;
    std::vector<ColorRGB8> inColors_;
    bool inColorByKind_ = false;
    NodeID inSelection_ = invalidNodeID;
    std::set<std::int32_t> inHighlight_;
    QSizeF lastRenderedSize_;
    QTimer pendingResize_;
    bool renderOnShow_ = false;  // inputs came before the view's first size
    std::optional<SelectionCache> selectionCache_;
    NodeID pressedNode_ = invalidNodeID;
    QPointF pressLocation_;
    bool dragStarted_ = false;
    bool contextMenuTaken_ = false;
    NodeID hovered_ = invalidNodeID;
    QPointF hoverPoint_;
    TileElements tileElements_;
    ColorScheme appearance_ = ColorScheme::light;
    // Several published members change together (a new tree sets store, kinds, colours and roots in a row):
    // the inputs are taken once, after the change is complete.
    Observe::Coalescer inputs_;
    DragRunner dragRunner_;
};

}  // namespace sorvel
