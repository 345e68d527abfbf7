// The icon a moved app's launcher bundle shows: the app's own, as icns data.
#pragma once

#include "platform/FileURL.h"

#include <optional>
#include <string>

namespace sorvel::LauncherIcon {

// Main thread. The app bundle's own icon file (its Info.plist's CFBundleIconFile in Contents/Resources), else
// the desktop's icon for its path, drawn at 16, 32, 64, 128, 256 and 512 pixels in that order into icns data of
// PNG images; nothing when there is no icon or a size cannot be drawn.
std::optional<std::string> of(const FileURL& app);

}  // namespace sorvel::LauncherIcon
