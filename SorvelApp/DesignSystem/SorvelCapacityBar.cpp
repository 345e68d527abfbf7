#include "SorvelApp/DesignSystem/SorvelCapacityBar.h"

#include "SorvelApp/Toolkit/Accessibility.h"

#include <QtGui/QPainter>

#include <algorithm>

namespace sorvel {

SorvelCapacityBar::SorvelCapacityBar(DynamicColor track, QSize preferredSize, double minimumFill, QWidget* parent)
    : View(parent), track_(track), tint_(track), preferredSize_(preferredSize), minimumFill_(minimumFill) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(preferredSize.height());
    // The figures beside the bar say what it shows.
    Accessibility::setHidden(this);
}

std::optional<double> SorvelCapacityBar::fillWidth(std::optional<double> fraction, double width, double minimumFill) {
    if (!fraction) return std::nullopt;
    return std::max(width * std::clamp(*fraction, 0.0, 1.0), minimumFill);
}

void SorvelCapacityBar::setShare(std::optional<double> fraction, DynamicColor tint) {
    fraction_ = fraction;
    tint_ = tint;
    update();
}

void SorvelCapacityBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const ColorScheme scheme = colorScheme();
    const QRectF bounds(rect());
    const double radius = bounds.height() / 2;
    painter.setBrush(track_.resolve(scheme));
    painter.drawRoundedRect(bounds, radius, radius);
    const auto filled = fillWidth(fraction_, bounds.width(), minimumFill_);
    if (!filled) return;
    painter.setBrush(tint_.resolve(scheme));
    painter.drawRoundedRect(QRectF(bounds.left(), bounds.top(), *filled, bounds.height()), radius, radius);
}

}  // namespace sorvel
