/*
 * Builds the settings rows that choose which menu-bar meters and warnings are on. One static table
 * drives a loop that makes a title, a detail line and a switch per entry, and ties each switch to
 * its stored key in both directions. A last binding watches the monitor's own key and locks or
 * unlocks the switches together. The store passed in is the shared state, so two copies of this
 * list over the same store stay in step.
 */
#include "SorvelApp/MenuBar/SorvelMenuBarPreferences.h"

#include "SorvelApp/DesignSystem/SorvelDivider.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SorvelSwitchToggle.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Shared/Logic/MenuBarPreferences.h"
#include "SorvelApp/Toolkit/Accessibility.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/Toolkit/UserDefaultBinding.h"
#include "platform/UserDefaults.h"

namespace sorvel {

// The order here is the order on screen and the index into toggles_, so the lock loop and callers
// of toggles() depend on it. A new entry also needs the array sizes in the header raised.
const std::array<SorvelMenuBarPreferences::Setting, 4> SorvelMenuBarPreferences::settings{{
    {MenuBarPreferences::showStorageKey, MenuBarPreferences::showStorageDefault, "Free space",
     "Available space on your startup disk."},
    {MenuBarPreferences::showMemoryKey, MenuBarPreferences::showMemoryDefault, "Memory in use",
     "Percentage of physical memory in use."},
    {MenuBarPreferences::showCPUKey, MenuBarPreferences::showCPUDefault, "Processor load",
     "Off by default. Usage across all processor cores."},
    {MenuBarPreferences::lowSpaceWarningKey, MenuBarPreferences::lowSpaceWarningDefault, "Low-space warning",
     "Show a warning in the panel below 15 GB free."},
}};

// The store is captured by reference in the write handlers, so it must outlive this widget.
SorvelMenuBarPreferences::SorvelMenuBarPreferences(UserDefaults& defaults, QWidget* parent)
    : Box(Axis::vertical, Qt::AlignLeft, 16, parent) {
    setObjectName(QStringLiteral("menu-bar-preferences"));
    padding(20);
    add(new Text(
        QStringLiteral("SHOW IN THE MENU BAR"),
        TextStyle{.size = 11, .weight = FontWeight::semibold, .tracking = 1, .color = SorvelPalette::inkMuted}));
    for (std::size_t index = 0; index < settings.size(); ++index) {
        const Setting& setting = settings[index];
        // Dividers go between rows only: four settings get three.
        if (index > 0) add(fillWidth(sorvelDivider()));
        auto* title = new Text(QString::fromUtf8(setting.title), TextStyle{.size = 13, .weight = FontWeight::medium});
        auto* detail = new Text(QString::fromUtf8(setting.detail),
                                TextStyle{.size = 11, .color = SorvelPalette::inkMuted, .wraps = true});
        // The switch's own label is hidden because the left column already shows the title; the
        // accessible label set below still names it for screen readers.
        auto* toggle = new SorvelSwitchToggle(QString::fromUtf8(setting.title), SorvelPalette::violet);
        toggle->label()->hide();
        toggle->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // A string_view need not end in a null byte, so the length is passed along.
        toggle->setObjectName(QString::fromUtf8(setting.key.data(), static_cast<qsizetype>(setting.key.size())));
        Accessibility::setLabel(toggle, QString::fromUtf8(setting.title));
        toggles_[index] = toggle;
        auto* texts = fillWidth(VStack(Qt::AlignLeft, 4, {title, detail}));
        add(fillWidth(HStack(Qt::AlignVCenter, 16, {texts, toggle})));
        UserDefaultBinding::bind(toggle, defaults, std::string(setting.key),
                                 [toggle, fallback = setting.fallback](const UserDefaultBinding& binding) {
                                     toggle->setOn(binding.boolValue(fallback));
                                 });
        // The other direction: a click is stored, and the binding then reports the new value back.
        // This settles because toggled is emitted only when the state really changes.
        connect(toggle, &QAbstractButton::toggled, toggle,
                [&defaults, key = setting.key](bool on) { defaults.set(key, PropertyListValue(on)); });
    }
    auto* footer = new Text(
        QStringLiteral("Enable the menu bar monitor above to use these meters. With every meter off, only the cat icon "
                       "is shown. System readings update every 5 seconds, or every second while the panel is open. "
                       "App memory is read only while open. Readings stay on this Mac; no files are scanned."),
        TextStyle{.size = 11, .color = SorvelPalette::inkMuted, .wraps = true});
    add(fillWidth(footer));
    // Only read here: the switch above the list turns the extra on and off.
    UserDefaultBinding::bind(this, defaults, std::string(MenuBarPreferences::monitorKey),
                             [this](const UserDefaultBinding& binding) {
                                 // Runs once at binding time as well as on later changes, so it
                                 // must stay after the loop that fills toggles_; before it the
                                 // pointers are still null.
                                 for (auto* toggle : toggles_)
                                     toggle->setEnabled(binding.boolValue(MenuBarPreferences::monitorDefault));
                             });
}

}  // namespace sorvel
