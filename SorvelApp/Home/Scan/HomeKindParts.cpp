#include "SorvelApp/Home/Scan/HomeKindParts.h"

#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/Home/Common/SorvelHatch.h"
#include "SorvelApp/Toolkit/Shape.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <algorithm>

namespace sorvel {

void paintKindPart(QPainter& painter, const QRectF& rect, KindPart part, ColorScheme scheme) {
    switch (part) {
    case KindPart::ready: painter.fillRect(rect, SorvelPalette::greenFill.resolve(scheme)); break;
    case KindPart::quit: painter.fillRect(rect, SorvelPalette::coralFill.resolve(scheme)); break;
    case KindPart::tools: SorvelHatch::paint(painter, rect, scheme); break;
    case KindPart::look: painter.fillRect(rect, SorvelPalette::inkMuted.withOpacity(0.45).resolve(scheme)); break;
    case KindPart::ring:
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(SorvelPalette::lavenderLine.resolve(scheme), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(rect.adjusted(1, 1, -1, -1));
        painter.restore();
        break;
    }
}

HomeKindSwatch::HomeKindSwatch(KindPart part, QWidget* parent) : View(parent), part_(part) { setFixedSize(10, 10); }

void HomeKindSwatch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    if (part_ != KindPart::ring) painter.setClipPath(continuousRoundedRect(bounds, 3));
    paintKindPart(painter, bounds, part_, colorScheme());
}

HomeKindPartBar::HomeKindPartBar(std::array<double, 4> fractions, QWidget* parent)
    : View(parent), fractions_(fractions) {
    setFixedSize(160, 8);
}

void HomeKindPartBar::paintEvent(QPaintEvent*) {
    static constexpr KindPart parts[] = {KindPart::ready, KindPart::quit, KindPart::tools, KindPart::look};
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = colorScheme();
    const QRectF bar(rect());
    const QPainterPath track = Shape::capsule().path(bar);
    painter.fillPath(track, SorvelPalette::track.resolve(scheme));
    painter.setClipPath(track);
    double x = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        if (fractions_[i] <= 0) continue;
        // Even the smallest part shows; a separator strip belongs to every position after the first.
        const double width = std::max(fractions_[i] * bar.width(), 2.0);
        const QRectF segment(x, 0, width, bar.height());
        paintKindPart(painter, segment, parts[i], scheme);
        if (i != 0) painter.fillRect(QRectF(x, 0, 2, bar.height()), SorvelPalette::card.resolve(scheme));
        x += width;
    }
}

}  // namespace sorvel
