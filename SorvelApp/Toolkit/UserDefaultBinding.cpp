#include "SorvelApp/Toolkit/UserDefaultBinding.h"

#include <QtCore/QMetaObject>
#include <QtCore/QPointer>

namespace sorvel {

UserDefaultBinding::UserDefaultBinding(UserDefaults& defaults, std::string key, QObject* parent)
    : QObject(parent), defaults_(defaults), key_(std::move(key)) {
    QPointer<UserDefaultBinding> self(this);
    subscription_ = defaults_.observe([self, watched = key_](const std::string& changedKey) {
        if (changedKey != watched) return;
        // Changes may come from any thread; the interface hears of them on its own.
        QObject* target = self.data();
        if (target == nullptr) return;
        QMetaObject::invokeMethod(
            target,
            [self] {
                if (self) emit self->changed();
            },
            Qt::AutoConnection);
    });
}

bool UserDefaultBinding::boolValue(bool fallback) const {
    if (!defaults_.object(key_)) return fallback;
    return defaults_.boolForKey(key_);
}

std::optional<std::string> UserDefaultBinding::stringValue() const { return defaults_.stringForKey(key_); }

std::int64_t UserDefaultBinding::integerValue(std::int64_t fallback) const {
    if (!defaults_.object(key_)) return fallback;
    return defaults_.integerForKey(key_);
}

UserDefaultBinding* UserDefaultBinding::bind(QObject* owner, UserDefaults& defaults, std::string key,
                                             std::function<void(const UserDefaultBinding&)> action) {
    auto* binding = new UserDefaultBinding(defaults, std::move(key), owner);
    QObject::connect(binding, &UserDefaultBinding::changed, owner, [binding, action] { action(*binding); });
    action(*binding);
    return binding;
}

}  // namespace sorvel
