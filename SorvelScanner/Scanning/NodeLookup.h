// Finds the node of a scan tree that stands for an absolute path, so a remembered place is found again in a new tree.
#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "model/NodeID.h"
#include "model/NodeStore.h"

namespace sorvel::NodeLookup {

// The node for `path`: the root for the root's own path (also with a trailing "/"), else the walk from the root
// by the path's components, each matched exactly against the children's names (canonically equal, case kept).
// Nothing for a path outside the root, a relative path, a missing component or an empty store. Reads memory only.
std::optional<NodeID> nodeID(std::string_view path, const NodeStore& store);

// The same walk, each component found by `child` (the child of that name, or nothing).
using ChildNamed = std::function<std::optional<NodeID>(NodeID parent, std::string_view name)>;
std::optional<NodeID> walk(std::string_view path, const NodeStore& store, const ChildNamed& child);

}  // namespace sorvel::NodeLookup
