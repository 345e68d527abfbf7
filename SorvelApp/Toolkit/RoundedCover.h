// An overlay that rounds the corners of the widget beneath it by painting the surrounding surface into
// them (or, without a surface, by clearing them: in a translucent window they then show what lies behind
// it), and that can veil it in that surface to fade new content in. No graphics effect is involved:
// content inside an effect stops repainting in a real window when effects nest.
#pragma once

#include "SorvelApp/Toolkit/DynamicColor.h"

#include "SorvelApp/Toolkit/Overlay.h"

#include <optional>

namespace sorvel {

class RoundedCover : public Overlay {
    Q_OBJECT
    Q_PROPERTY(double veil READ veil WRITE setVeil)

public:
    // Covers the whole of host, above its other children, for as long as both live.
    RoundedCover(QWidget* host, std::optional<DynamicColor> surface, double radius);

    // How much of the surface lies over the content: 0 shows it, 1 hides it.
    double veil() const { return veil_; }
    void setVeil(double veil);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<DynamicColor> surface_;
    double radius_;
    double veil_ = 0;
};

}  // namespace sorvel
