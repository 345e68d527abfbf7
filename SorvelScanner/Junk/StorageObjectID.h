// One storage object (device and inode), so that a result counts each object's bytes once.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace sorvel {

struct StorageObjectID {
    std::uint64_t device = 0;  // the full device number, as every identity carries it
    std::uint64_t inode = 0;

    bool operator==(const StorageObjectID&) const = default;
    auto operator<=>(const StorageObjectID&) const = default;
};

}  // namespace sorvel

template <>
struct std::hash<sorvel::StorageObjectID> {
    size_t operator()(const sorvel::StorageObjectID& id) const noexcept {
        const size_t device = std::hash<std::uint64_t>{}(id.device);
        return device ^ (std::hash<std::uint64_t>{}(id.inode) + 0x9e3779b97f4a7c15ULL + (device << 6) + (device >> 2));
    }
};
