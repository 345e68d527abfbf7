// The application's windows beside the main one: settings, the menu-bar settings and the acknowledgements. Each
// is a new top-level window with the user's text size; the caller keeps and shows it.
#pragma once

#include "SorvelApp/Settings/SorvelSettings.h"

class QWidget;

namespace sorvel {

class UserDefaults;

namespace AuxiliaryWindows {

// The settings window on its services, opening on "General".
QWidget* settings(SorvelSettings::Services services, UserDefaults& defaults);
// The switch of the menu-bar extra, stored in the defaults the extra follows.
QWidget* menuBarSettings(UserDefaults& defaults);
QWidget* acknowledgements(UserDefaults& defaults);

// A window's root: the user's text size and reduced-motion setting below it.
void applyPreferences(QWidget* root, UserDefaults& defaults);

}  // namespace AuxiliaryWindows

}  // namespace sorvel
