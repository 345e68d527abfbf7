// A node id with an identity, so that a sheet can be presented for it: equal ids are the same item.
#pragma once

#include "model/NodeID.h"

namespace sorvel {

struct IdentifiableNodeID {
    NodeID id = invalidNodeID;

    bool operator==(const IdentifiableNodeID&) const = default;
};

}  // namespace sorvel
