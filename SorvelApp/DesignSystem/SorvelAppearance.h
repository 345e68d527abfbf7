// The application's appearance setting ("appearance": "system", "light" or "dark") turned into the
// colour scheme of a window's content; "system" follows the desktop's preference.
#pragma once

#include "SorvelApp/DesignSystem/Logic/DisplayPreferenceKeys.h"
#include "SorvelApp/Toolkit/DynamicColor.h"

#include <optional>
#include <string>
#include <string_view>

class QWidget;

namespace sorvel {

class UserDefaults;

namespace SorvelAppearance {
// "system" (the default, also when nothing is stored) follows the desktop, exactly "dark" is dark, and any other
// value (a "Dark" written by hand included) is light.
ColorScheme colorScheme(const std::optional<std::string>& stored, ColorScheme system);
// Keeps root's colour scheme equal to the setting, following both it and the desktop.
void apply(QWidget* root, UserDefaults& defaults);
}  // namespace SorvelAppearance

}  // namespace sorvel
