// Opening a path in one system call while refusing every symbolic link on the way.
#pragma once

#include "UniqueFd.h"

#include <optional>
#include <string>

namespace sorvel::LinkFreeOpen {

// openat2 with `flags`, no link followed anywhere in `path` (a link met fails the open): the descriptor, an
// empty one when the open failed, or nothing when the kernel (or a sandbox) has no such call and the caller
// must walk the components itself.
std::optional<UniqueFd> inOneStep(const std::string& path, int flags);

}  // namespace sorvel::LinkFreeOpen
