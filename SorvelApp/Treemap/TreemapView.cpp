/*
 * Shows the treemap and turns pointer, keyboard and screen reader input into selection and zoom
 * changes. Observed session and navigation values arrive in takeInputs(), which copies them and
 * decides between a new rendering and a mere repaint. startRender() hands the copies to the
 * loader; when the loader's revision changes, renderingChanged() repaints and paintEvent() draws
 * what is stored. Input handlers change the navigation rather than the view's copies, so their
 * effect comes back through takeInputs(). The selection box and the tile elements are cached
 * against the rendering's generation.
 */
#include "SorvelApp/Treemap/TreemapView.h"

#include "SorvelApp/DesignSystem/SorvelFont.h"
#include "SorvelApp/Session/Logic/ScanSession.h"
#include "SorvelApp/Session/Logic/ScanNavigation.h"
#include "SorvelApp/Toolkit/Observe.h"
#include "SorvelApp/Toolkit/Environment.h"
#include "SorvelApp/Treemap/TreemapOverlays.h"
#include "SorvelApp/Treemap/TreemapPainting.h"
#include "SorvelApp/Treemap/TreemapRenderLoader.h"
#include "SorvelApp/Treemap/TreemapTileElement.h"
#include "platform/SharedFormatters.h"
#include "treemap/TreemapNavigation.h"
#include "treemap/TreemapOptions.h"
#include "SorvelApp/Toolkit/LocalFileURL.h"

#include <QtCore/QFileInfo>
#include <QtCore/QMimeData>
#include <QtCore/QUrl>
#include <QtGui/QAccessible>
#include <QtGui/QDrag>
#include <QtGui/QFontMetricsF>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QWindow>
#include <QtWidgets/QFileIconProvider>

#include <algorithm>
#include <cmath>

