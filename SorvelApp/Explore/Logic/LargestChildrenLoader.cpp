/*
 * Asks for the largest children of one node in the background and hands them out only for a
 * matching key. The key last asked for and the key last computed are kept apart, so while a new
 * list is on its way children() answers empty, not with another node's list.
 */
#include "SorvelApp/Explore/Logic/LargestChildrenLoader.h"

#include "SorvelApp/Explore/Logic/InspectorFacts.h"

namespace sorvel {

LargestChildrenLoader::LargestChildrenLoader(MainThreadExecutor& executor, BackgroundRunner background)
    : task_(executor, std::move(background)) {}

void LargestChildrenLoader::request(const std::shared_ptr<const NodeStore>& store, NodeID node, SizeMode mode) {
    Key key{StoreIdentity(store), node, mode};
    if (requested_ == key) return;
    requested_ = key;
    // The key is already recorded, so repeating a refused request does nothing; cancelling drops
    // the work for the previous node.
    if (!store || node < 0 || node >= store->count()) {
        task_.cancel();
        return;
    }
    task_.start<std::vector<NodeID>>(
        [store, node, mode](std::stop_token) { return InspectorFacts::largestChildren(*store, node, mode); },
        [this, key](std::vector<NodeID> children) {
            // Key and list are replaced together, and revision changes last, so whoever reacts to
            // it finds the new list.
            computedKey_ = key;
            computed_ = std::move(children);
            revision.set(revision.get() + 1);
        });
}

std::vector<NodeID> LargestChildrenLoader::children(const std::shared_ptr<const NodeStore>& store, NodeID node,
                                                    SizeMode mode) const {
    if (!store || computedKey_ != Key{StoreIdentity(store), node, mode}) return {};
    return computed_;
}

}  // namespace sorvel
