/*
 * Binds one stored string to the root widget: the callback turns it into a scale through
 * TextSize::scaleForStoredValue and sets that on the same root, which it holds as a raw pointer.
 */
#include "SorvelApp/DesignSystem/SorvelTextSizePreference.h"

#include "SorvelApp/DesignSystem/Logic/SorvelTextSize.h"
#include "SorvelApp/Toolkit/Environment.h"
#include "SorvelApp/Toolkit/UserDefaultBinding.h"

#include <QtWidgets/QWidget>

namespace sorvel {

void SorvelTextSizePreference::apply(QWidget* root, UserDefaults& defaults) {
    UserDefaultBinding::bind(root, defaults, std::string(TextSize::defaultsKey),
                             [root](const UserDefaultBinding& binding) {
                                 Environment::setTextScale(root, TextSize::scaleForStoredValue(binding.stringValue()));
                             });
}

}  // namespace sorvel