namespace sorvel {

const QString TreemapView::accessibleLabel = QStringLiteral("Storage treemap");
const QString TreemapView::accessibleHelp = QStringLiteral(
    "Each box is a file or folder sized by the space it uses. Use the arrow keys to move between boxes, Return to "
    "open a folder, Space to preview a file and Escape to go back.");

TreemapView::TreemapView(ScanSession& session, ScanNavigation& navigation, TreemapRenderLoader& renderer,
                         bool colorByKind, ContextMenuCallback onContextMenu, PreviewCallback onPreview,
                         QWidget* parent)
    : QWidget(parent),
      session_(session),
      navigation_(navigation),
      renderer_(renderer),
      colorByKind_(colorByKind),
      onContextMenu_(std::move(onContextMenu)),
      onPreview_(std::move(onPreview)) {
    // The factory must be in place before anything asks for this view's interface, because Qt
    // keeps the first one it gets for an object.
    TreemapViewAccessible::install();
    setAccessibleName(accessibleLabel);
    setAccessibleDescription(accessibleHelp);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    // Qt then leaves the background alone, which holds only because paintEvent() starts by filling
    // the whole rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // It takes the space it is offered.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    // Each restart in scheduleRender() puts the rendering off again, until the size has held still
    // for the whole interval.
    pendingResize_.setSingleShot(true);
    pendingResize_.setInterval(resizeDebounceMilliseconds);
    connect(&pendingResize_, &QTimer::timeout, this, &TreemapView::startRender);

    dragRunner_ = [](QDrag& drag, Qt::DropActions actions) { drag.exec(actions, Qt::CopyAction); };

    inputs_ = Observe::coalesced(this, session.store, navigation.treemapRootID, navigation.sizeMode, session.kindColors,
                                 navigation.selection, navigation.highlightedKinds, [this] { takeInputs(); });
    // Hover cards and tile labels read kind names.
    Observe::changes(this, session.kinds, [this] { update(); });
    Observe::changes(this, renderer.revision, [this] { renderingChanged(); });
    // A rendering the loader already holds counts as seen, so it is not announced as a new set of
    // tiles.
    shownGeneration_ = renderer.renderedGeneration();

    appearance_ = colorScheme();
    takeInputs();
}

TreemapView::~TreemapView() {
    pendingResize_.stop();
    // Qt does not delete the elements along with the view, since they have no object that ties
    // them to it.
    clearTileElements();
}

void TreemapView::setColorByKind(bool colorByKind) {
    if (colorByKind_ == colorByKind) return;
    colorByKind_ = colorByKind;
    // This flag is not among the observed values, so the request is made by hand; takeInputs()
    // then finds it different from inColorByKind_.
    inputs_.request();
}

void TreemapView::setOnContextMenu(ContextMenuCallback callback) { onContextMenu_ = std::move(callback); }

void TreemapView::setOnPreview(PreviewCallback callback) { onPreview_ = std::move(callback); }

void TreemapView::setDragRunner(DragRunner runner) { dragRunner_ = std::move(runner); }

ColorScheme TreemapView::colorScheme() const { return Environment::of(this).colorScheme; }

double TreemapView::backingScale() const {
    const QWidget* top = window();
    const QWindow* handle = top != nullptr ? top->windowHandle() : nullptr;
    // Before the top-level window has a native handle there is no ratio to ask for, so the
    // fallback applies.
    return handle != nullptr ? handle->devicePixelRatio() : scaleWithoutWindow;
}

// Inputs and rendering

void TreemapView::takeInputs() {
    const std::shared_ptr<NodeStore> store = session_.store.get();
    const NodeID rootID = navigation_.treemapRootID.get();
    const SizeMode mode = navigation_.sizeMode.get();
    const std::vector<ColorRGB8>& colors = session_.kindColors.get();
    const NodeID selection = navigation_.selection.get();
    const std::set<std::int32_t>& highlight = navigation_.highlightedKinds.get();

    // Stores compare by identity: a new scan of the same folder is a new tree.
    const bool renderInputsChanged = store != inStore_ || rootID != inRootID_ || mode != inMode_ ||
                                     colors != inColors_ || colorByKind_ != inColorByKind_;
    const bool marksChanged = selection != inSelection_ || highlight != inHighlight_;

    // Replaced only after both comparisons, which need the old values. Rendering and painting read
    // these copies, so they agree with each other until the next call.
    inStore_ = store;
    inRootID_ = rootID;
    inMode_ = mode;
    inColors_ = colors;
    inColorByKind_ = colorByKind_;
    inSelection_ = selection;
    inHighlight_ = highlight;

    if (renderInputsChanged) {
        // The hovered id was found in the old rendering; in a new tree the same number could name
        // another node.
        hovered_ = invalidNodeID;
        // startRender() reads the current size, so a resize still waiting has nothing left to do.
        pendingResize_.stop();
        // A view never sized nor shown (just made, before its page is laid out) has neither its size nor its
        // window's scale: a rendering now would be thrown away at once, after holding memory for a guessed size
        // (640 x 480 at scale 2: 10 MB). Its first size or its showing renders it.
        renderOnShow_ = inStore_ && !testAttribute(Qt::WA_Resized) && !isVisible();
        if (!renderOnShow_) startRender();
    } else if (marksChanged) {
        // Selection and highlight are drawn over the image, so a repaint is enough. A cleared
        // selection is repainted but not announced.
        update();
        if (selection != invalidNodeID) postAccessibilityEvent(QAccessible::SelectionWithin);
    }
}

void TreemapView::startRender() {
    renderOnShow_ = false;
    if (!inStore_) {
        // Without a tree the old picture is dropped at once, whereas the early return below leaves
        // it in place.
        renderer_.clear();
        return;
    }
    const QSizeF bounds = size();
    if (!(bounds.width() >= 1) || !(bounds.height() >= 1) || inRootID_ == invalidNodeID ||
        inRootID_ >= inStore_->count()) {
        return;
    }

    // Noted when the rendering is asked for, not when it arrives, so a resize event with the same
    // size does not start a second one. The early return above leaves it alone, so a later resize
    // to another size tries again.
    lastRenderedSize_ = bounds;
    renderer_.render(
        {.store = inStore_,
         .root = inRootID_,
         .pointSize = TreemapSize{bounds.width(), bounds.height()},
         .scale = backingScale(),
         .mode = inMode_,
         .kindColors = inColors_,
         .defaultColor = defaultColor,
         .options = TreemapOptions{1.0, 0.5, 0.8, 0.18, true, inColorByKind_,
                                   colorScheme() == ColorScheme::dark ? darkBorderColor : lightBorderColor}});
}

void TreemapView::scheduleRender(bool debounced) {
    // Also when rendering at once, so that a waiting resize does not render a second time
    // afterwards.
    pendingResize_.stop();
    if (debounced) {
        pendingResize_.start();
    } else {
        startRender();
    }
}

// Each stored rendering or veil: a new rendering is a new set of tiles for screen readers too.
void TreemapView::renderingChanged() {
    update();
    // A veil raises the loader's revision but not the generation: it needs a repaint, while the
    // tiles stay the same.
    if (renderer_.renderedGeneration() == shownGeneration_) return;
    shownGeneration_ = renderer_.renderedGeneration();
    postAccessibilityEvent(QAccessible::ObjectReorder);
}

std::optional<TreemapRect> TreemapView::selectionRect(NodeID node, const RenderedTreemap& rendering) const {
    return TreemapOverlays::selectionRect(node, rendering, inStore_.get());
}

std::optional<QImage> TreemapView::dimOverlay() {
    if (!inStore_) return std::nullopt;
    return renderer_.dimOverlay(inHighlight_);
}

// Events that render

bool TreemapView::event(QEvent* event) {
    if (Environment::isChangeEvent(event)) {
        const ColorScheme scheme = colorScheme();
        // The border colour handed to the renderer depends on the scheme, so a repaint alone would
        // keep the old borders. Other environment changes do not render.
        if (scheme != appearance_) {
            appearance_ = scheme;
            scheduleRender(false);
        }
    }
    return QWidget::event(event);
}

void TreemapView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (QSizeF(size()) != lastRenderedSize_) scheduleRender(true);
}

