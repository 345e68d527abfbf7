// A capacity bar: a capsule track with the used share filled in from the leading edge, in the tint it is given;
// no share draws the track alone.
#pragma once

#include "SorvelApp/Toolkit/DynamicColor.h"
#include "SorvelApp/Toolkit/View.h"

#include <optional>

namespace sorvel {

class SorvelCapacityBar : public View {
    Q_OBJECT

public:
    // `minimumFill`: the narrowest a share is drawn, so a sliver still shows.
    SorvelCapacityBar(DynamicColor track, QSize preferredSize, double minimumFill = 0, QWidget* parent = nullptr);

    // The filled width on a bar `width` wide: none without a share, else the share limited to 0…1, at least
    // `minimumFill`.
    static std::optional<double> fillWidth(std::optional<double> fraction, double width, double minimumFill);

    void setShare(std::optional<double> fraction, DynamicColor tint);
    std::optional<double> fraction() const { return fraction_; }
    const DynamicColor& tint() const { return tint_; }

    QSize sizeHint() const override { return preferredSize_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DynamicColor track_;
    DynamicColor tint_;
    QSize preferredSize_;
    double minimumFill_;
    std::optional<double> fraction_;
};

}  // namespace sorvel
