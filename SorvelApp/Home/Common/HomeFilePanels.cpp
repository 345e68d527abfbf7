#include "SorvelApp/Home/Common/HomeFilePanels.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLayout>

namespace sorvel::HomeFilePanels {

namespace {

// The panel's message above its own controls.
void addMessage(QFileDialog& dialog, const QString& message) {
    if (auto* grid = dialog.layout()) {
        auto* label = new QLabel(message, &dialog);
        label->setWordWrap(true);
        grid->addWidget(label);
    }
}

}  // namespace

std::optional<FileURL> chooseReportFile(QWidget* parent) {
    QFileDialog dialog(parent, QStringLiteral("Save Sorvel scan report"), QDir::homePath(),
                       QStringLiteral("JSON (*.json)"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("json"));
    dialog.selectFile(QStringLiteral("Sorvel scan report.json"));
    addMessage(dialog,
               QStringLiteral("Save the scan totals, the places checked and app build details for troubleshooting."));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return FileURL(QFile::encodeName(dialog.selectedFiles().constFirst()).toStdString());
}

std::vector<FileURL> chooseFolders(QWidget* parent) {
    QFileDialog dialog(parent);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Add to full scan"));
    // Qt's own panel picks one folder; its views let the user pick several.
    for (auto* view : dialog.findChildren<QAbstractItemView*>()) {
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    }
    addMessage(dialog, QStringLiteral("Choose a custom cache, model, VM or project folder to inspect. This does not "
                                      "authorize cleanup."));
    std::vector<FileURL> folders;
    if (dialog.exec() != QDialog::Accepted) return folders;
    for (const QString& path : dialog.selectedFiles())
        folders.emplace_back(QFile::encodeName(path).toStdString(), true);
    return folders;
}

}  // namespace sorvel::HomeFilePanels
