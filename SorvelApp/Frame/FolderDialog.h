// The open panel of this platform: a modal folder dialog.
#pragma once

#include "platform/FileURL.h"

#include <optional>
#include <string>

class QWidget;

namespace sorvel::FolderDialog {

// The folder chosen, starting in startFolder when given; none when cancelled.
std::optional<FileURL> choose(QWidget* parent, const std::optional<std::string>& startFolder);

}  // namespace sorvel::FolderDialog
