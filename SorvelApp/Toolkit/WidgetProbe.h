// A test seam for the real-window tests: while the environment names a file in SORVEL_WIDGET_PROBE,
// the screen geometry of every visible named widget and open menu item is written there a few times
// a second, so a test driving the program with real input knows where to click and which region of the
// screen photograph to read. Without the variable nothing is installed.
#pragma once

#include <QtCore/QString>

class QObject;

namespace sorvel::WidgetProbe {

// Installs the writer on the application when the variable is set.
void installIfRequested(QObject* application);

// One line per visible widget: class, name, then x, y, width and height in screen coordinates.
QString snapshot();

}  // namespace sorvel::WidgetProbe
