// Something that happens, told to every subscriber at the time, with no value kept in between: the counterpart of
// Published for announcements (a cleanup run ended) rather than state. Main-thread only: no locking.
#pragma once

#include <utility>

#include "platform/ObserverList.h"

namespace sorvel {

template <typename T>
class Event {
public:
    using Observer = typename ObserverList<T>::Observer;

    Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    // Tells every subscriber, in subscription order (not "emit": Qt defines that word).
    void notify(const T& value) const { observers_.notify(value); }
    [[nodiscard]] Subscription subscribe(Observer observer) { return observers_.add(std::move(observer)); }

private:
    ObserverList<T> observers_;
};

}  // namespace sorvel
