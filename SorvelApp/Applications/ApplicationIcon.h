// An application's icon as the desktop gives it for the bundle's path.
#pragma once

#include <QtGui/QPixmap>

#include <string>

namespace sorvel {

QPixmap applicationIcon(const std::string& path, int size);

}  // namespace sorvel
