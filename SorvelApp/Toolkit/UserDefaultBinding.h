// A user default published to the interface: reads one key of a store and announces each change of
// it on the main thread, so that what reads the key is rendered again.
#pragma once

#include "platform/Lifetime.h"
#include "platform/UserDefaults.h"

#include <QtCore/QObject>

#include <functional>
#include <optional>
#include <string>

namespace sorvel {

class UserDefaultBinding : public QObject {
    Q_OBJECT

public:
    UserDefaultBinding(UserDefaults& defaults, std::string key, QObject* parent = nullptr);
    ~UserDefaultBinding() override;

    const std::string& key() const { return key_; }
    UserDefaults& defaults() const { return defaults_; }
    bool boolValue(bool fallback = false) const;
    std::optional<std::string> stringValue() const;
    std::int64_t integerValue(std::int64_t fallback = 0) const;

    // Runs action now and after every change of the key, for as long as owner lives.
    static UserDefaultBinding* bind(QObject* owner, UserDefaults& defaults, std::string key,
                                    std::function<void(const UserDefaultBinding&)> action);

signals:
    void changed();

private:
    UserDefaults& defaults_;
    std::string key_;
    UserDefaults::Subscription subscription_;
    Lifetime lifetime_;
};

}  // namespace sorvel
