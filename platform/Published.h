// A value that tells its observers of every assignment, also of a value equal to the one it had, the
// way the controllers' published members behave. Main-thread only: no locking.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>

#include "platform/Subscription.h"

namespace sorvel {

template <typename T>
class Published {
public:
    using Observer = std::function<void(const T&)>;

    Published() = default;
    explicit Published(T initial) : value_(std::move(initial)) {}
    Published(const Published&) = delete;
    Published& operator=(const Published&) = delete;

    const T& get() const { return value_; }
    const T& operator*() const { return value_; }
    const T* operator->() const { return &value_; }

    // Every assignment notifies, in subscription order; an observer may subscribe or cancel meanwhile.
    void set(T value) {
        value_ = std::move(value);
        const auto observers = *observers_;
        for (const auto& [id, observer] : observers) {
            if (observers_->count(id) != 0) observer(value_);
        }
    }
    Published& operator=(T value) {
        set(std::move(value));
        return *this;
    }

    // The current value is delivered at once, then every assignment.
    [[nodiscard]] Subscription subscribe(Observer observer) {
        const auto id = nextID_++;
        (*observers_)[id] = observer;
        observer(value_);
        return Subscription([weak = std::weak_ptr(observers_), id] {
            if (auto observers = weak.lock()) observers->erase(id);
        });
    }
    // Only later assignments are delivered.
    [[nodiscard]] Subscription observeChanges(Observer observer) {
        const auto id = nextID_++;
        (*observers_)[id] = std::move(observer);
        return Subscription([weak = std::weak_ptr(observers_), id] {
            if (auto observers = weak.lock()) observers->erase(id);
        });
    }

private:
    T value_{};
    std::shared_ptr<std::map<std::uint64_t, Observer>> observers_ =
        std::make_shared<std::map<std::uint64_t, Observer>>();
    std::uint64_t nextID_ = 0;
};

}  // namespace sorvel
