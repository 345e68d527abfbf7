// The summary of one status record taken without following links: identity, both sizes, mount facts.
#pragma once

#include <cstdint>

#include "model/FileIdentity.h"
#include "platform/Statx.h"

namespace sorvel {

// Listings hold one per entry, so the facts the identity already carries are read from it, not stored twice.
struct StatInfo {
    FileIdentity identity;
    int64_t logicalSize = 0;  // the recorded length
    int64_t physicalSize = 0;  // allocated 512-byte blocks times 512
    uint64_t mountID = 0;  // 0 when the kernel does not report one
    // How a nested mount is recognised besides its device: bind mounts share the device.
    bool isMountRoot = false;

    uint64_t devRaw() const { return identity.device; }  // the full 64-bit device number
    uint64_t ino() const { return identity.inode; }
    uint32_t nlink() const { return identity.links; }  // saturating
    bool isDirectory() const { return identity.isDirectory(); }
    bool isSymlink() const { return identity.isSymbolicLink(); }

    static StatInfo from(const StatxRecord& record);

    // Whether this entry, met below a walk's root on device `rootDevice` with mount id `rootMountID` (0: not
    // reported), begins another mount: another device, the mount-root attribute, or another mount id. The scan
    // and the refresh both decide it here.
    bool isMountPointBelow(uint64_t rootDevice, uint64_t rootMountID) const {
        return devRaw() != rootDevice || isMountRoot || (mountID != 0 && rootMountID != 0 && mountID != rootMountID);
    }

    bool operator==(const StatInfo&) const = default;
};

}  // namespace sorvel
