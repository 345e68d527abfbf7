// The Explore screen's name filter: every node whose name contains a text, with all its ancestors.
#pragma once

#include <string_view>

#include "SorvelApp/Explore/Logic/NodeIDSet.h"

namespace sorvel {

class NodeStore;

namespace ExploreNameFilter {

// One pass from the last id down to 0 (parents have lower ids than their children), so each
// ancestor of a match is reached after it was inserted. Only reads the tree.
NodeIDSet matchingNodeIDs(const NodeStore& store, std::string_view query);

}  // namespace ExploreNameFilter

}  // namespace sorvel
