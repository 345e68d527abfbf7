#include "SorvelApp/Shared/FolderPanel.h"

#include "SorvelApp/Toolkit/Environment.h"
#include "SorvelApp/Toolkit/Sheets.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QFileDialog>
#include <QtGui/QFileSystemModel>
#include <QtGui/QScreen>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QListView>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QTreeView>

#include <algorithm>

namespace sorvel::FolderPanel {

void addMessage(QFileDialog& dialog, const QString& message) {
    if (auto* grid = dialog.layout()) {
        auto* label = new QLabel(message, &dialog);
        label->setWordWrap(true);
        grid->addWidget(label);
    }
}

void fitTextSize(QFileDialog& dialog) {
    dialog.ensurePolished();
    const double scale = Environment::of(&dialog).sorvelTextScale;
    if (scale <= 1.0) return;
    QSize size = (QSizeF(dialog.sizeHint()) * scale).toSize();
    // Never past the screen: on a new account the panel has no remembered size, and its hint alone, scaled, was
    // taller than a laptop's screen, its buttons out of reach.
    if (const QScreen* screen = dialog.screen()) size = size.boundedTo(screen->availableGeometry().size() * 0.9);
    dialog.resize(size);
    // The columns beside the names as wide as their titles and what a folder's rows show, once it is read; the
    // panel keeps its columns' widths from one opening to the next, so they are fitted, never scaled.
    if (auto* details = dialog.findChild<QTreeView*>()) {
        const auto fit = [details] {
            for (int column = 1; column < details->header()->count(); ++column) details->resizeColumnToContents(column);
        };
        fit();
        if (auto* files = dialog.findChild<QFileSystemModel*>())
            QObject::connect(files, &QFileSystemModel::directoryLoaded, details, fit);
    }
    auto* splitter = dialog.findChild<QSplitter*>();
    auto* places =
        splitter != nullptr && splitter->count() == 2 ? qobject_cast<QListView*>(splitter->widget(0)) : nullptr;
    if (places == nullptr || places->model() == nullptr) return;
    const int column = places->sizeHintForColumn(0) + places->frameWidth() * 2 + 8;
    splitter->setSizes({column, std::max(dialog.width() - column, column)});
}

std::optional<std::vector<FileURL>> chooseFolders(QWidget* parent, const Texts& texts,
                                                  const std::optional<FileURL>& start) {
    // Without a window of its own it would take neither a window's appearance nor its text size.
    QFileDialog dialog(parent != nullptr ? parent : Sheets::parentWindowCandidate());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setDirectory(start ? QFile::decodeName(QByteArray::fromStdString(start->path)) : QDir::homePath());
    dialog.setLabelText(QFileDialog::Accept, texts.accept);
    // Qt's own panel picks one folder; its views let the user pick several.
    for (auto* view : dialog.findChildren<QAbstractItemView*>())
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    addMessage(dialog, texts.message);
    fitTextSize(dialog);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    std::vector<FileURL> folders;
    for (const QString& path : dialog.selectedFiles())
        folders.emplace_back(QFile::encodeName(path).toStdString(), true);
    return folders;
}

}  // namespace sorvel::FolderPanel
