#include "SorvelApp/Toolkit/RoundedWindow.h"

#include "SorvelApp/Toolkit/ScreenCompositing.h"
#include "SorvelApp/Toolkit/Shape.h"

#include <QtGui/QPainter>
#include <QtGui/QRegion>
#include <QtWidgets/QWidget>

namespace sorvel::RoundedWindow {

bool prepare(QWidget* window) {
    const bool translucent = ScreenCompositing::isActive();
    window->setAttribute(Qt::WA_TranslucentBackground, translucent);
    return translucent;
}

void paintSurface(QWidget* window, bool translucent, double radius, const QColor& surface, const QColor& border) {
    QPainter painter(window);
    const QRectF bounds(window->rect());
    const Shape shape = Shape::rounded(radius);
    if (translucent) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(shape.path(bounds), surface);
    } else {
        painter.fillRect(bounds, surface);
        painter.setRenderHint(QPainter::Antialiasing);
    }
    if (!border.isValid()) return;
    painter.setPen(QPen(border, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape.strokeBorderPath(bounds, 1));
}

void fitMask(QWidget* window, bool translucent, double radius) {
    if (translucent) return;
    const QPolygon outline = Shape::rounded(radius).path(QRectF(window->rect())).toFillPolygon().toPolygon();
    window->setMask(QRegion(outline));
}

}  // namespace sorvel::RoundedWindow
