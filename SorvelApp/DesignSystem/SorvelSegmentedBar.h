// A capsule track divided into segments from the leading edge, each in its tone: a colour or a hatch. A segment may
// start with a separator strip, and a gap may stand between segments. Its owner lays the segments out for the
// width the bar has, each time it is drawn.
#pragma once

#include "SorvelApp/DesignSystem/SorvelHatch.h"
#include "SorvelApp/Toolkit/DynamicColor.h"
#include "SorvelApp/Toolkit/View.h"

#include <functional>
#include <variant>
#include <vector>

class QPainter;

namespace sorvel {

class SorvelSegmentedBar : public View {
    Q_OBJECT

public:
    using Tone = std::variant<DynamicColor, SorvelHatch::Tone>;

    struct Segment {
        double width = 0;
        Tone tone;
        // A strip of the separator's colour at the segment's start, no wider than the segment.
        bool separator = false;
    };
    struct Style {
        DynamicColor track;
        DynamicColor separator = DynamicColor::transparent();
        double separatorWidth = 2;
        // Between one segment's end and the next one's start.
        double gap = 0;
    };
    // The segments for a bar of that width, from the leading edge.
    using Layout = std::function<std::vector<Segment>(double width)>;

    explicit SorvelSegmentedBar(Style style, QWidget* parent = nullptr);

    void setSegmentLayout(Layout layout);

    // Fills `area` with the tone.
    static void fill(QPainter& painter, const QRectF& area, const Tone& tone, ColorScheme scheme);

    // Fills the capsule `bar` with the track and then the segments, clipped to it.
    static void paint(QPainter& painter, const QRectF& bar, const std::vector<Segment>& segments, const Style& style,
                      ColorScheme scheme);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Style style_;
    Layout layout_;
};

}  // namespace sorvel
