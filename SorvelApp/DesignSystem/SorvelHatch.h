// Stripes at 45° over a light tint, clipped to the rectangle they fill: the mark of a part that stays where it is.
// Two tones: amber, thin and close, for a kind that needs tools closed; lavender, wide apart, for what the apps
// kept open keep.
#pragma once

#include "SorvelApp/Toolkit/View.h"

#include <vector>

class QPainter;

namespace sorvel {

class SorvelHatch : public View {
    Q_OBJECT

public:
    enum class Tone { amber, lavender };

    explicit SorvelHatch(Tone tone, QWidget* parent = nullptr);

    // Where each stripe starts on the bottom edge: -h, then every 4 points (amber) or 6 (lavender) while below w.
    static std::vector<double> stripeStarts(double width, double height, Tone tone);
    // Fills `rect` of `painter` with the hatch, within the painter's clip.
    static void paint(QPainter& painter, const QRectF& rect, Tone tone, ColorScheme scheme);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Tone tone_;
};

}  // namespace sorvel
