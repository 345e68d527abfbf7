#include "SorvelApp/DesignSystem/ButtonPainting.h"

#include "SorvelApp/Toolkit/Shape.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

namespace sorvel {

void paintCapsuleButton(QPainter& painter, const QRectF& bounds, const QString& label, const CapsuleButtonLook& look) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setOpacity(painter.opacity() * look.opacity);
    if (look.scale != 1.0) {
        const QPointF centre = bounds.center();
        painter.translate(centre);
        painter.scale(look.scale, look.scale);
        painter.translate(-centre);
    }
    const Shape capsule = Shape::capsule();
    const QPainterPath outline = capsule.path(bounds);
    painter.fillPath(outline, look.fill);
    if (look.border && look.border->alpha() > 0) {
        painter.setPen(QPen(*look.border, 1.0));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(capsule.strokeBorderPath(bounds, 1.0));
    }
    if (look.focusRing) {
        QColor ring = look.focusColor;
        ring.setAlphaF(0.55f);
        painter.setPen(QPen(ring, 2.0));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(capsule.strokeBorderPath(bounds, 2.0));
    }
    painter.setFont(look.font);
    painter.setPen(look.text);
    QString text = label;
    const QFontMetricsF metrics(look.font);
    if (look.elide) text = metrics.elidedText(label, Qt::ElideRight, bounds.width() - metrics.height());
    painter.drawText(bounds, Qt::AlignCenter, text);
    painter.restore();
}

}  // namespace sorvel
