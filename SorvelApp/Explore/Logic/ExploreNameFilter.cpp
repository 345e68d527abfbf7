/*
 * Finds matches and keeps their ancestors in one loop, with the result set itself carrying the
 * mark upward: a node found in it, by its own name or through a child, inserts its parent.
 */
#include "SorvelApp/Explore/Logic/ExploreNameFilter.h"

#include "SorvelApp/Explore/Logic/NameMatcher.h"
#include "model/NodeStore.h"

namespace sorvel {

NodeIDSet ExploreNameFilter::matchingNodeIDs(const NodeStore& store, std::string_view query) {
    const std::int64_t count = store.count();
    NodeIDSet result(count);
    if (count == 0) return result;
    const NameMatcher matcher(query);
    for (auto id = static_cast<NodeID>(count - 1); id >= 0; --id) {
        // A node already inserted by one of its children is kept either way, so its name is not
        // compared.
        if (!result.contains(id) && matcher.matches(store.nameBytes(id))) result.insert(id);
        if (result.contains(id)) {
            const NodeID parent = store.parentID(id);
            if (parent != invalidNodeID) result.insert(parent);
        }
    }
    return result;
}

}  // namespace sorvel
