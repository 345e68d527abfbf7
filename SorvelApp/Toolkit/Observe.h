// How a view follows a controller: subscriptions to the controller's published values that end when the QObject
// they are bound to goes. The one way state reaches a widget; nothing re-declares a controller's members as
// signals.
#pragma once

#include "platform/Published.h"
#include "platform/Subscription.h"

#include <cstddef>
#include <tuple>
#include <utility>

class QObject;

namespace sorvel::Observe {

// Keeps the subscription until `owner` is destroyed.
void keep(QObject* owner, Subscription subscription);

namespace detail {

template <class Values, class Changed, std::size_t... I>
void observeEach(QObject* owner, Values& values, const Changed& changed, std::index_sequence<I...>) {
    (keep(owner, std::get<I>(values).observeChanges([changed](const auto&) { changed(); })), ...);
}

}  // namespace detail

// `changes(owner, a, b, …, changed)`: calls `changed` after every assignment of any of the published values,
// while `owner` lives.
template <class... Arguments>
void changes(QObject* owner, Arguments&&... arguments) {
    static_assert(sizeof...(Arguments) >= 2, "one published value or more, then what to call");
    auto all = std::forward_as_tuple(std::forward<Arguments>(arguments)...);
    const auto& changed = std::get<sizeof...(Arguments) - 1>(all);
    detail::observeEach(owner, all, changed, std::make_index_sequence<sizeof...(Arguments) - 1>{});
}

}  // namespace sorvel::Observe
