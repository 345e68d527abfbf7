// An element that assistive technologies see inside a widget that paints it (a tile, a part of a card): no
// object of its own, the owner's window, read-only texts and no key bindings. Subclasses say what it is.
#pragma once

#include <QtCore/QPointer>
#include <QtGui/QAccessible>
#include <QtGui/QAccessibleActionInterface>
#include <QtGui/QWindow>
#include <QtWidgets/QWidget>

namespace sorvel {

class PaintedElement : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    explicit PaintedElement(QWidget* owner) : owner_(owner) {}

    bool isValid() const override { return !owner_.isNull(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override {
        const QWidget* top = owner_ ? owner_->window() : nullptr;
        return top != nullptr ? top->windowHandle() : nullptr;
    }
    void setText(QAccessible::Text, const QString&) override {}
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

protected:
    QWidget* owner() const { return owner_.data(); }

private:
    QPointer<QWidget> owner_;
};

}  // namespace sorvel
