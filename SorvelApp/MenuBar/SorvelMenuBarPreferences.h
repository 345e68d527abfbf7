// The switches that choose what the menu-bar item shows: the free-space, memory and processor meters and the
// panel's low-space warning, each bound to its stored setting. They are locked while the extra itself is off.
#pragma once

#include "SorvelApp/Toolkit/Box.h"

#include <array>
#include <string_view>

namespace sorvel {

class SorvelSwitchToggle;
class UserDefaults;

class SorvelMenuBarPreferences : public Box {
    Q_OBJECT

public:
    struct Setting {
        std::string_view key;
        bool fallback;
        const char* title;
        const char* detail;
    };
    static const std::array<Setting, 4> settings;

    explicit SorvelMenuBarPreferences(UserDefaults& defaults, QWidget* parent = nullptr);

    const std::array<SorvelSwitchToggle*, 4>& toggles() const { return toggles_; }

private:
    std::array<SorvelSwitchToggle*, 4> toggles_{};
};

}  // namespace sorvel
