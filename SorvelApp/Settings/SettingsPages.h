// The sections of each tab of the settings window, built once into the tab's column.
#pragma once

#include <functional>
#include <string>

class QWidget;

namespace sorvel {

class Box;
class SettingsController;

namespace SettingsPages {

void addGeneral(Box* column, SettingsController& controller);
void addScanAndSafety(Box* column, SettingsController& controller, const std::string& home,
                      const std::function<QWidget*(QWidget* parent)>& makeSecurityOverview);
void addPrivacy(Box* column, SettingsController& controller);

}  // namespace SettingsPages

}  // namespace sorvel
