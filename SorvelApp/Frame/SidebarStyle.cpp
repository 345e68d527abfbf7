#include "SorvelApp/Frame/SidebarStyle.h"

#include "SorvelApp/Toolkit/Shape.h"

#include <QtGui/QPainter>

namespace sorvel {

void SidebarStyle::paintFocusRing(QPainter& painter, const QRectF& rect) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(focusRing.resolve(ColorScheme::light), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(Shape::rounded(cornerRadius).strokeBorderPath(rect, 2));
    painter.restore();
}

}  // namespace sorvel
