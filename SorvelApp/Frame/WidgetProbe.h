// A test seam of the program with the test seams only (TestSeams.h), for the real-window tests: the screen geometry
// of every visible named widget and open menu item is written to a file a few times a second, so a test driving the
// program with real input knows where to click and which region of the screen photograph to read.
#pragma once

#include <QtCore/QString>

class QObject;

namespace sorvel::WidgetProbe {

// Installs the writer of the file at `path` on the application.
void install(QObject* application, const QString& path);

// One line per visible widget: class, name, then x, y, width and height in screen coordinates.
QString snapshot();

}  // namespace sorvel::WidgetProbe
