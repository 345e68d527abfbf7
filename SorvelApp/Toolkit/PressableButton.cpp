/*
 * Turns presses into a progress between 0 and 1 and hovering into a flag, asking for a repaint as
 * they change. A press or release either jumps to its end value or animates there, depending on
 * whether an animation is set and motion is not reduced. Changes of environment or parent are
 * passed on from event().
 */
#include "SorvelApp/Toolkit/PressableButton.h"

namespace sorvel {

PressableButton::PressableButton(QWidget* parent) : QAbstractButton(parent) {
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
    connect(this, &QAbstractButton::pressed, this, [this] { pressChanged(true); });
    connect(this, &QAbstractButton::released, this, [this] { pressChanged(false); });
}

void PressableButton::setPressProgress(double value) {
    pressProgress_ = value;
    update();
}

void PressableButton::pressChanged(bool pressed) {
    // Two animations running at once would both write pressProgress.
    if (running_) running_->stop();
    const double target = pressed ? 1.0 : 0.0;
    const bool animated = pressAnimation_.has_value() && !environment().sorvelReduceMotion;
    if (!animated) {
        setPressProgress(target);
        return;
    }
    // Starts from the current progress: a release at 0.4 runs from 0.4 back to 0, without a jump.
    running_ = animateProperty(this, "pressProgress", pressProgress_, target, *pressAnimation_, false);
}

bool PressableButton::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::HoverEnter:
        hovered_ = true;
        update();
        break;
    case QEvent::HoverLeave:
        hovered_ = false;
        update();
        break;
    default: break;
    }
    if (event->type() == QEvent::ParentChange) {
        // The base class handles the new parent before the change is broadcast.
        const bool handled = QAbstractButton::event(event);
        Environment::broadcastChange(this);
        return handled;
    }
    if (Environment::isChangeEvent(event)) {
        const bool handled = event->type() == Environment::changeEventType() ? true : QAbstractButton::event(event);
        environmentChanged();
        return handled;
    }
    return QAbstractButton::event(event);
}

void PressableButton::environmentChanged() {
    updateGeometry();
    update();
}

bool PressableButton::hitButton(const QPoint& position) const {
    // Without a shape the whole rectangle takes clicks; with one, its corners outside the path do
    // not.
    if (!hitShape_) return rect().contains(position);
    return hitShape_->path(QRectF(rect())).contains(QPointF(position));
}

}  // namespace sorvel
