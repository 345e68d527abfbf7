/*
 * Drives the folder panel from inside its own modal loop. Each test first schedules an action with
 * whenPanelShows(), then calls chooseFolders(), which returns once that action has accepted or
 * rejected the dialog. The checks on the open dialog therefore sit in the lambdas, and those on
 * the result follow the call.
 */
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

#include <QtGui/QScreen>

#include <gtest/gtest.h>

#include <vector>

namespace sorvel {
namespace {

// Acts on the panel once it is up, while its modal loop runs.
void whenPanelShows(std::function<void(QFileDialog&)> act) {
    // A zero timer fires once an event loop runs, here the panel's own. If no visible file dialog
    // is found yet, the function schedules itself again, so it must be called before the panel
    // opens, and the action runs once.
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
        // Both names go in as one string, each in quotes, which is how Qt's file dialog separates
        // several names.
        dialog.selectFile(QStringLiteral("\"Alpha\" \"Beta\""));
        // QFileDialog::accept() is protected, so it is invoked by name through the meta-object.
        QMetaObject::invokeMethod(&dialog, "accept");
    });
    const auto chosen =
        FolderPanel::chooseFolders(nullptr, {QStringLiteral("Add"), QStringLiteral("Choose folders to move")}, start);
    ASSERT_TRUE(chosen);
    ASSERT_EQ(chosen->size(), 2u);
    EXPECT_EQ((*chosen)[0].path, root.filePath(QStringLiteral("Alpha")).toStdString());
    EXPECT_EQ((*chosen)[1].path, root.filePath(QStringLiteral("Beta")).toStdString());

    // Cancelling must give a result that tests false, which callers can tell from a list of
    // folders.
    whenPanelShows([](QFileDialog& dialog) { dialog.reject(); });
    EXPECT_FALSE(FolderPanel::chooseFolders(nullptr, {QStringLiteral("Add"), {}}, start));
}

// Over a window at the larger text size the panel opens larger, its places column as wide as their names and its
// columns beside the names as wide as their titles, and the same size again when opened again.
TEST(FolderPanel, OpensLargerAtTheLargerTextSize) {
    std::vector<QSize> opened;
    std::vector<int> dates;
    // The first pass is the baseline, the second opens larger, and the third repeats the second to
    // show that the size holds.
    for (const double scale : {1.0, 1.3, 1.3}) {
        QWidget window;
        Environment::setTextScale(&window, scale);
        window.show();
        whenPanelShows([&](QFileDialog& dialog) {
            opened.push_back(dialog.size());
            // The larger size must still fit the screen's usable area, so both dimensions are
            // checked at each scale.
            const QSize room = dialog.screen()->availableGeometry().size();
            EXPECT_LE(dialog.height(), room.height());
            EXPECT_LE(dialog.width(), room.width());
            auto* places = dialog.findChild<QListView*>(QStringLiteral("sidebar"));
            auto* details = dialog.findChild<QTreeView*>();
            ASSERT_TRUE(places && details);
            const int last = details->header()->count() - 1;
            dates.push_back(details->header()->sectionSize(last));
            // Column widths are checked against their contents just at the larger scale; the
            // baseline pass merely records its sizes.
            if (scale > 1.0) {
                EXPECT_GE(places->viewport()->width(), places->sizeHintForColumn(0));
                EXPECT_GE(dates.back(), details->header()->sectionSizeHint(last));
            }
            // Ends the modal loop; without it chooseFolders() below would not return.
            dialog.reject();
        });
        EXPECT_FALSE(FolderPanel::chooseFolders(&window, {QStringLiteral("Add"), {}}));
    }
    // Confirms that the action ran in each of the three passes before the entries are indexed.
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_GT(opened[1].width(), opened[0].width());
    EXPECT_GT(opened[1].height(), opened[0].height());
    // A panel that scaled its last size again would fail here, growing by 1.3 times 1.3, or 1.69,
    // on the third pass.
    EXPECT_EQ(opened[2], opened[1]);
    EXPECT_EQ(dates[2], dates[1]);
}

}  // namespace
}  // namespace sorvel
