// What the startup items section shows: its fixed texts, its button and the line above an inspection's result.
#pragma once

#include "vitals/StartupSnapshot.h"

#include <QtCore/QString>

#include <functional>
#include <optional>

namespace sorvel::StartupInspectionPresenter {

inline const QString title = QStringLiteral("Startup & background items");
inline const QString inspectTip = QStringLiteral("Read accessible launch configuration files. No items are changed.");
inline const QString description = QStringLiteral(
    "Read-only inspection of your and shared LaunchAgents and shared LaunchDaemons. This is a partial inventory, not "
    "the complete Login Items list. Use System Settings to review and manage login items and background "
    "permissions.");
inline const QString progress = QStringLiteral("Inspecting configuration files\u2026");
inline const QString empty =
    QStringLiteral("No configuration files found in the inspected folders. Other login items may still exist.");
inline const QString disclaimer = QStringLiteral(
    "A configuration file does not prove an item is enabled, running or slowing your Mac. Manage these items in "
    "System Settings.");
inline const QString openLoginItems = QStringLiteral("Open Login Items");
inline constexpr const char* loginItemsURL = "x-apple.systempreferences:com.apple.LoginItems-Settings.extension";

// "Inspect" before the first result, "Refresh" after.
QString buttonTitle(bool hasSnapshot);
// "Inspected <date> · <n> configuration files", the date as `date` writes it.
QString dateLine(const StartupSnapshot& snapshot,
                 const std::function<QString(std::chrono::system_clock::time_point)>& date);
// The entry's first line: its label, else its file name as a list shows it.
QString entryTitle(const StartupEntry& entry);
// "<folder title> · <file name>".
QString entryPlace(const StartupEntry& entry);

}  // namespace sorvel::StartupInspectionPresenter
