#include "SorvelApp/Toolkit/RoundedCover.h"

#include "SorvelApp/Toolkit/Environment.h"
#include "SorvelApp/Toolkit/Shape.h"

#include <QtCore/QEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <algorithm>

namespace sorvel {

RoundedCover::RoundedCover(QWidget* host, std::optional<DynamicColor> surface, double radius)
    : QWidget(host), surface_(surface), radius_(radius) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    host->installEventFilter(this);
    setGeometry(host->rect());
    raise();
}

void RoundedCover::setVeil(double veil) {
    veil = std::clamp(veil, 0.0, 1.0);
    if (veil == veil_) return;
    veil_ = veil;
    update();
}

bool RoundedCover::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent()) {
        if (event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
        // A child added later must not end up above the cover.
        if (event->type() == QEvent::ChildAdded) raise();
    }
    return QWidget::eventFilter(watched, event);
}

void RoundedCover::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    const QPainterPath inside = Shape::rounded(radius_).path(bounds);
    QPainterPath outside;
    outside.addRect(bounds.adjusted(-1, -1, 1, 1));
    outside = outside.subtracted(inside);
    if (!surface_) {
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        painter.fillPath(outside, Qt::transparent);
        return;
    }
    const QColor surface = surface_->resolve(Environment::of(this).colorScheme);
    painter.fillPath(outside, surface);
    if (veil_ <= 0) return;
    QColor veiled = surface;
    veiled.setAlphaF(static_cast<float>(veil_));
    painter.fillPath(inside, veiled);
}

}  // namespace sorvel
