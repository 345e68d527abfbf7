#include "SorvelApp/Frame/FolderDialog.h"

#include <QtCore/QDir>
#include <QtWidgets/QFileDialog>

namespace sorvel {

std::optional<FileURL> FolderDialog::choose(QWidget* parent, const std::optional<std::string>& startFolder,
                                            const QString& message, const QString& prompt) {
    // Without a folder of its own the panel opens in the home folder, not wherever the process was started.
    QFileDialog dialog(parent, message, startFolder ? QString::fromStdString(*startFolder) : QDir::homePath());
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (!prompt.isEmpty()) dialog.setLabelText(QFileDialog::Accept, prompt);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return std::nullopt;
    return FileURL(chosen.front().toStdString(), true);
}

}  // namespace sorvel