void TreemapView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The flag is checked on its own because the loader can already hold a rendering asked for
    // before this view was made. Rendering at once also stops the timer that the first resize may
    // have started.
    if (!rendered() || renderOnShow_) scheduleRender(false);
}

// Drawing

void TreemapView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const ColorScheme scheme = colorScheme();
    painter.fillRect(rect(), TreemapPainting::windowBackground.resolve(scheme));
    const RenderedTreemap* rendering = rendered();
    if (!rendering || !inStore_) return;

    // Image pixels are never smoothed: at the backing scale one pixel covers one device pixel.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const QRectF bounds = QRectF(rect());
    // Scaled to the view's present bounds, so during a resize the last rendering is stretched
    // until the new one arrives.
    painter.drawImage(bounds, renderer_.renderedImage());
    if (!inHighlight_.empty()) {
        // There is no veil while it is being made; the picture shows undimmed until its arrival
        // raises the revision and brings another paint.
        if (std::optional<QImage> overlay = dimOverlay(); overlay && !overlay->isNull()) {
            painter.drawImage(bounds, *overlay);
        }
    }

    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    drawLabels(painter, *rendering, *inStore_);
    if (inSelection_ != invalidNodeID) drawSelectionOutline(painter);
    // Drawn last, so the card lies over the labels and the outline.
    if (hovered_ != invalidNodeID && hovered_ < inStore_->count()) drawHoverCard(painter, *inStore_);
}

void TreemapView::drawLabels(QPainter& painter, const RenderedTreemap& rendering, const NodeStore& store) {
    TreemapPainting::drawLabels(painter, rendering, store, inMode_, labelTextColor.color());
}

