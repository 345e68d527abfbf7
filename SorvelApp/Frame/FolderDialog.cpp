#include "SorvelApp/Frame/FolderDialog.h"

#include <QtWidgets/QFileDialog>

namespace sorvel {

std::optional<FileURL> FolderDialog::choose(QWidget* parent, const std::optional<std::string>& startFolder) {
    QFileDialog dialog(parent, QStringLiteral("Choose a folder to scan and manage"),
                       startFolder ? QString::fromStdString(*startFolder) : QString());
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Scan"));
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return std::nullopt;
    return FileURL(chosen.front().toStdString(), true);
}

}  // namespace sorvel
