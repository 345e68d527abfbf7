// One storage object (device and inode), so that a result counts each object's bytes once.
#pragma once

#include <compare>
#include <cstdint>

namespace sorvel {

struct StorageObjectID {
    std::int32_t device = 0;
    std::uint64_t inode = 0;

    bool operator==(const StorageObjectID&) const = default;
    auto operator<=>(const StorageObjectID&) const = default;
};

}  // namespace sorvel
