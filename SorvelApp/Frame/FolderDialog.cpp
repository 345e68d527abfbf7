#include "SorvelApp/Frame/FolderDialog.h"

#include "SorvelApp/Shared/FolderPanel.h"
#include "SorvelApp/Toolkit/Sheets.h"

#include <QtCore/QDir>
#include <QtWidgets/QFileDialog>

namespace sorvel {

std::optional<FileURL> FolderDialog::choose(QWidget* parent, const std::optional<std::string>& startFolder,
                                            const QString& message, const QString& prompt) {
    // Without a folder of its own the panel opens in the home folder, not wherever the process was started.
    // Without a window of its own it would take neither a window's appearance nor its text size: a pointer's click
    // does not always make the window it lands in the active one.
    QWidget* owner = parent != nullptr ? parent : Sheets::parentWindowCandidate();
    QFileDialog dialog(owner, message, startFolder ? QString::fromStdString(*startFolder) : QDir::homePath());
    // The toolkit's own panel, which takes the application's appearance and text size; a desktop's would not.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (!prompt.isEmpty()) dialog.setLabelText(QFileDialog::Accept, prompt);
    FolderPanel::fitTextSize(dialog);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return std::nullopt;
    return FileURL(chosen.front().toStdString(), true);
}

}  // namespace sorvel
