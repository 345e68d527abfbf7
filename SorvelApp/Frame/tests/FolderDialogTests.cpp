// The folder panels open in the folder they are given, else in the home folder, never in whatever folder the
// process was started from.
#include "SorvelApp/Frame/FolderDialog.h"
#include "SorvelApp/Shared/FolderPanel.h"
#include "SorvelApp/tests/AppTestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>

#include <gtest/gtest.h>

#include <functional>

namespace sorvel {
namespace {

// The folder the panel showed when it opened; it is then cancelled.
QString openedIn(const std::function<void()>& present) {
    QString folder;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            folder = dialog->directory().absolutePath();
            dialog->reject();
        }
    });
    poll.start(10);
    present();
    return folder;
}

TEST(FolderPanels, OpenInTheGivenFolderElseInTheHomeFolder) {
    QTemporaryDir startedFrom;
    QTemporaryDir given;
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(startedFrom.path()));
    const QString home = QDir(QDir::homePath()).absolutePath();
    const std::string givenPath = given.path().toStdString();
    struct Case {
        const char* what;
        std::function<void()> present;
        QString expected;
    };
    const Case cases[] = {
        {"one folder", [] { EXPECT_EQ(FolderDialog::choose(nullptr, std::nullopt), std::nullopt); }, home},
        {"one folder in a given place", [&] { EXPECT_EQ(FolderDialog::choose(nullptr, givenPath), std::nullopt); },
         given.path()},
        {"several folders", [] { EXPECT_EQ(FolderPanel::chooseFolders(nullptr, {}), std::nullopt); }, home},
        {"several folders in a given place",
         [&] { EXPECT_EQ(FolderPanel::chooseFolders(nullptr, {}, FileURL(givenPath, true)), std::nullopt); },
         given.path()},
    };
    for (const Case& each : cases) EXPECT_EQ(openedIn(each.present), each.expected) << each.what;
    QDir::setCurrent(before);
}

}  // namespace
}  // namespace sorvel
