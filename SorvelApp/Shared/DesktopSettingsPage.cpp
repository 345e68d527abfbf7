/*
 * Opens a page of a settings program installed on the desktop. The page lists are candidates in
 * order of preference; openDesktopSettings looks each program up on PATH and hands the first one
 * found, with its page's arguments, to the starter it was given.
 */
#include "SorvelApp/Shared/DesktopSettingsPage.h"

#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QStringList>

namespace sorvel {

const std::vector<DesktopSettingsPage>& DesktopSettingsPage::privacy() {
    static const std::vector<DesktopSettingsPage> pages{{"gnome-control-center", {"privacy"}}};
    return pages;
}

const std::vector<DesktopSettingsPage>& DesktopSettingsPage::startupItems() {
    static const std::vector<DesktopSettingsPage> pages{
        {"gnome-control-center", {"applications"}},
        {"systemsettings", {"kcm_autostart"}},
    };
    return pages;
}

bool startDetachedProgram(const std::string& path, const std::vector<std::string>& arguments) {
    QStringList list;
    for (const std::string& argument : arguments) list << QString::fromStdString(argument);
    return QProcess::startDetached(QString::fromStdString(path), list);
}

bool openDesktopSettings(const std::vector<DesktopSettingsPage>& pages, const ProgramStarter& start) {
    // Calling an empty std::function would throw, so a missing starter counts as nothing opened.
    if (!start) return false;
    for (const DesktopSettingsPage& page : pages) {
        const QString path = QStandardPaths::findExecutable(QString::fromStdString(page.program));
        // The first program found decides the result: when it does not start, later pages are not
        // tried.
        if (!path.isEmpty()) return start(path.toStdString(), page.arguments);
    }
    return false;
}

}  // namespace sorvel
