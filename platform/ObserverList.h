// The observers of one Published value or Event: each added one is told until its Subscription ends. Main-thread
// only: no locking.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>

#include "platform/Subscription.h"

namespace sorvel {

template <typename T>
class ObserverList {
public:
    using Observer = std::function<void(const T&)>;

    [[nodiscard]] Subscription add(Observer observer) {
        const auto id = nextID_++;
        (*observers_)[id] = std::move(observer);
        return Subscription([weak = std::weak_ptr(observers_), id] {
            if (auto observers = weak.lock()) observers->erase(id);
        });
    }

    // In the order they were added; an observer may add or cancel another meanwhile.
    void notify(const T& value) const {
        const auto observers = *observers_;
        for (const auto& [id, observer] : observers) {
            if (observers_->count(id) != 0) observer(value);
        }
    }

private:
    std::shared_ptr<std::map<std::uint64_t, Observer>> observers_ =
        std::make_shared<std::map<std::uint64_t, Observer>>();
    std::uint64_t nextID_ = 0;
};

}  // namespace sorvel