void TreemapView::drawSelectionOutline(QPainter& painter) {
    const std::int64_t generation = renderedGeneration();
    // The box comes from the rendering's pixels, so it is kept for repaints such as those of the
    // hover card and worked out again only for a new rendering or selection. A node without pixels
    // is cached too, as an empty rect.
    if (!selectionCache_ || selectionCache_->generation != generation || selectionCache_->node != inSelection_) {
        selectionCache_ = SelectionCache{generation, inSelection_, selectionRect(inSelection_, *rendered())};
    }
    if (!selectionCache_->rect) return;
    const TreemapRect& box = *selectionCache_->rect;
    painter.save();
    // The pen reaches 1.5 points to either side of its line: a box from 10 to 50 is drawn along
    // 11.5 to 48.5, and its stroke covers 10 to 13 and 47 to 50.
    painter.setPen(QPen(selectionOutlineColor.color(), 3));
    painter.setBrush(Qt::NoBrush);
    // Inset by half the line width, so the stroke lies inside the tile.
    painter.drawRect(QRectF(box.x, box.y, box.width, box.height).adjusted(1.5, 1.5, -1.5, -1.5));
    painter.restore();
}

void TreemapView::drawHoverCard(QPainter& painter, const NodeStore& store) {
    const QString kindWord = store.isDirectory(hovered_)
                                 ? QStringLiteral("Folder")
                                 : QString::fromStdString(session_.kindLabel(store.kind(hovered_)));
    TreemapPainting::drawHoverCard(painter, store, hovered_, inMode_, kindWord, hoverPoint_, QRectF(rect()),
                                   colorScheme());
}

// Pointer

NodeID TreemapView::hitNode(QPointF viewPoint) const {
    const RenderedTreemap* rendering = rendered();
    if (!rendering) return invalidNodeID;
    return rendering->nodeID(TreemapPoint{viewPoint.x(), viewPoint.y()});
}

bool TreemapView::isFolder(NodeID node) const {
    // Asks the session's present tree, not inStore_. The id may come from a rendering of an
    // earlier tree, hence the range check.
    const auto& store = session_.store.get();
    if (!store || node < 0 || node >= store->count()) return false;
    const FileFlags flags = store->flags(node);
    // A package is a directory that counts as a file here, so opening it previews it instead of
    // zooming in.
    return flags.contains(FileFlags::directory) && !flags.contains(FileFlags::package);
}

void TreemapView::open(NodeID node) {
    if (isFolder(node)) {
        navigation_.zoom(node);
    } else if (onPreview_) {
        onPreview_(node);
    }
}

void TreemapView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        rightMouseDown(event);
    } else if (event->button() == Qt::LeftButton) {
        mouseDown(event, 1);
    } else {
        QWidget::mousePressEvent(event);
    }
}

// Qt sends this in place of the second press, so the first click has already selected the tile
// through mousePressEvent(). A second right press is handled like the first.
void TreemapView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        mouseDown(event, 2);
    } else {
        mousePressEvent(event);
    }
}

void TreemapView::mouseDown(QMouseEvent* event, int clickCount) {
    setFocus(Qt::MouseFocusReason);
    const NodeID hit = hitNode(event->position());
    // Recorded for empty space as well, so a drag from there finds no node instead of the one
    // pressed before.
    pressedNode_ = hit;
    pressLocation_ = event->position();
    dragStarted_ = false;
    event->accept();
    // A click on empty space keeps the selection.
    if (hit == invalidNodeID) return;
    navigation_.select(hit);
    if (clickCount >= 2 && session_.store.get()) open(hit);
}

