#include "SorvelApp/Toolkit/DynamicColor.h"

namespace sorvel {

QColor Rgb::color(double opacity) const {
    QColor result(red(), green(), blue());
    result.setAlphaF(static_cast<float>(opacity));
    return result;
}

QColor DynamicColor::resolve(ColorScheme scheme) const {
    if (clear) return QColor(0, 0, 0, 0);
    return value(scheme).color(opacity);
}

}  // namespace sorvel
