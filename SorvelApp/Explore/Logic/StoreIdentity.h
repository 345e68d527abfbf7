// Names one scan tree object without keeping it alive. A tree that replaced another is never taken for
// it, even at the same address.
#pragma once

#include "model/NodeStore.h"

#include <memory>

namespace sorvel {

class StoreIdentity {
public:
    StoreIdentity() = default;
    explicit StoreIdentity(const std::shared_ptr<const NodeStore>& store) : store_(store) {}

    bool isAbsent() const { return *this == StoreIdentity(); }
    bool refersTo(const std::shared_ptr<const NodeStore>& store) const { return *this == StoreIdentity(store); }

    // The same object, or both absent.
    bool operator==(const StoreIdentity& other) const {
        return !store_.owner_before(other.store_) && !other.store_.owner_before(store_);
    }

private:
    // A weak reference keeps the control block, so its address is not reused while the identity lives.
    std::weak_ptr<const NodeStore> store_;
};

}  // namespace sorvel
