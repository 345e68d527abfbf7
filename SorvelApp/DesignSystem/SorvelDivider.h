// A hairline across the width offered, in a palette colour (the line colour by default), never the
// platform frame's dark line.
#pragma once

#include "SorvelApp/DesignSystem/SorvelPalette.h"

class QWidget;

namespace sorvel {

QWidget* sorvelDivider(DynamicColor color = SorvelPalette::line);

}  // namespace sorvel