void TreemapView::rightMouseDown(QMouseEvent* event) {
    // Reset first, so that a press on empty space lets its menu event through to the parent.
    contextMenuTaken_ = false;
    const NodeID hit = hitNode(event->position());
    if (hit != invalidNodeID) {
        navigation_.select(hit);
        if (onContextMenu_) onContextMenu_(hit, this, event);
        // Set even without a callback: contextMenuEvent() uses it to keep the menu event of this
        // same click from reaching the parent.
        contextMenuTaken_ = true;
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void TreemapView::contextMenuEvent(QContextMenuEvent* event) {
    // The right press has already answered for a tile; anything else goes on to the parent.
    if (event->reason() == QContextMenuEvent::Mouse && contextMenuTaken_) {
        // Good for one event; another right press on a tile has to set it again.
        contextMenuTaken_ = false;
        event->accept();
        return;
    }
    event->ignore();
}

void TreemapView::mouseMoveEvent(QMouseEvent* event) {
    // With only other buttons held neither branch runs, so the hover card stays where it was.
    if (event->buttons() & Qt::LeftButton) {
        mouseDragged(event);
    } else if (event->buttons() == Qt::NoButton) {
        mouseMoved(event->position());
    }
}

void TreemapView::mouseDragged(QMouseEvent* event) {
    if (dragStarted_ || pressedNode_ == invalidNodeID || !inStore_ || pressedNode_ >= inStore_->count()) return;
    const QPointF location = event->position();
    const QPointF delta = location - pressLocation_;
    // The straight distance from the press counts, not the path: 3 points across and 4 down make
    // 5. Exactly the threshold is not yet a drag.
    if (std::hypot(delta.x(), delta.y()) <= dragThreshold) return;
    dragStarted_ = true;  // one drag per press

    const FileURL url = inStore_->url(pressedNode_);
    auto* mime = new QMimeData;
    mime->setUrls({localFileURL(url.path)});
    // A running drag deletes its object later itself; one that never ran is deleted here.
    QPointer<QDrag> drag = new QDrag(this);
    // The drag takes ownership of the mime data, so it is not deleted here.
    drag->setMimeData(mime);
    const QIcon icon = QFileIconProvider().icon(QFileInfo(QString::fromStdString(url.path)));
    const QPixmap pixmap = icon.pixmap(QSize(32, 32), devicePixelRatioF());
    if (!pixmap.isNull()) {
        drag->setPixmap(pixmap);
        // Keeps the middle of the 32 point icon under the pointer.
        drag->setHotSpot(QPoint(16, 16));
    }
    // The default runner returns only when the drag is over. The object may be gone by then, which
    // the guarded pointer shows.
    dragRunner_(*drag, Qt::CopyAction | Qt::LinkAction);
    if (drag) drag->deleteLater();
}

void TreemapView::mouseMoved(QPointF location) {
    const NodeID hit = hitNode(location);
    // Moves within one tile still repaint, because the card follows the pointer; only a repeat of
    // the same tile and point is skipped.
    if (hit == hovered_ && location == hoverPoint_) return;
    hovered_ = hit;
    hoverPoint_ = location;
    update();
}

void TreemapView::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    if (hovered_ != invalidNodeID) {
        hovered_ = invalidNodeID;
        update();
    }
}

void TreemapView::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    update();
}

// Keyboard

void TreemapView::keyPressEvent(QKeyEvent* event) {
    if (!session_.store.get() || inRootID_ == invalidNodeID) {
        QWidget::keyPressEvent(event);
        return;
    }
    ScanNavigation& navigation = navigation_;
    const NodeStore& store = *session_.store.get();
    const NodeID s = navigation.selection.get();
    // Works from s, the selection read when the key arrived, within the shown root.
    auto moveTo = [&](TreemapNavigation::Move move) {
        navigation.select(TreemapNavigation::move(move, s, inRootID_, store, inMode_));
    };
    // Steps out while there is a level to leave, and clears the selection only when there is none.
    auto zoomOutElseClear = [&] {
        if (navigation.canZoomOut()) {
            navigation.zoomOut();
        } else {
            navigation.clearSelection();
        }
    };

    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (s == invalidNodeID) {
            // With nothing selected there is nothing to open, so Return makes the same move as the
            // right arrow.
            moveTo(TreemapNavigation::Move::next);
        } else if (isFolder(s)) {
            navigation.zoom(s);
        } else if (onPreview_) {
            onPreview_(s);
        }
        break;
    case Qt::Key_Space:
        // On a folder, or without a selection, Space does nothing but is still accepted below.
        if (s != invalidNodeID && !isFolder(s) && onPreview_) onPreview_(s);
        break;
    case Qt::Key_Escape: zoomOutElseClear(); break;
    case Qt::Key_Left: moveTo(TreemapNavigation::Move::previous); break;
    case Qt::Key_Right: moveTo(TreemapNavigation::Move::next); break;
    case Qt::Key_Down: moveTo(TreemapNavigation::Move::firstChild); break;
    case Qt::Key_Up:
        // The parent of a direct child is the shown root itself, so Up zooms out here instead of
        // selecting it. Where zooming out is not possible the ordinary move applies. The range
        // check comes before the parent lookup.
        if (s != invalidNodeID && s < store.count() && store.parentID(s) == inRootID_ && navigation.canZoomOut()) {
            navigation.zoomOut();
        } else {
            moveTo(TreemapNavigation::Move::parent);
        }
        break;
    // Returns before accept(), so keys not used here keep the answer QWidget gives them.
    default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
}

