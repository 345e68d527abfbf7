// Computes the inspector's largest children off the main thread and keeps them with the tree, node and
// size mode they were computed for, so a list is only ever shown for the key it belongs to. Made by the frame's
// catalogue with the Files screen's other controllers; the inspector draws it and forwards its requests.
#pragma once

#include "platform/LatestTask.h"
#include "SorvelApp/Explore/Logic/StoreIdentity.h"
#include "model/NodeID.h"
#include "model/SizeMode.h"
#include "platform/Published.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace sorvel {

class LargestChildrenLoader {
public:
    struct Key {
        StoreIdentity store;
        NodeID node = invalidNodeID;
        SizeMode mode = SizeMode::physical;
        bool operator==(const Key&) const = default;
    };

    LargestChildrenLoader(MainThreadExecutor& executor, BackgroundRunner background);

    // Counts the lists stored, on the main thread; written here only.
    Published<std::uint64_t> revision{0};

    // Starts a computation when the key differs from the last one asked for; a node outside the tree
    // asks for nothing.
    void request(const std::shared_ptr<const NodeStore>& store, NodeID node, SizeMode mode);
    // The list computed for exactly this key; empty while none is.
    std::vector<NodeID> children(const std::shared_ptr<const NodeStore>& store, NodeID node, SizeMode mode) const;

private:
    LatestTask task_;
    std::optional<Key> requested_;
    Key computedKey_;
    std::vector<NodeID> computed_;
};

}  // namespace sorvel
