// The striped amber fill of the part of a kind that needs tools closed: a light tint crossed by stripes at
// 45°, 4 points apart, clipped to its bounds.
#pragma once

#include "SorvelApp/Toolkit/View.h"

#include <vector>

namespace sorvel {

class SorvelHatch : public View {
    Q_OBJECT

public:
    explicit SorvelHatch(QWidget* parent = nullptr);

    // Where each stripe starts on the bottom edge: -h, -h + 4, … while below w.
    static std::vector<double> stripeStarts(double width, double height);
    // Fills `rect` of `painter` with the hatch.
    static void paint(class QPainter& painter, const QRectF& rect, ColorScheme scheme);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace sorvel
