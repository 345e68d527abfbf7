// A value that tells its observers of every assignment, also of a value equal to the one it had, the
// way the controllers' published members behave. Main-thread only: no locking.
#pragma once

#include <utility>

#include "platform/ObserverList.h"

namespace sorvel {

template <typename T>
class Published {
public:
    using Observer = typename ObserverList<T>::Observer;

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
        observers_.notify(value_);
    }
    Published& operator=(T value) {
        set(std::move(value));
        return *this;
    }
    // Changes the value in place and notifies as an assignment does: a large value need not be copied whole to
    // change a part of it.
    template <class Change>
    void modify(Change&& change) {
        std::forward<Change>(change)(value_);
        observers_.notify(value_);
    }
    // Assigns and notifies as `set` does, and hands back the value it replaced, for the caller to let go of where
    // it chooses (a large one away from the main thread).
    [[nodiscard]] T exchange(T value) {
        T old = std::exchange(value_, std::move(value));
        observers_.notify(value_);
        return old;
    }

    // The current value is delivered at once, then every assignment.
    [[nodiscard]] Subscription subscribe(Observer observer) {
        auto subscription = observers_.add(observer);
        observer(value_);
        return subscription;
    }
    // Only later assignments are delivered.
    [[nodiscard]] Subscription observeChanges(Observer observer) { return observers_.add(std::move(observer)); }

private:
    T value_{};
    ObserverList<T> observers_;
};

}  // namespace sorvel
