// The updates section of the settings window: the version with "Check for Updates…", the automatic-checks
// switch and the updater's one-line status. Follows the one updater of the run.
#pragma once

#include "SorvelApp/Toolkit/Box.h"

#include <functional>
#include <string>

namespace sorvel {

class SorvelButton;
class SorvelSwitchToggle;
class SorvelUpdater;
class Text;

class SorvelUpdateSettings : public Box {
    Q_OBJECT

public:
    // `checkForUpdates`: the menu command's action (which explains when updates are unavailable).
    SorvelUpdateSettings(SorvelUpdater& updates, const std::string& version, std::function<void()> checkForUpdates,
                         QWidget* parent = nullptr);

    SorvelButton* checkButton() const { return check_; }
    SorvelSwitchToggle* automaticSwitch() const { return automatic_; }
    Text* statusText() const { return status_; }

private:
    void refresh();

    SorvelUpdater& updates_;
    SorvelButton* check_;
    SorvelSwitchToggle* automatic_;
    Text* status_;
};

}  // namespace sorvel
