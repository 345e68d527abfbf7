/*
 * Draws an amber tint crossed by slanted stripes; the static paint() does the work for a given
 * painter and rectangle, and the widget's paint event hands it the widget's own bounds and colour
 * scheme.
 */
#include "SorvelApp/Home/Common/SorvelHatch.h"

#include "SorvelApp/DesignSystem/SorvelPalette.h"

#include <QtGui/QPainter>

namespace sorvel {

SorvelHatch::SorvelHatch(QWidget* parent) : View(parent) {}

std::vector<double> SorvelHatch::stripeStarts(double width, double height) {
    std::vector<double> starts;
    // Starts left of the edge because a stripe leans right by the full height: for 10 by 6 the
    // starts are -6, -2, 2 and 6.
    for (double x = -height; x < width; x += 4) starts.push_back(x);
    return starts;
}

void SorvelHatch::paint(QPainter& painter, const QRectF& rect, ColorScheme scheme) {
    painter.save();
    painter.setClipRect(rect);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect, SorvelPalette::amberFill.withOpacity(0.35).resolve(scheme));
    painter.setPen(QPen(SorvelPalette::amberFill.resolve(scheme), 1.6));
    const double h = rect.height();
    for (double x : stripeStarts(rect.width(), h)) {
        painter.drawLine(QPointF(rect.left() + x, rect.top() + h), QPointF(rect.left() + x + h, rect.top()));
    }
    painter.restore();
}

void SorvelHatch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, QRectF(rect()), colorScheme());
}

}  // namespace sorvel
