#include "SorvelApp/Frame/FolderDialog.h"

#include <QtWidgets/QFileDialog>

namespace sorvel {

std::optional<FileURL> FolderDialog::choose(QWidget* parent, const std::optional<std::string>& startFolder,
                                            const QString& message, const QString& prompt) {
    QFileDialog dialog(parent, message, startFolder ? QString::fromStdString(*startFolder) : QString());
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (!prompt.isEmpty()) dialog.setLabelText(QFileDialog::Accept, prompt);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return std::nullopt;
    return FileURL(chosen.front().toStdString(), true);
}

}  // namespace sorvel
