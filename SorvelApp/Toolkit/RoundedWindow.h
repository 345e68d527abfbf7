// A frameless window that shows a rounded surface: translucent only where the screen composites (smooth
// corners), else opaque and cut to the rounded shape by its mask, so no black or grey shows at its corners.
#pragma once

#include <QtGui/QColor>

class QWidget;

namespace sorvel::RoundedWindow {

// Makes the window translucent when the screen composites; tells whether it did.
bool prepare(QWidget* window);
// Paints the surface (and a 1-point border inside its edge, when the border colour is valid).
void paintSurface(QWidget* window, bool translucent, double radius, const QColor& surface,
                  const QColor& border = QColor());
// After a resize: an opaque window's mask follows the rounded shape.
void fitMask(QWidget* window, bool translucent, double radius);

}  // namespace sorvel::RoundedWindow
