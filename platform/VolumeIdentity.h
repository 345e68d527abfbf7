// Which mounted file system holds a path, and the identity that tells one volume from another.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvel {

// One line of /proc/self/mountinfo, octal escapes decoded.
struct MountInfoEntry {
    uint64_t mountID = 0;
    uint64_t parentID = 0;
    uint64_t device = 0;  // makedev(major, minor) as the line gives it
    std::string root;  // the part of the file system mounted here
    std::string mountPoint;
    std::string fileSystemType;
    std::string source;

    bool operator==(const MountInfoEntry&) const = default;
};

namespace VolumeIdentity {

// Lines that cannot be read are left out.
std::vector<MountInfoEntry> parseMountInfo(std::string_view text);
// The current mount table; empty when /proc/self/mountinfo cannot be read.
std::vector<MountInfoEntry> currentMounts();

// The mount an object lies on, told by its mount id when the kernel reports one, else by its device
// (the last, topmost such mount). Nothing when no entry fits.
std::optional<MountInfoEntry> mountOf(uint64_t device, std::optional<uint64_t> mountID,
                                      const std::vector<MountInfoEntry>& mounts);

// The identity of the file system `name` in `dirfd` lies on, read without following a link at `name`:
// the file system UUID where one can be found (the /dev/disk/by-uuid links, then udev's database),
// otherwise "<type>:<f_fsid in hex>:<mount source>". Nothing when the object cannot be reached or
// its mount is not in the table.
std::optional<std::string> of(int dirfd, const std::string& name);

// What a mounted file system says of itself: its mount, its UUID when it has one (never the fallback form), and
// the type and label its block device's superblock gives (a FUSE mount shows "fuseblk"; the device says exFAT).
struct Volume {
    MountInfoEntry mount;
    std::optional<std::string> uuid;
    std::optional<std::string> deviceType;
    std::optional<std::string> label;
};
// The volume `name` in `dirfd` lies on, read without following a link at `name`; nothing when unreachable.
std::optional<Volume> volumeOf(int dirfd, const std::string& name);

// The fallback form, for one mount and the two words of its f_fsid.
std::string fallbackIdentity(const MountInfoEntry& mount, uint32_t fsidLow, uint32_t fsidHigh);

}  // namespace VolumeIdentity

}  // namespace sorvel
