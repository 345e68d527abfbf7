#include "SorvelApp/Toolkit/Popover.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>

namespace sorvel {

Popover::Popover(QWidget* owner) : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint) {
    setAttribute(Qt::WA_DeleteOnClose);
    qApp->installEventFilter(this);
}

Popover::~Popover() { qApp->removeEventFilter(this); }

bool Popover::holds(const QWidget* widget) const {
    for (const QWidget* window = widget ? widget->window() : nullptr; window != nullptr;
         window = window->parentWidget() ? window->parentWidget()->window() : nullptr) {
        if (window == this) return true;
    }
    return false;
}

bool Popover::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress && isVisible()) {
        const auto* widget = qobject_cast<const QWidget*>(watched);
        if (widget != nullptr && !holds(widget)) close();
    }
    return QWidget::eventFilter(watched, event);
}

void Popover::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace sorvel
