#include "SorvelApp/Shared/DesktopOpening.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Toolkit/Popover.h"
#include "SorvelApp/tests/AppTestSupport.h"
#include "SorvelApp/tests/PrivateBus.h"
#include "platform/tests/ScratchFolder.h"

#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusVirtualObject>
#include <QtGui/QCursor>
#include <QtGui/QWindow>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <gtest/gtest.h>

namespace sorvel {
namespace {

// The texts name what did not open, and for a reveal where it is, so the person can go there themselves.
TEST(DesktopOpening, TheTextsSayWhatDidNotOpenAndWhy) {
    const struct {
        QString text;
        QString expected;
    } cases[] = {
        {DesktopOpening::noProgramText(FileURL("/home/ada/Holiday 2024", true), true),
         QStringLiteral("\u201CHoliday 2024\u201D didn't open. No program on this computer opens folders.")},
        {DesktopOpening::noProgramText(FileURL("/home/ada/report.txt"), false),
         QStringLiteral("\u201Creport.txt\u201D didn't open. No program on this computer opens it.")},
        {DesktopOpening::notShownText(FileURL("/home/ada/Movies/clip.mp4")),
         QStringLiteral("Sorvel couldn't show \u201Cclip.mp4\u201D: no file manager on this computer answered. It's in "
                        "/home/ada/Movies.")},
        {DesktopOpening::systemSettingsText(QStringLiteral("Login Items")),
         QStringLiteral(
             "System Settings could not be opened. Open it from the Apple menu and search for Login Items.")},
        {DesktopOpening::pageText(), QStringLiteral("The page could not be opened. Check your default browser.")},
    };
    for (const auto& c : cases) EXPECT_EQ(c.text, c.expected);
}

// org.freedesktop.FileManager1 as far as opening a folder uses it.
class FakeFileManager : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() != QLatin1String("ShowFolders")) return false;
        shown.append(message.arguments().value(0).toStringList());
        connection.send(message.createReply());
        return true;
    }
    QStringList shown;
};

