#include "SorvelApp/Toolkit/ClipShape.h"

#include <QtGui/QPainter>
#include <QtWidgets/QWidget>

namespace sorvel {

ClipShapeEffect::ClipShapeEffect(Shape shape, QObject* parent) : QGraphicsEffect(parent), shape_(shape) {}

void ClipShapeEffect::draw(QPainter* painter) {
    QPoint offset;
    const QPixmap content = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    if (content.isNull()) return;
    QImage clipped = content.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    clipped.setDevicePixelRatio(content.devicePixelRatio());
    {
        // Clear what lies outside the shape; the shape's edge keeps its antialiasing.
        QPainter mask(&clipped);
        mask.setRenderHint(QPainter::Antialiasing);
        const QRectF bounds(QPointF(0, 0), clipped.deviceIndependentSize());
        QPainterPath outside;
        outside.addRect(bounds.adjusted(-1, -1, 1, 1));
        outside = outside.subtracted(shape_.path(bounds));
        mask.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        mask.fillPath(outside, Qt::black);
    }
    painter->drawImage(offset, clipped);
}

QWidget* clipShape(QWidget* widget, Shape shape) {
    widget->setGraphicsEffect(new ClipShapeEffect(shape, widget));
    return widget;
}

}  // namespace sorvel
