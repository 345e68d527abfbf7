/*
 * Answers accessibility queries for the treemap from the list of tile elements that the view hands
 * out. A tile element carries fixed copies of its id, rectangle, text and selected state, and
 * reaches the view through a guarded pointer, so it reports itself invalid once the view is gone.
 * A press travels from doAction() through performPress() to the view, which selects the tile and
 * zooms into a folder.
 */
#include "SorvelApp/Treemap/TreemapTileElement.h"

#include "SorvelApp/Treemap/TreemapView.h"

#include <QtGui/QWindow>

namespace sorvel {

TreemapTileElement::TreemapTileElement(NodeID nodeID, TreemapView* owner, QRectF rect, QString label, bool selected)
    : nodeID_(nodeID), owner_(owner), rect_(rect), label_(std::move(label)), selected_(selected) {}

bool TreemapTileElement::performPress() {
    if (owner_) owner_->activateTile(nodeID_);
    return true;
}

bool TreemapTileElement::isValid() const { return !owner_.isNull(); }

// A tile has no QObject of its own, so the view registers and deletes its element by hand.
QObject* TreemapTileElement::object() const { return nullptr; }

// Can be null while the view exists, since a top-level widget has no handle until its native
// window is made.
QWindow* TreemapTileElement::window() const {
    if (!owner_) return nullptr;
    const QWidget* top = owner_->window();
    return top != nullptr ? top->windowHandle() : nullptr;
}

QAccessibleInterface* TreemapTileElement::focusChild() const { return nullptr; }

QAccessibleInterface* TreemapTileElement::childAt(int, int) const { return nullptr; }

QAccessibleInterface* TreemapTileElement::parent() const {
    return owner_ ? QAccessible::queryAccessibleInterface(owner_.data()) : nullptr;
}

QAccessibleInterface* TreemapTileElement::child(int) const { return nullptr; }

int TreemapTileElement::childCount() const { return 0; }

int TreemapTileElement::indexOfChild(const QAccessibleInterface*) const { return -1; }

QString TreemapTileElement::text(QAccessible::Text kind) const {
    return kind == QAccessible::Name ? label_ : QString();
}

void TreemapTileElement::setText(QAccessible::Text, const QString&) {}

// Rounds outwards to whole points, so the frame covers the tile: 10.4 to 15.6 becomes 10 to 16.
// The screen position is worked out on each call and so follows a moved window.
QRect TreemapTileElement::rect() const {
    if (!owner_) return {};
    const QRect local = rect_.toAlignedRect();
    return QRect(owner_->mapToGlobal(local.topLeft()), local.size());
}

QAccessible::Role TreemapTileElement::role() const { return QAccessible::Button; }

QAccessible::State TreemapTileElement::state() const {
    QAccessible::State result;
    result.selectable = true;
    result.selected = selected_;
    if (!owner_) result.invalid = true;
    return result;
}

void* TreemapTileElement::interface_cast(QAccessible::InterfaceType type) {
    // With two base classes the action part lies at another address than the object's start, so
    // the cast must name it before the pointer becomes void*.
    if (type == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
    return nullptr;
}

QStringList TreemapTileElement::actionNames() const { return {pressAction()}; }

void TreemapTileElement::doAction(const QString& actionName) {
    if (actionName == pressAction()) performPress();
}

QStringList TreemapTileElement::keyBindingsForAction(const QString&) const { return {}; }

// The view

TreemapViewAccessible::TreemapViewAccessible(TreemapView* view) : QAccessibleWidget(view, QAccessible::Grouping) {}

TreemapView* TreemapViewAccessible::view() const { return static_cast<TreemapView*>(widget()); }

// Asking for the children may rebuild the view's list and delete the elements of the previous one,
// so element pointers must not be kept across such calls.
int TreemapViewAccessible::childCount() const { return static_cast<int>(view()->accessibilityChildren().size()); }

QAccessibleInterface* TreemapViewAccessible::child(int index) const {
    const auto& children = view()->accessibilityChildren();
    if (index < 0 || index >= static_cast<int>(children.size())) return nullptr;
    return children[static_cast<std::size_t>(index)];
}

int TreemapViewAccessible::indexOfChild(const QAccessibleInterface* child) const {
    const auto& children = view()->accessibilityChildren();
    for (std::size_t i = 0; i < children.size(); ++i) {
        // Compared by address, so an interface that is not in the current list gives -1.
        if (children[i] == child) return static_cast<int>(i);
    }
    return -1;
}

QAccessibleInterface* TreemapViewAccessible::childAt(int x, int y) const {
    // Callers pass screen coordinates, while the tile frames are in the view's.
    const QPointF local = view()->mapFromGlobal(QPoint(x, y));
    const auto& children = view()->accessibilityChildren();
    // Labels of tiles inside a folder come after the folder's: the last hit is the innermost.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        if ((*it)->frameInParent().contains(local)) return *it;
    }
    return nullptr;
}

QString TreemapViewAccessible::text(QAccessible::Text kind) const {
    if (kind == QAccessible::Name) return TreemapView::accessibleLabel;
    if (kind == QAccessible::Description || kind == QAccessible::Help) return TreemapView::accessibleHelp;
    return QAccessibleWidget::text(kind);
}

namespace {

QAccessibleInterface* treemapFactory(const QString&, QObject* object) {
    // Qt owns the interface returned here. Null for other objects leaves them to the other
    // factories.
    if (auto* view = qobject_cast<TreemapView*>(object)) return new TreemapViewAccessible(view);
    return nullptr;
}

}  // namespace

void TreemapViewAccessible::install() {
    // The initialiser of a local static runs once, so the factory is installed a single time
    // however many views are made.
    static const bool installed = [] {
        QAccessible::installFactory(treemapFactory);
        return true;
    }();
    (void)installed;
}

}  // namespace sorvel
