#include "SorvelApp/DesignSystem/SorvelAppearance.h"

#include "SorvelApp/Toolkit/Environment.h"
#include "SorvelApp/Toolkit/SystemAppearance.h"
#include "SorvelApp/Toolkit/UserDefaultBinding.h"

#include <QtWidgets/QWidget>

namespace sorvel {

ColorScheme SorvelAppearance::colorScheme(const std::optional<std::string>& stored, ColorScheme system) {
    const std::string_view value = stored ? std::string_view(*stored) : std::string_view("system");
    if (value == "system") return system;
    if (value == "dark") return ColorScheme::dark;
    return ColorScheme::light;
}

void SorvelAppearance::apply(QWidget* root, UserDefaults& defaults) {
    auto* binding =
        UserDefaultBinding::bind(root, defaults, std::string(defaultsKey), [root](const UserDefaultBinding& b) {
            Environment::setColorScheme(root, colorScheme(b.stringValue(), SystemAppearance::instance().colorScheme()));
        });
    QObject::connect(&SystemAppearance::instance(), &SystemAppearance::changed, binding, [root, binding] {
        Environment::setColorScheme(root,
                                    colorScheme(binding->stringValue(), SystemAppearance::instance().colorScheme()));
    });
}

}  // namespace sorvel
