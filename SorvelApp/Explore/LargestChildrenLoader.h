// Computes the inspector's largest children off the main thread and keeps them with the tree, node and
// size mode they were computed for, so a list is only ever shown for the key it belongs to.
#pragma once

#include "SorvelApp/Explore/LatestTask.h"
#include "SorvelApp/Explore/StoreIdentity.h"
#include "model/NodeID.h"
#include "model/SizeMode.h"

#include <functional>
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

    // `changed` runs on the main thread whenever a new list is stored.
    LargestChildrenLoader(MainThreadExecutor& executor, BackgroundRunner background,
                          std::function<void()> changed = {});

    // Starts a computation when the key differs from the last one asked for; a node outside the tree
    // asks for nothing.
    void request(const std::shared_ptr<const NodeStore>& store, NodeID node, SizeMode mode);
    // The list computed for exactly this key; empty while none is.
    std::vector<NodeID> children(const std::shared_ptr<const NodeStore>& store, NodeID node, SizeMode mode) const;

private:
    LatestTask task_;
    std::function<void()> changed_;
    std::optional<Key> requested_;
    Key computedKey_;
    std::vector<NodeID> computed_;
};

}  // namespace sorvel
