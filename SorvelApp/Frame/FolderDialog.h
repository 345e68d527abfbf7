// The open panel of this platform: a modal folder dialog.
#pragma once

#include "platform/FileURL.h"

#include <optional>
#include <string>

#include <QtCore/QString>

class QWidget;

namespace sorvel::FolderDialog {

// The folder chosen, starting in startFolder when given, else in the home folder; none when cancelled.
std::optional<FileURL> choose(QWidget* parent, const std::optional<std::string>& startFolder,
                              const QString& message = QStringLiteral("Choose a folder to scan and manage"),
                              const QString& prompt = QStringLiteral("Scan"));

}  // namespace sorvel::FolderDialog
