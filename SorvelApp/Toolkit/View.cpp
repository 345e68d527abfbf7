#include "SorvelApp/Toolkit/View.h"

namespace sorvel {

View::View(QWidget* parent) : QWidget(parent) {}

bool View::event(QEvent* event) {
    if (event->type() == QEvent::ParentChange) {
        // A new place in the tree may hand down other values, to this view and all below it.
        const bool handled = QWidget::event(event);
        Environment::broadcastChange(this);
        return handled;
    }
    if (Environment::isChangeEvent(event)) {
        const bool handled = event->type() == Environment::changeEventType() ? true : QWidget::event(event);
        environmentChanged();
        return handled;
    }
    return QWidget::event(event);
}

void View::environmentChanged() { update(); }

}  // namespace sorvel
