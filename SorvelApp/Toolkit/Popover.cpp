/*
 * Runs a popover's closing rules through an event filter on the whole application, since the
 * clicks, keys and hides that end it mostly reach other widgets. The filter asks holds() whether a
 * widget belongs to the popover, following parent windows upwards. Closing also schedules
 * deletion, while discardPopovers deletes at once for an owner that is going away.
 */
#include "SorvelApp/Toolkit/Popover.h"

#include "SorvelApp/Toolkit/Environment.h"
#include "SorvelApp/Toolkit/RoundedWindow.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>

#include <algorithm>

namespace sorvel {

Popover::Popover(QWidget* owner, double cornerRadius)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint),
      cornerRadius_(cornerRadius),
      translucent_(RoundedWindow::prepare(this)) {
    setAttribute(Qt::WA_DeleteOnClose);
    // The content stays inside the hairline border.
    setContentsMargins(1, 1, 1, 1);
    qApp->installEventFilter(this);
}

Popover::~Popover() { qApp->removeEventFilter(this); }

bool Popover::holds(const QWidget* widget) const {
    // Climbs from window to parent window: a dialog opened from a picker that was opened here
    // reaches this popover in two steps.
    for (const QWidget* window = widget ? widget->window() : nullptr; window != nullptr;
         window = window->parentWidget() ? window->parentWidget()->window() : nullptr) {
        if (window == this) return true;
    }
    return false;
}

void Popover::moveWithinScreen(QPoint origin) {
    if (const QScreen* screen = this->screen()) {
        const QRect available = screen->availableGeometry();
        // A popover larger than the free area is pinned to its left and top edges, as max keeps
        // the clamp's bounds in order. With a free area from 0 to 1919 and a width of 300, an x of
        // 1800 becomes 1619.
        origin.setX(std::clamp(origin.x(), available.left(), std::max(available.left(), available.right() - width())));
        origin.setY(std::clamp(origin.y(), available.top(), std::max(available.top(), available.bottom() - height())));
    }
    move(origin);
}

bool Popover::eventFilter(QObject* watched, QEvent* event) {
    // The window it was opened for takes it along when it hides (a close hides it too); the window manager would
    // leave it up.
    if (event->type() == QEvent::Hide && isVisible() && parentWidget() != nullptr &&
        watched == parentWidget()->window()) {
        close();
        // Deletion on close is deferred to the event loop, so this object can still finish the
        // call.
        return QWidget::eventFilter(watched, event);
    }
    if (event->type() == QEvent::MouseButtonPress && isVisible()) {
        // The application filter also sees events sent to objects that are not widgets, such as
        // native window objects; the cast leaves those out.
        const auto* widget = qobject_cast<const QWidget*>(watched);
        if (widget != nullptr && !holds(widget)) close();
    }
    // The popover rarely holds the keyboard focus: Escape anywhere but in a window opened from it closes it.
    if (event->type() == QEvent::KeyPress && isVisible() && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        const auto* widget = qobject_cast<const QWidget*>(watched);
        if (widget != nullptr && (widget->window() == this || !holds(widget))) {
            close();
            // Consumes the key, so that the same Escape does not also act on the widget it was
            // sent to.
            return true;
        }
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

void Popover::paintEvent(QPaintEvent*) {
    const ColorScheme scheme = Environment::of(this).colorScheme;
    RoundedWindow::paintSurface(this, translucent_, cornerRadius_, popoverSurface.resolve(scheme),
                                popoverBorder.resolve(scheme));
}

void Popover::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    RoundedWindow::fitMask(this, translucent_, cornerRadius_);
}

void discardPopovers(QWidget* owner) {
    for (Popover* popover : owner->findChildren<Popover*>(Qt::FindDirectChildrenOnly)) {
        // Must come before the delete, or signals sent during destruction would still reach the
        // owner's handlers.
        QObject::disconnect(popover, nullptr, owner, nullptr);
        delete popover;
    }
}

}  // namespace sorvel
