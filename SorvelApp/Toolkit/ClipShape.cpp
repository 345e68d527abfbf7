#include "SorvelApp/Toolkit/ClipShape.h"

#include <QtGui/QPainter>
#include <QtWidgets/QWidget>

namespace sorvel {

ClipShapeEffect::ClipShapeEffect(Shape shape, QObject* parent) : QGraphicsEffect(parent), shape_(shape) {}

void ClipShapeEffect::draw(QPainter* painter) {
    QPoint offset;
    const QPixmap content = sourcePixmap(Qt::DeviceCoordinates, &offset, QGraphicsEffect::NoPad);
    if (content.isNull()) return;
    const QRectF bounds = sourceBoundingRect(Qt::LogicalCoordinates);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Filling the shape with the content as its brush keeps the edge antialiased.
    const QTransform deviceTransform = painter->worldTransform();
    painter->setWorldTransform(QTransform());
    QBrush brush(content);
    brush.setTransform(QTransform::fromTranslate(offset.x(), offset.y()));
    painter->setPen(Qt::NoPen);
    painter->setBrush(brush);
    painter->drawPath(deviceTransform.map(shape_.path(bounds)));
    painter->restore();
}

QWidget* clipShape(QWidget* widget, Shape shape) {
    widget->setGraphicsEffect(new ClipShapeEffect(shape, widget));
    return widget;
}

}  // namespace sorvel
