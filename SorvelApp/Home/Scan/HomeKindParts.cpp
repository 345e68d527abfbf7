/*
 * Paints the status parts of a kind, either as a small swatch or as the segments of a row's bar.
 * Both take their fills from `tone`, so a legend swatch and the bar segment it explains have the
 * same colour or hatch. The ring is the one part drawn as an outline, and it does not occur in the
 * bar.
 */
#include "SorvelApp/Home/Scan/HomeKindParts.h"

#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/Toolkit/Shape.h"

#include <QtGui/QPainter>

#include <algorithm>

namespace sorvel {

namespace {

// The fill of every part but the ring.
SorvelSegmentedBar::Tone tone(KindPart part) {
    switch (part) {
    case KindPart::ready: return SorvelPalette::greenFill;
    case KindPart::quit: return SorvelPalette::coralFill;
    case KindPart::tools: return SorvelHatch::Tone::amber;
    case KindPart::look:
    case KindPart::ring: break;
    }
    // `look` gets the muted grey. `ring` reaches this line just to complete the switch, as
    // `paintKindPart` draws it without asking for a tone.
    return SorvelPalette::inkMuted.withOpacity(0.45);
}

}  // namespace

void paintKindPart(QPainter& painter, const QRectF& rect, KindPart part, ColorScheme scheme) {
    if (part != KindPart::ring) return SorvelSegmentedBar::fill(painter, rect, tone(part), scheme);
    // The pen, brush and antialiasing set for the ring are undone by `restore`, so the caller's
    // painter comes back as it was.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(SorvelPalette::lavenderLine.resolve(scheme), 2));
    painter.setBrush(Qt::NoBrush);
    // A pen 2 wide reaches 1 beyond the path on each side. In a 10 by 10 swatch the ellipse is 8
    // by 8, and its stroke ends at the edge instead of being cut off.
    painter.drawEllipse(rect.adjusted(1, 1, -1, -1));
    painter.restore();
}

HomeKindSwatch::HomeKindSwatch(KindPart part, QWidget* parent) : View(parent), part_(part) { setFixedSize(10, 10); }

void HomeKindSwatch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    // The fill covers the whole rectangle, so the clip is what rounds its corners.
    if (part_ != KindPart::ring) painter.setClipPath(continuousRoundedRect(bounds, 3));
    paintKindPart(painter, bounds, part_, colorScheme());
}

HomeKindPartBar::HomeKindPartBar(std::array<double, 4> fractions, QWidget* parent)
    : SorvelSegmentedBar(
          {.track = SorvelPalette::track, .separator = SorvelPalette::card, .separatorWidth = 2, .gap = 0}, parent) {
    setFixedSize(160, 8);
    // The fractions are captured by value because the layout function outlives this constructor
    // call.
    setSegmentLayout([fractions](double width) {
        static constexpr KindPart parts[] = {KindPart::ready, KindPart::quit, KindPart::tools, KindPart::look};
        std::vector<Segment> segments;
        for (std::size_t i = 0; i < 4; ++i) {
            // An absent part gets no segment, otherwise the minimum width of 2 would make it
            // visible. At a width of 160, a fraction of 0.25 gives 40 and one of 0.005 gives 0.8,
            // raised to 2.
            if (fractions[i] <= 0) continue;
            // Even the smallest part shows; a separator strip belongs to every position after the first.
            segments.push_back(
                {.width = std::max(fractions[i] * width, 2.0), .tone = tone(parts[i]), .separator = i != 0});
        }
        return segments;
    });
}

}  // namespace sorvel
