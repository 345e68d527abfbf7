// Node ids of a scan tree: signed 32-bit, numbered in the order nodes were added.
#pragma once

#include <cstdint>

namespace sorvel {

using NodeID = int32_t;
// No node: no parent, no child, no sibling, no root.
inline constexpr NodeID invalidNodeID = -1;

}  // namespace sorvel
