#include "SorvelApp/DesignSystem/SorvelReducedMotion.h"

#include "SorvelApp/Toolkit/Environment.h"
#include "SorvelApp/Toolkit/SystemAppearance.h"
#include "SorvelApp/Toolkit/UserDefaultBinding.h"

#include <QtWidgets/QWidget>

namespace sorvel {

bool ReducedMotion::isOn(const UserDefaults& defaults) {
    return ReducedMotion::effective(SystemAppearance::instance().reduceMotion(),
                                    defaults.boolForKey(ReducedMotion::defaultsKey));
}

void SorvelReducedMotionPreference::apply(QWidget* root, UserDefaults& defaults) {
    UserDefaultBinding::bind(root, defaults, std::string(ReducedMotion::defaultsKey),
                             [root](const UserDefaultBinding& binding) {
                                 // The system's own setting is added when the value is read.
                                 Environment::setReduceMotion(root, binding.boolValue(false));
                             });
}

}  // namespace sorvel
