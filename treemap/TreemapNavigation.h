// Keyboard moves of a selection through treemap tiles, and the breadcrumb from the scanned folder to a node.
#pragma once

#include <vector>

#include "model/NodeID.h"
#include "model/NodeStore.h"
#include "model/SizeMode.h"

namespace sorvel::TreemapNavigation {

enum class Move {
    previous,
    next,
    parent,
    firstChild,
};

// Children with a size above 0, largest first; equal sizes by id, smallest first.
std::vector<NodeID> orderedChildren(NodeID node, const NodeStore& store, SizeMode mode);

// The new selection. Anything not inside root's subtree jumps to root's largest child.
NodeID move(Move move, NodeID from, NodeID root, const NodeStore& store, SizeMode mode);

// Ids from scanRoot down to node, both included; just scanRoot when node is not below it.
std::vector<NodeID> breadcrumb(NodeID to, NodeID scanRoot, const NodeStore& store);

}  // namespace sorvel::TreemapNavigation
