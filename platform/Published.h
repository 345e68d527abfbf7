// A value that tells its observers when an assignment changes it: a value that compares equal to the one it had
// tells no one, so a view following it does no work for nothing. A type without == tells of every assignment.
// Main-thread only: no locking.
#pragma once

#include <concepts>
#include <ranges>
#include <type_traits>
#include <utility>

#include "platform/ObserverList.h"

namespace sorvel {

namespace detail {

// Whether two values compare with ==. A standard container, optional or pair declares == whatever its elements do,
// so those are looked into.
template <class T>
constexpr bool comparesEqual() {
    if constexpr (!std::equality_comparable<T>) {
        return false;
    } else if constexpr (requires {
                             typename T::first_type;
                             typename T::second_type;
                         }) {
        return comparesEqual<typename T::first_type>() && comparesEqual<typename T::second_type>();
    } else if constexpr (requires(const T& value) {
                             typename T::value_type;
                             value.has_value();
                         }) {
        return comparesEqual<typename T::value_type>();
    } else if constexpr (std::ranges::range<T> && requires { typename T::value_type; }) {
        return comparesEqual<std::remove_cv_t<typename T::value_type>>();
    } else {
        return true;
    }
}

}  // namespace detail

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

    // An assignment that changes the value notifies, in subscription order; an observer may subscribe or cancel
    // meanwhile.
    void set(T value) {
        if (same(value)) return;
        value_ = std::move(value);
        observers_.notify(value_);
    }
    Published& operator=(T value) {
        set(std::move(value));
        return *this;
    }
    // Changes the value in place and notifies, whatever changed: a large value need not be copied whole to change a
    // part of it, nor compared with a copy.
    template <class Change>
    void modify(Change&& change) {
        std::forward<Change>(change)(value_);
        observers_.notify(value_);
    }
    // Assigns and notifies as `set` does, and hands back the value it replaced, for the caller to let go of where
    // it chooses (a large one away from the main thread); an equal value is handed back untouched.
    [[nodiscard]] T exchange(T value) {
        if (same(value)) return value;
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
    // Not inlined: GCC 12 warns of an uninitialized read in a string compared where a temporary was moved in.
    [[gnu::noinline]] bool same(const T& value) const {
        if constexpr (detail::comparesEqual<T>())
            return value == value_;
        else
            return false;
    }

    T value_{};
    ObserverList<T> observers_;
};

}  // namespace sorvel
