// The open panel of this platform: a modal folder dialog.
#pragma once

#include "platform/FileURL.h"

#include <optional>
#include <string>

class QString;
class QWidget;

namespace sorvel::FolderDialog {

// The folder chosen, starting in startFolder when given; none when cancelled.
std::optional<FileURL> choose(QWidget* parent, const std::optional<std::string>& startFolder);
// The same with the dialog's own message and accept button (the platform's own where empty).
std::optional<FileURL> choose(QWidget* parent, const std::optional<std::string>& startFolder, const QString& message,
                              const QString& accept);

}  // namespace sorvel::FolderDialog
