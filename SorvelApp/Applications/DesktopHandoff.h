// How the application opens a vendor's uninstaller, app or help page: through the desktop.
#pragma once

#include "SorvelScanner/Uninstall/AppUninstallHandoff.h"

#include <optional>
#include <string>

namespace sorvel {

// The desktop opens a help page in the browser, and an application by starting its program; the failure's text,
// or nothing.
std::optional<std::string> openHandoffOnDesktop(const AppUninstallHandoff& handoff);

}  // namespace sorvel
