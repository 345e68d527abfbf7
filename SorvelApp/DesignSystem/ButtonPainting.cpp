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
    const bool withSymbol = !look.symbol.isNull() && look.symbolSide > 0;
    const double symbolRoom = withSymbol ? look.symbolSide + look.symbolGap : 0;
    if (look.elide) text = metrics.elidedText(label, Qt::ElideRight, bounds.width() - metrics.height() - symbolRoom);
    if (!withSymbol) {
        painter.drawText(bounds, Qt::AlignCenter, text);
        painter.restore();
        return;
    }
    // Symbol and label centred together.
    const double textWidth = metrics.horizontalAdvance(text);
    const double left = bounds.center().x() - (symbolRoom + textWidth) / 2.0;
    const double textLeft = look.symbolTrails ? left : left + symbolRoom;
    const double symbolLeft = look.symbolTrails ? left + textWidth + look.symbolGap : left;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(symbolLeft, bounds.center().y() - look.symbolSide / 2.0, look.symbolSide, look.symbolSide),
                      look.symbol);
    painter.drawText(QRectF(textLeft, bounds.top(), textWidth + 1, bounds.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     text);
    painter.restore();
}

}  // namespace sorvel