// No program here opens folders (offscreen): a folder is then shown by the file manager on the session bus, and only
// when one answers does it count as opened; without a bus nothing is asked.
TEST(DesktopOpening, AFolderNoProgramOpensIsShownByTheFileManagerOnTheBus) {
    test::PrivateBus bus;
    QDBusConnection client = bus.connect(QStringLiteral("folder-client"));
    QDBusConnection server = bus.connect(QStringLiteral("folder-manager"));
    ASSERT_TRUE(client.isConnected() && server.isConnected());
    testing::ScratchFolder scratch;
    const FileURL folder(scratch.folder("Holiday 2024"), true);
    QObject context;
    std::vector<bool> answers;
    const auto open = [&](const QDBusConnection& on) {
        DesktopOpening::openFolder(
            folder, &context, [&](bool opened) { answers.push_back(opened); }, on);
    };

    open(QDBusConnection(QStringLiteral("never-connected")));
    ASSERT_TRUE(test::waitUntil([&] { return answers.size() == 1; }, 10'000));
    EXPECT_FALSE(answers[0]) << "without a bus nothing shows it";

    open(client);
    ASSERT_TRUE(test::waitUntil([&] { return answers.size() == 2; }, 10'000));
    EXPECT_FALSE(answers[1]) << "no file manager on the bus";

    FakeFileManager manager;
    ASSERT_TRUE(server.registerVirtualObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager));
    ASSERT_TRUE(server.registerService(QStringLiteral("org.freedesktop.FileManager1")));
    open(client);
    ASSERT_TRUE(test::waitUntil([&] { return answers.size() == 3; }, 10'000));
    EXPECT_TRUE(answers[2]);
    ASSERT_EQ(manager.shown.size(), 1);
    EXPECT_EQ(QUrl(manager.shown.front()).toLocalFile().toStdString(), folder.path);

    // Asked while no window is active: the answer still comes.
    DesktopOpening::openFolder(
        folder, nullptr, [&](bool opened) { answers.push_back(opened); }, client);
    ASSERT_TRUE(test::waitUntil([&] { return answers.size() == 4; }, 10'000));
    EXPECT_TRUE(answers[3]);
}

// A pane of System Settings never opens here: the control that asked for it gets a note in its window that says so.
TEST(DesktopOpening, WhatDoesNotOpenIsSaidInANoteByTheControl) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* button = new QPushButton(QStringLiteral("Open Login Items"));
    layout->addWidget(button);
    window.resize(400, 200);
    window.show();
    const QString text = DesktopOpening::systemSettingsText(QStringLiteral("Login Items"));
    EXPECT_FALSE(
        DesktopOpening::openAddress("x-apple.systempreferences:com.apple.LoginItems-Settings.extension", button, text));
    const auto notes = window.findChildren<Popover*>();
    ASSERT_EQ(notes.size(), 1);
    EXPECT_TRUE(notes.front()->isVisible());
    EXPECT_EQ(notes.front()->accessibleName(), QStringLiteral("Nothing opened"));
    const auto* message = notes.front()->findChild<Text*>();
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text(), text);
    notes.front()->close();
}

// A control at the window's bottom edge (Activity's "Open Login Items"): the note opens above the pointer rather than
// past the window's edge, where the screen's edge would cut it.
TEST(DesktopOpening, ANoteForAControlAtTheBottomStaysInsideTheWindow) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->addStretch();
    auto* button = new QPushButton(QStringLiteral("Open Login Items"));
    layout->addWidget(button);
    window.setGeometry(100, 100, 420, 240);
    window.show();
    for (const bool pointerInWindow : {true, false}) {
        SCOPED_TRACE(pointerInWindow ? "pointer on the control" : "pointer elsewhere");
        QCursor::setPos(pointerInWindow ? button->mapToGlobal(button->rect().center()) : QPoint(700, 500));
        DesktopOpening::sayNotOpened(button, DesktopOpening::systemSettingsText(QStringLiteral("Login Items")));
        const auto notes = window.findChildren<Popover*>();
        ASSERT_FALSE(notes.empty());
        const QRect note = notes.back()->frameGeometry();
        EXPECT_TRUE(window.frameGeometry().contains(note))
            << "note " << note.top() << ".." << note.bottom() << ", window " << window.frameGeometry().top() << ".."
            << window.frameGeometry().bottom();
        delete notes.back();
    }
}

// A note said in a window (Settings' "could not be opened") goes when that window closes or hides: the window
// manager leaves a tool window of a hidden window up, past the edge of the window under it. An answer that comes
// after its window went is not said in another.
TEST(DesktopOpening, ANoteGoesWithItsWindow) {
    QWidget main;
    main.setGeometry(100, 100, 500, 300);
    main.show();
    main.activateWindow();
    const QString text = DesktopOpening::systemSettingsText(QStringLiteral("Login Items"));
    for (const bool closed : {true, false}) {
        SCOPED_TRACE(closed ? "closed" : "hidden");
        QWidget settings;
        auto* layout = new QVBoxLayout(&settings);
        auto* button = new QPushButton(QStringLiteral("Open Login Items"));
        layout->addWidget(button);
        settings.setGeometry(300, 200, 420, 240);
        settings.show();
        test::processEvents();
        DesktopOpening::sayNotOpened(button, text);
        const QPointer<Popover> note = settings.findChild<Popover*>();
        ASSERT_FALSE(note.isNull());
        ASSERT_TRUE(note->windowHandle() != nullptr && note->windowHandle()->isVisible());

        if (closed) {
            settings.close();
        } else {
            settings.hide();
        }
        test::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(note.isNull() || note->windowHandle() == nullptr || !note->windowHandle()->isVisible())
            << "the note stayed up without its window";

        DesktopOpening::sayNotOpened(button, text);
        for (const Popover* late : settings.findChildren<Popover*>() + main.findChildren<Popover*>())
            EXPECT_FALSE(late->isVisible()) << "an answer for a window that went was said";
    }
}

}  // namespace
}  // namespace sorvel
