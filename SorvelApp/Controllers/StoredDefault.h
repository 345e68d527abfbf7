// One user default read as one type, published to whoever draws it. A stored value of another type reads as the
// fallback (no conversions: "YES" is not true, 1 is not a text). The published value is assigned only when what
// the key reads as changes, whoever wrote it, so a write of an equal value, or of another key, redraws nothing.
// A change made on another thread is read again on the main thread.
#pragma once

#include "platform/MainThreadExecutor.h"
#include "platform/Lifetime.h"
#include "platform/Published.h"
#include "platform/UserDefaults.h"

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

namespace sorvel {

template <typename T>
class StoredDefault {
    static_assert(std::is_same_v<T, bool> || std::is_same_v<T, std::string> || std::is_same_v<T, std::int64_t>);

public:
    StoredDefault(UserDefaults& defaults, std::string key, T fallback, MainThreadExecutor& executor)
        : defaults_(defaults), key_(std::move(key)), fallback_(std::move(fallback)), value(read()) {
        subscription_ = defaults_.observe([this, post = lifetime_.poster(executor)](const std::string& changed) {
            if (changed == key_) post([this] { reload(); });
        });
    }
    StoredDefault(const StoredDefault&) = delete;
    StoredDefault& operator=(const StoredDefault&) = delete;

    const std::string& key() const { return key_; }
    const T& fallback() const { return fallback_; }
    const T& get() const { return value.get(); }

    // Stores the value at once; the published value follows when it differs.
    void set(const T& newValue) {
        defaults_.set(key_, PropertyListValue(newValue));
        reload();
    }
    // Reads the key again and publishes it when it changed.
    void reload() {
        T current = read();
        if (!(current == value.get())) value.set(std::move(current));
    }

    // Reads the key as this type; the fallback for a missing value or one of another type.
    static T decode(const std::optional<PropertyListValue>& stored, const T& fallback) {
        if (!stored) return fallback;
        if constexpr (std::is_same_v<T, bool>) {
            return stored->boolValue().value_or(fallback);
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
            return stored->integerValue().value_or(fallback);
        } else {
            const auto* text = stored->stringValue();
            return text ? *text : fallback;
        }
    }

private:
    T read() const { return decode(defaults_.object(key_), fallback_); }

    UserDefaults& defaults_;
    std::string key_;
    T fallback_;
    Lifetime lifetime_;
    UserDefaults::Subscription subscription_;

public:
    // Declared last: it is read from the key when made.
    Published<T> value;
};

}  // namespace sorvel
