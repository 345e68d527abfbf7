// The user defaults of the menu-bar extra: whether it is shown, and which of its meters, with their defaults.
#pragma once

#include <string_view>

namespace sorvel::MenuBarPreferences {

inline constexpr std::string_view monitorKey = "menuBarMonitor";
inline constexpr std::string_view showStorageKey = "menuBarShowStorage";
inline constexpr std::string_view showMemoryKey = "menuBarShowMemory";
inline constexpr std::string_view showCPUKey = "menuBarShowCPU";
inline constexpr std::string_view lowSpaceWarningKey = "menuBarLowSpaceWarning";

inline constexpr bool monitorDefault = false;
inline constexpr bool showStorageDefault = true;
inline constexpr bool showMemoryDefault = false;
inline constexpr bool showCPUDefault = false;
inline constexpr bool lowSpaceWarningDefault = true;

}  // namespace sorvel::MenuBarPreferences
