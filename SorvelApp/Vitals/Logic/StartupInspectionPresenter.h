// What the startup items section shows: its fixed texts, its button and the line above an inspection's result.
#pragma once

#include "vitals/StartupSnapshot.h"

#include <chrono>
#include <functional>
#include <string>

namespace sorvel::StartupInspectionPresenter {

inline constexpr const char* title = "Startup & background items";
inline constexpr const char* inspectTip = "Read accessible launch configuration files. No items are changed.";
inline constexpr const char* description =
    "Read-only inspection of your and shared LaunchAgents and shared LaunchDaemons. This is a partial inventory, not "
    "the complete Login Items list. Use System Settings to review and manage login items and background "
    "permissions.";
inline constexpr const char* progress = "Inspecting configuration files\u2026";
inline constexpr const char* empty =
    "No configuration files found in the inspected folders. Other login items may still exist.";
inline constexpr const char* disclaimer =
    "A configuration file does not prove an item is enabled, running or slowing your Mac. Manage these items in "
    "System Settings.";
inline constexpr const char* openLoginItems = "Open Login Items";
inline constexpr const char* loginItemsURL = "x-apple.systempreferences:com.apple.LoginItems-Settings.extension";

// "Inspect" before the first result, "Refresh" after.
std::string buttonTitle(bool hasSnapshot);
// "Inspected <date> · <n> configuration files", the date as `date` writes it.
std::string dateLine(const StartupSnapshot& snapshot,
                     const std::function<std::string(std::chrono::system_clock::time_point)>& date);
// The entry's first line: its label, else its file name as a list shows it.
std::string entryTitle(const StartupEntry& entry);
// "<folder title> · <file name>".
std::string entryPlace(const StartupEntry& entry);

}  // namespace sorvel::StartupInspectionPresenter
