// How the application opens a vendor's uninstaller, app or help page: through the desktop.
#pragma once

#include "SorvelScanner/Uninstall/AppUninstallHandoff.h"

#include <functional>
#include <optional>
#include <string>

namespace sorvel {

// The desktop opens a help page in the browser, and an application by starting its program; `answered` gets the
// failure's text, or nothing.
void openHandoffOnDesktop(const AppUninstallHandoff& handoff,
                          std::function<void(std::optional<std::string> failure)> answered);

}  // namespace sorvel
