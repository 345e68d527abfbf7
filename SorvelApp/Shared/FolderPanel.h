// The platform's folder panel for choosing several folders at once.
#pragma once

#include "platform/FileURL.h"

#include <QtCore/QString>

#include <optional>
#include <vector>

class QFileDialog;
class QWidget;

namespace sorvel::FolderPanel {

struct Texts {
    QString accept;  // the confirm button's title
    QString message;  // shown above the panel's own controls
};

// Folders only, several at once, opening in `start` when given, else in the home folder; none when cancelled.
std::optional<std::vector<FileURL>> chooseFolders(QWidget* parent, const Texts& texts,
                                                  const std::optional<FileURL>& start = std::nullopt);

// Adds `message` under a panel's own controls.
void addMessage(QFileDialog& dialog, const QString& message);

// The toolkit's panel is laid out for the standard text size: at a larger one it opens as much larger, with its
// places column wide enough for their names.
void fitTextSize(QFileDialog& dialog);

}  // namespace sorvel::FolderPanel
