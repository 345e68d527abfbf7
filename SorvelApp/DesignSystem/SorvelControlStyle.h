// The design system's look for the stock controls the screens use (pop-up pickers and their lists, menus,
// tooltips): the palette's surfaces, ink, lines and violet tint in place of the platform's blue, in light and
// dark, with the app's typeface. Installed once on the application; it follows the appearance.
#pragma once

#include "SorvelApp/Toolkit/DynamicColor.h"

#include <QtCore/QString>

namespace sorvel::SorvelControlStyle {

// The style sheet for one colour scheme.
QString styleSheet(ColorScheme scheme);
// Sets it on the application now and whenever the appearance changes.
void install();

}  // namespace sorvel::SorvelControlStyle
