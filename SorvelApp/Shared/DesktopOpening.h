// Handing files, folders and pages to the desktop's own programs, and saying so beside the control a person used
// when nothing took them: a desktop here may have no program for folders or no browser, and never System Settings.
#pragma once

#include "platform/FileURL.h"

#include <QtCore/QString>

#include <functional>
#include <string>

class QDBusConnection;
class QObject;
class QWidget;

namespace sorvel::DesktopOpening {

// "“report.txt” didn't open. No program on this computer opens it." (for a folder: "… opens folders.")
QString noProgramText(const FileURL& item, bool folder);
// Neither a file manager nor a program for folders answered: where the item is, so the person can go there.
QString notShownText(const FileURL& item);
// A System Settings pane, which no desktop here has: where to look on a Mac instead.
QString systemSettingsText(const QString& searchTerm);
// A web page the desktop handed to no browser.
QString pageText();

// Opens a file or folder with the program the desktop has for it; false, and the note beside `near`, when none
// took it.
bool openItem(const FileURL& item, QWidget* near);
// Opens a folder with the program the desktop has for folders, else shows it through the file manager on the
// session bus (org.freedesktop.FileManager1); `done` gets whether either took it, on the main thread, unless
// `context` went first. Never waits on the bus.
void openFolder(const FileURL& folder, QObject* context, std::function<void(bool opened)> done);
// The same with the file manager looked for on `bus`.
void openFolder(const FileURL& folder, QObject* context, std::function<void(bool opened)> done,
                const QDBusConnection& bus);
// Opens `address` (a web page, or a System Settings pane, which never opens here); false, and `failure` beside
// `near`, when nothing took it.
bool openAddress(const std::string& address, QWidget* near, const QString& failure);
// Says `text` in a small note by the control a person used: at the pointer while it is in that control's window,
// else under `near`; in the active window when `near` is gone or none; not at all when `near`'s window is hidden.
// The note goes with its window.
void sayNotOpened(QWidget* near, const QString& text);

}  // namespace sorvel::DesktopOpening
