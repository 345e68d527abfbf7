// Menus opened from a button: below it, and never past the screen's edges, also when their rows change while open.
#pragma once

class QMenu;
class QWidget;

namespace sorvel {

// Opens the menu below the anchor, its leading edge under the anchor's; where that runs past the screen's right
// edge, its trailing edge under the anchor's; above the anchor where the screen ends below it.
void popUpBelow(QMenu* menu, QWidget* anchor);

}  // namespace sorvel
