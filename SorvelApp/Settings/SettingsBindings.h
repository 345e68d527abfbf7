// Controls bound to one stored setting: they show its value whenever it changes and store the user's choice.
#pragma once

#include "SorvelApp/Controllers/StoredDefault.h"

#include <QtCore/QString>

#include <string>
#include <utility>
#include <vector>

namespace sorvel {

class SorvelPicker;
class SorvelSwitchToggle;

// A switch without its label on screen; the label stays its accessible name.
SorvelSwitchToggle* boundSwitch(StoredDefault<bool>& setting, const QString& label);
// A picker of (shown label, stored value) options at `width`; a stored value matching none selects nothing.
SorvelPicker* boundPicker(StoredDefault<std::string>& setting, const QString& label,
                          const std::vector<std::pair<QString, std::string>>& options, int width);

}  // namespace sorvel
