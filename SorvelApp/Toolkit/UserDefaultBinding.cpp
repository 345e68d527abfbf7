#include "SorvelApp/Toolkit/UserDefaultBinding.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaObject>
#include <QtCore/QThread>

namespace sorvel {

UserDefaultBinding::UserDefaultBinding(UserDefaults& defaults, std::string key, QObject* parent)
    : QObject(parent), defaults_(defaults), key_(std::move(key)) {
    subscription_ = defaults_.observe([announce = lifetime_.guard([this] { emit changed(); }),
                                       watched = key_](const std::string& changedKey) mutable {
        if (changedKey != watched) return;
        // Changes may come from any thread; the interface hears of them on its own.
        QCoreApplication* application = QCoreApplication::instance();
        if (application == nullptr || QThread::currentThread() == application->thread()) {
            announce();
            return;
        }
        QMetaObject::invokeMethod(application, announce, Qt::QueuedConnection);
    });
}

UserDefaultBinding::~UserDefaultBinding() { lifetime_.end(); }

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
