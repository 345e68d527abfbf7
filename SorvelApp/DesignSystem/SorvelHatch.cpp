#include "SorvelApp/DesignSystem/SorvelHatch.h"

#include "SorvelApp/DesignSystem/SorvelPalette.h"

#include <QtGui/QPainter>

namespace sorvel {

namespace {

struct Stripes {
    DynamicColor tint;
    DynamicColor line;
    double lineWidth;
    double spacing;
};

Stripes stripes(SorvelHatch::Tone tone) {
    switch (tone) {
    case SorvelHatch::Tone::amber:
        return {SorvelPalette::amberFill.withOpacity(0.35), SorvelPalette::amberFill, 1.6, 4};
    case SorvelHatch::Tone::lavender: return {SorvelPalette::fill, SorvelPalette::lavenderLine, 3, 6};
    }
    return {};
}

}  // namespace

SorvelHatch::SorvelHatch(Tone tone, QWidget* parent) : View(parent), tone_(tone) {}

std::vector<double> SorvelHatch::stripeStarts(double width, double height, Tone tone) {
    std::vector<double> starts;
    for (double x = -height; x < width; x += stripes(tone).spacing) starts.push_back(x);
    return starts;
}

void SorvelHatch::paint(QPainter& painter, const QRectF& rect, Tone tone, ColorScheme scheme) {
    const Stripes look = stripes(tone);
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect, look.tint.resolve(scheme));
    painter.setPen(QPen(look.line.resolve(scheme), look.lineWidth));
    const double h = rect.height();
    for (const double x : stripeStarts(rect.width(), h, tone))
        painter.drawLine(QPointF(rect.left() + x, rect.top() + h), QPointF(rect.left() + x + h, rect.top()));
    painter.restore();
}

void SorvelHatch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, QRectF(rect()), tone_, colorScheme());
}

}  // namespace sorvel
