#include "SorvelApp/DesignSystem/SorvelSegmentedBar.h"

#include "SorvelApp/Toolkit/Shape.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <algorithm>

namespace sorvel {

SorvelSegmentedBar::SorvelSegmentedBar(Style style, QWidget* parent) : View(parent), style_(style) {}

void SorvelSegmentedBar::setSegmentLayout(Layout layout) {
    layout_ = std::move(layout);
    update();
}

void SorvelSegmentedBar::fill(QPainter& painter, const QRectF& area, const Tone& tone, ColorScheme scheme) {
    if (const auto* colour = std::get_if<DynamicColor>(&tone))
        painter.fillRect(area, colour->resolve(scheme));
    else
        SorvelHatch::paint(painter, area, std::get<SorvelHatch::Tone>(tone), scheme);
}

void SorvelSegmentedBar::paint(QPainter& painter, const QRectF& bar, const std::vector<Segment>& segments,
                               const Style& style, ColorScheme scheme) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath track = Shape::capsule().path(bar);
    painter.fillPath(track, style.track.resolve(scheme));
    painter.setClipPath(track, Qt::IntersectClip);
    double x = bar.left();
    for (const Segment& segment : segments) {
        const QRectF area(x, bar.top(), segment.width, bar.height());
        if (segment.width > 0) fill(painter, area, segment.tone, scheme);
        if (segment.separator)
            painter.fillRect(QRectF(x, bar.top(), std::min(style.separatorWidth, segment.width), bar.height()),
                             style.separator.resolve(scheme));
        x += segment.width + style.gap;
    }
    painter.restore();
}

void SorvelSegmentedBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF bar(rect());
    paint(painter, bar, layout_ ? layout_(bar.width()) : std::vector<Segment>{}, style_, colorScheme());
}

}  // namespace sorvel