// Accessibility

void TreemapView::activateTile(NodeID node) {
    const auto& store = session_.store.get();
    // A screen reader may press an element made for an earlier tree, so the id is checked against
    // the present one.
    if (!store || node < 0 || node >= store->count()) return;
    navigation_.select(node);
    // A press never previews.
    if (isFolder(node)) navigation_.zoom(node);
}

const std::vector<TreemapTileElement*>& TreemapView::accessibilityChildren() {
    // The result is a reference, so the empty answer needs a list that outlives the call.
    static const std::vector<TreemapTileElement*> none;
    const RenderedTreemap* rendering = rendered();
    if (!rendering || !inStore_) return none;
    // Each element has its selected state fixed when it is made, so a new selection rebuilds the
    // list just as a new rendering does.
    if (tileElements_.list && tileElements_.generation == renderedGeneration() &&
        tileElements_.selection == inSelection_) {
        return *tileElements_.list;
    }
    // Deletes the old elements; pointers handed out by earlier calls end here.
    clearTileElements();
    std::vector<TreemapTileElement*> list;
    list.reserve(rendering->labels.size());
    for (const TreemapLabel& label : rendering->labels) {
        if (label.nodeID < 0 || label.nodeID >= inStore_->count()) continue;
        list.push_back(makeTileElement(label, *inStore_));
    }
    tileElements_ = {renderedGeneration(), inSelection_, std::move(list)};
    return *tileElements_.list;
}

TreemapTileElement* TreemapView::makeTileElement(const TreemapLabel& label, const NodeStore& store) {
    const NodeID node = label.nodeID;
    QString kindWord;
    if (store.isDirectory(node)) {
        kindWord = QStringLiteral("folder");
    } else {
        kindWord = QString::fromStdString(session_.kindLabel(store.kind(node)));
    }
    // The size is fixed in the text. A change of size mode asks for a new rendering, and storing
    // that brings new elements.
    const QString text = TreemapPainting::nameText(store, node) + QStringLiteral(", ") +
                         TreemapPainting::sizeText(store, node, inMode_) + QStringLiteral(", ") + kindWord;
    auto* element =
        new TreemapTileElement(node, this, QRectF(label.rect.x, label.rect.y, label.rect.width, label.rect.height),
                               text, node == inSelection_);
    // Qt owns the element from here on and gives it the id by which clearTileElements() deletes
    // it.
    QAccessible::registerAccessibleInterface(element);
    return element;
}

void TreemapView::clearTileElements() {
    if (tileElements_.list) {
        for (TreemapTileElement* element : *tileElements_.list) {
            // This frees the element, so no delete follows.
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(element));
        }
    }
    // Leaves the list unset rather than empty: a rendering without labels has an empty list, which
    // still counts as cached.
    tileElements_ = {};
}

void TreemapView::postAccessibilityEvent(int event) {
    // With no assistive tool listening there is nobody to notify.
    if (!QAccessible::isActive()) return;
    QAccessibleEvent notification(this, static_cast<QAccessible::Event>(event));
    QAccessible::updateAccessibility(&notification);
}

}  // namespace sorvel
