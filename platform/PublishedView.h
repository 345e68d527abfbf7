// A read-only handle on a published value someone else owns: it reads and follows the value and cannot assign it,
// so a view handed one cannot become a second writer. Cheap to copy; the value must outlive it.
#pragma once

#include "platform/Published.h"

#include <utility>

namespace sorvel {

template <typename T>
class PublishedView {
public:
    using Observer = typename Published<T>::Observer;

    // Implicit, so a service struct is filled from the owner's members as they stand.
    PublishedView(Published<T>& value) : value_(&value) {}

    const T& get() const { return value_->get(); }
    const T& operator*() const { return value_->get(); }
    const T* operator->() const { return &value_->get(); }

    [[nodiscard]] Subscription subscribe(Observer observer) const { return value_->subscribe(std::move(observer)); }
    [[nodiscard]] Subscription observeChanges(Observer observer) const {
        return value_->observeChanges(std::move(observer));
    }

private:
    Published<T>* value_;
};

}  // namespace sorvel
