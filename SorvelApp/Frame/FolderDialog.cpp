#include "SorvelApp/Frame/FolderDialog.h"

#include <QtWidgets/QFileDialog>

namespace sorvel {

std::optional<FileURL> FolderDialog::choose(QWidget* parent, const std::optional<std::string>& startFolder) {
    return choose(parent, startFolder, QStringLiteral("Choose a folder to scan and manage"), QStringLiteral("Scan"));
}

std::optional<FileURL> FolderDialog::choose(QWidget* parent, const std::optional<std::string>& startFolder,
                                            const QString& message, const QString& accept) {
    QFileDialog dialog(parent, message, startFolder ? QString::fromStdString(*startFolder) : QString());
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (!accept.isEmpty()) dialog.setLabelText(QFileDialog::Accept, accept);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return std::nullopt;
    return FileURL(chosen.front().toStdString(), true);
}

}  // namespace sorvel
