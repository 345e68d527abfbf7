/*
 * Asks the user for the file to save a scan report to, or for folders to add to a scan, and hands
 * back paths only: nothing is written or scanned here. Both calls lean on FolderPanel, for the
 * whole folder panel and for the message and text size of the save panel.
 */
#include "SorvelApp/Home/Common/HomeFilePanels.h"

#include "SorvelApp/Shared/FolderPanel.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtWidgets/QFileDialog>

namespace sorvel::HomeFilePanels {

using FolderPanel::addMessage;

std::optional<FileURL> chooseReportFile(QWidget* parent) {
    QFileDialog dialog(parent, QStringLiteral("Save Sorvel scan report"), QDir::homePath(),
                       QStringLiteral("JSON (*.json)"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Added when the typed name has no suffix: "totals" comes back as "totals.json".
    dialog.setDefaultSuffix(QStringLiteral("json"));
    dialog.selectFile(QStringLiteral("Sorvel scan report.json"));
    addMessage(dialog,
               QStringLiteral("Save the scan totals, the places checked and app build details for troubleshooting."));
    FolderPanel::fitTextSize(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return FileURL(QFile::encodeName(dialog.selectedFiles().constFirst()).toStdString());
}

std::vector<FileURL> chooseFolders(QWidget* parent) {
    // An answer without a value becomes an empty list, so callers can loop over the result
    // unchecked.
    return FolderPanel::chooseFolders(parent, {QStringLiteral("Add to full scan"),
                                               QStringLiteral("Choose a custom cache, model, VM or project folder to "
                                                              "inspect. This does not authorize cleanup.")})
        .value_or(std::vector<FileURL>{});
}

}  // namespace sorvel::HomeFilePanels
