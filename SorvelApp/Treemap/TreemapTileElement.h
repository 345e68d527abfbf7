// What screen readers see of the treemap: the view as a group, and one pressable button per labelled tile.
#pragma once

#include "model/NodeID.h"

#include <QtCore/QPointer>
#include <QtCore/QRectF>
#include <QtGui/QAccessible>
#include <QtGui/QAccessibleActionInterface>
#include <QtWidgets/QAccessibleWidget>

namespace sorvel {

class TreemapView;

class TreemapTileElement : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    // rect is in the view's points; label is what is read out.
    TreemapTileElement(NodeID nodeID, TreemapView* owner, QRectF rect, QString label, bool selected);
    TreemapTileElement() = delete;

    NodeID nodeID() const { return nodeID_; }
    TreemapView* owner() const { return owner_; }
    QRectF frameInParent() const { return rect_; }

    // The press: the owner activates the tile while it exists; answered as handled in every case.
    bool performPress();

    bool isValid() const override;
    QObject* object() const override;
    QWindow* window() const override;
    QAccessibleInterface* focusChild() const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QString text(QAccessible::Text kind) const override;
    void setText(QAccessible::Text kind, const QString& text) override;
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString& actionName) const override;

private:
    NodeID nodeID_;
    QPointer<TreemapView> owner_;
    QRectF rect_;
    QString label_;
    bool selected_;
};

// The view's own interface: a group with the label and help, whose children are the tile elements.
class TreemapViewAccessible : public QAccessibleWidget {
public:
    explicit TreemapViewAccessible(TreemapView* view);

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QString text(QAccessible::Text kind) const override;

    // Makes the view's interfaces ours; safe to call more than once.
    static void install();

private:
    TreemapView* view() const;
};

}  // namespace sorvel
