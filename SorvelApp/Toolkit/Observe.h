// How a view follows a controller: subscriptions to the controller's published values that end when the QObject
// they are bound to goes. The one way state reaches a widget; nothing re-declares a controller's members as
// signals.
#pragma once

#include "platform/Published.h"
#include "platform/Subscription.h"

#include <cstddef>
#include <functional>
#include <tuple>
#include <utility>

class QObject;
class QTimer;

namespace sorvel::Observe {

// Keeps the subscription until `owner` is destroyed.
void keep(QObject* owner, Subscription subscription);

namespace detail {

template <class Values, class Changed, std::size_t... I>
void observeEach(QObject* owner, Values& values, const Changed& changed, std::index_sequence<I...>) {
    (keep(owner, std::get<I>(values).observeChanges([changed](const auto&) { changed(); })), ...);
}

}  // namespace detail

// `changes(owner, a, b, …, changed)`: calls `changed` after every change of any of the published values,
// while `owner` lives.
template <class... Arguments>
void changes(QObject* owner, Arguments&&... arguments) {
    static_assert(sizeof...(Arguments) >= 2, "one published value or more, then what to call");
    auto all = std::forward_as_tuple(std::forward<Arguments>(arguments)...);
    const auto& changed = std::get<sizeof...(Arguments) - 1>(all);
    detail::observeEach(owner, all, changed, std::make_index_sequence<sizeof...(Arguments) - 1>{});
}

// Runs a refresh once, however many requests came before it, on a zero-interval timer rather than a posted call:
// the event loop takes input and paints between what published the values and the redraw, instead of running both
// as one stall. A handle to a timer that is a child of the owner and goes with it.
class Coalescer {
public:
    Coalescer() = default;
    Coalescer(QObject* owner, std::function<void()> refresh);

    // Schedules the refresh unless it is scheduled already.
    void request() const;
    // The owner refreshed by itself: a scheduled refresh is no longer needed.
    void drop() const;
    // Whether a refresh is scheduled.
    bool isPending() const;

private:
    QTimer* timer_ = nullptr;
};

// `coalesced(owner, a, b, …, refresh)`: calls `refresh` once after any number of assignments of the published
// values, while `owner` lives. Answers the coalescer, for other reasons to refresh.
template <class... Arguments>
Coalescer coalesced(QObject* owner, Arguments&&... arguments) {
    static_assert(sizeof...(Arguments) >= 2, "one published value or more, then what to call");
    auto all = std::forward_as_tuple(std::forward<Arguments>(arguments)...);
    const Coalescer coalescer(owner, std::get<sizeof...(Arguments) - 1>(all));
    detail::observeEach(
        owner, all, [coalescer] { coalescer.request(); }, std::make_index_sequence<sizeof...(Arguments) - 1>{});
    return coalescer;
}

}  // namespace sorvel::Observe
