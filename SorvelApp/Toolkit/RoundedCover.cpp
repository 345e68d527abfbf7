#include "SorvelApp/Toolkit/RoundedCover.h"

#include "SorvelApp/Toolkit/Environment.h"
#include "SorvelApp/Toolkit/Shape.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <algorithm>

namespace sorvel {

RoundedCover::RoundedCover(QWidget* host, std::optional<DynamicColor> surface, double radius)
    : Overlay(host), surface_(surface), radius_(radius) {}

void RoundedCover::setVeil(double veil) {
    veil = std::clamp(veil, 0.0, 1.0);
    if (veil == veil_) return;
    veil_ = veil;
    update();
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
