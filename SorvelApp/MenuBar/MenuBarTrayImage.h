// The menu-bar item as a tray shows it: a tray holds only an image, so the cat symbol and the meters' text are drawn
// side by side into one, white on the brand's violet plate.
#pragma once

#include <QtGui/QIcon>
#include <QtGui/QImage>
#include <QtCore/QString>

namespace sorvel {

// `height` pixels high (the tray's icon size); as wide as the symbol and the text need.
QImage menuBarTrayImage(const QString& meterText, int height);

// The tray's icon: the label where the slot is wide enough for it at the slot's height, the symbol alone on its
// square plate where it is not (most trays give each icon a square), so the symbol is never squeezed into a strip.
QIcon menuBarTrayIcon(const QString& meterText);

}  // namespace sorvel
