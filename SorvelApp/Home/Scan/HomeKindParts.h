// The drawn status parts of a kind: a swatch of one part, and the bar of a kind row whose segments share one
// scale across the list.
#pragma once

#include "SorvelApp/DesignSystem/SorvelSegmentedBar.h"
#include "SorvelApp/Home/Logic/Scan/HomeKinds.h"
#include "SorvelApp/Toolkit/View.h"

#include <array>

class QPainter;

namespace sorvel {

// Fills `rect` with the part's fill: green, coral, the hatch, muted grey, or a lavender ring.
void paintKindPart(QPainter& painter, const QRectF& rect, KindPart part, ColorScheme scheme);

class HomeKindSwatch : public View {
    Q_OBJECT

public:
    // 10 points square; the ring is round, the others have corners of 3.
    explicit HomeKindSwatch(KindPart part, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    KindPart part_;
};

// The ready, quit, tools and look parts in that order, each as wide as its fraction of the bar.
class HomeKindPartBar : public SorvelSegmentedBar {
    Q_OBJECT

public:
    explicit HomeKindPartBar(std::array<double, 4> fractions, QWidget* parent = nullptr);
};

}  // namespace sorvel
