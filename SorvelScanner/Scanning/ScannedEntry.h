// One entry of a directory listing: where its name lies in the listing's name pool, its status, its package mark.
#pragma once

#include <cstdint>

#include "StatInfo.h"

namespace sorvel {

// Names live in the owning DirectoryListing's pool, so a listing of a million entries is two allocations.
struct ScannedEntry {
    uint32_t nameOffset = 0;
    uint32_t nameLength = 0;
    StatInfo stat;
    bool isPackage = false;

    bool operator==(const ScannedEntry&) const = default;
};

}  // namespace sorvel
