// The summary of one status record taken without following links: identity, both sizes, mount facts.
#pragma once

#include <cstdint>

#include "model/FileIdentity.h"
#include "platform/Statx.h"

namespace sorvel {

struct StatInfo {
    FileIdentity identity;
    int64_t logicalSize = 0;   // the recorded length
    int64_t physicalSize = 0;  // allocated 512-byte blocks times 512
    uint64_t devRaw = 0;       // the full 64-bit device number
    uint64_t ino = 0;
    uint32_t nlink = 0;        // saturating, like the identity's
    bool isDirectory = false;
    bool isSymlink = false;
    // How a nested mount is recognised besides its device: bind mounts share the device.
    bool isMountRoot = false;
    uint64_t mountID = 0;  // 0 when the kernel does not report one

    static StatInfo from(const StatxRecord& record);

    bool operator==(const StatInfo&) const = default;
};

}  // namespace sorvel
