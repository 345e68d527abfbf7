// The link launcher's one alert on screen: an informational message box with the title, the message and "OK".
#pragma once

#include "LauncherAlert.h"

namespace sorvel::LauncherAlertBox {

// Shows the alert modally, in front, and returns once it was dismissed. Needs a QApplication.
void show(const LauncherAlert& alert);

}  // namespace sorvel::LauncherAlertBox
