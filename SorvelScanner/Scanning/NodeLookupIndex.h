// Finds many paths in one scan tree: a folder's children are hashed by their composed names the first time a lookup
// passes through it, so a folder of tens of thousands of entries is not read once for every path looked up.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "model/NodeID.h"
#include "model/NodeStore.h"

namespace sorvel {

class NodeLookupIndex {
public:
    // The store must outlive the index and stay unchanged.
    explicit NodeLookupIndex(const NodeStore& store);

    // What NodeLookup::nodeID answers for the same path and store.
    std::optional<NodeID> nodeID(std::string_view path);

private:
    const std::unordered_map<std::string, NodeID>& childrenOf(NodeID parent);

    const NodeStore& store_;
    std::unordered_map<NodeID, std::unordered_map<std::string, NodeID>> children_;
};

}  // namespace sorvel
