// The menu-bar item as a tray shows it: a tray holds only an image, so the cat symbol and the meters' text are drawn
// side by side into one, white on the brand's violet plate.
#pragma once

#include <QtGui/QImage>
#include <QtCore/QString>

namespace sorvel {

// `height` pixels high (the tray's icon size); as wide as the symbol and the text need.
QImage menuBarTrayImage(const QString& meterText, int height);

}  // namespace sorvel
