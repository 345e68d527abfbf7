/*
 * Ties a switch or picker to a stored setting in both directions: a change of the setting updates
 * the control, and the user's choice is written back. The callbacks hold the setting by reference,
 * so it has to outlive the control.
 */
#include "SorvelApp/Settings/SettingsBindings.h"

#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SorvelPicker.h"
#include "SorvelApp/DesignSystem/SorvelSwitchToggle.h"
#include "SorvelApp/Toolkit/Observe.h"

namespace sorvel {

SorvelSwitchToggle* boundSwitch(StoredDefault<bool>& setting, const QString& label) {
    auto* toggle = new SorvelSwitchToggle(label, SorvelPalette::violet);
    toggle->hideLabel();
    toggle->setAccessibleName(label);
    // The stored value is shown before toggled is connected, so showing it here cannot write to
    // the setting.
    toggle->setOn(setting.get());
    Observe::changes(toggle, setting.value, [toggle, &setting] { toggle->setOn(setting.get()); });
    QObject::connect(toggle, &QAbstractButton::toggled, toggle, [&setting](bool on) { setting.set(on); });
    return toggle;
}

SorvelPicker* boundPicker(StoredDefault<std::string>& setting, const QString& label,
                          const std::vector<std::pair<QString, std::string>>& options, int width) {
    auto* picker = new SorvelPicker();
    picker->setAccessibleName(label);
    for (const auto& [shown, tag] : options) picker->addItem(shown, QString::fromStdString(tag));
    picker->setFixedWidth(width);
    const auto show = [picker, &setting] {
        picker->setCurrentIndex(picker->findData(QString::fromStdString(setting.get())));
    };
    show();
    Observe::changes(picker, setting.value, show);
    // activated comes only from a user's choice, not from setCurrentIndex, so show never stores
    // anything back.
    QObject::connect(picker, &QComboBox::activated, picker, [picker, &setting](int index) {
        if (index >= 0) setting.set(picker->itemData(index).toString().toStdString());
    });
    return picker;
}

}  // namespace sorvel
