#include "SorvelApp/Shared/FolderPanel.h"
#include "SorvelApp/Toolkit/Environment.h"
#include "SorvelApp/tests/AppTestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListView>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QTreeView>

#include <gtest/gtest.h>

namespace sorvel {
namespace {

// Acts on the panel once it is up, while its modal loop runs.
void whenPanelShows(std::function<void(QFileDialog&)> act) {
    QTimer::singleShot(0, [act = std::move(act)] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible()) {
                act(*dialog);
                return;
            }
        whenPanelShows(act);
    });
}

TEST(FolderPanel, ChoosesSeveralFoldersAtOnceInItsOrder) {
    QTemporaryDir root;
    QDir(root.path()).mkpath(QStringLiteral("Alpha"));
    QDir(root.path()).mkpath(QStringLiteral("Beta"));
    const FileURL start(root.path().toStdString(), true);

    whenPanelShows([](QFileDialog& dialog) {
        EXPECT_EQ(dialog.labelText(QFileDialog::Accept), QStringLiteral("Add"));
        bool message = false;
        for (auto* label : dialog.findChildren<QLabel*>())
            message = message || label->text() == QStringLiteral("Choose folders to move");
        EXPECT_TRUE(message);
        auto* list = dialog.findChild<QListView*>(QStringLiteral("listView"));
        ASSERT_TRUE(list);
        EXPECT_EQ(list->selectionMode(), QAbstractItemView::ExtendedSelection);
        dialog.selectFile(QStringLiteral("\"Alpha\" \"Beta\""));
        QMetaObject::invokeMethod(&dialog, "accept");
    });
    const auto chosen =
        FolderPanel::chooseFolders(nullptr, {QStringLiteral("Add"), QStringLiteral("Choose folders to move")}, start);
    ASSERT_TRUE(chosen);
    ASSERT_EQ(chosen->size(), 2u);
    EXPECT_EQ((*chosen)[0].path, root.filePath(QStringLiteral("Alpha")).toStdString());
    EXPECT_EQ((*chosen)[1].path, root.filePath(QStringLiteral("Beta")).toStdString());

    whenPanelShows([](QFileDialog& dialog) { dialog.reject(); });
    EXPECT_FALSE(FolderPanel::chooseFolders(nullptr, {QStringLiteral("Add"), {}}, start));
}

// Over a window at the larger text size the panel opens larger, its places column as wide as their names and its
// columns beside the names wider.
TEST(FolderPanel, OpensLargerAtTheLargerTextSize) {
    QSize standard;
    int standardDates = 0;
    for (const double scale : {1.0, 1.3}) {
        QWidget window;
        Environment::setTextScale(&window, scale);
        window.show();
        QSize opened;
        int dates = 0;
        whenPanelShows([&](QFileDialog& dialog) {
            opened = dialog.size();
            auto* details = dialog.findChild<QTreeView*>();
            ASSERT_TRUE(details);
            dates = details->header()->sectionSize(details->header()->count() - 1);
            auto* places = dialog.findChild<QListView*>(QStringLiteral("sidebar"));
            ASSERT_TRUE(places);
            if (scale > 1.0) {
                EXPECT_GE(places->viewport()->width(), places->sizeHintForColumn(0));
            }
            dialog.reject();
        });
        EXPECT_FALSE(FolderPanel::chooseFolders(&window, {QStringLiteral("Add"), {}}));
        if (scale == 1.0) {
            standard = opened;
            standardDates = dates;
            continue;
        }
        EXPECT_GT(dates, standardDates);
        EXPECT_GT(opened.width(), standard.width());
        EXPECT_GT(opened.height(), standard.height());
    }
}

}  // namespace
}  // namespace sorvel
