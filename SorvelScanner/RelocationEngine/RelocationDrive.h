// A mounted volume as a destination of moves, with the reason why it cannot take one, and the operations that
// describe the volumes.
#pragma once

#include "SorvelScanner/Relocation/RelocationFormat.h"
#include "platform/FileURL.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sorvel {

struct RelocationDrive {
    std::string volumeID;  // the file system's UUID
    FileURL url;  // the mount point
    std::string name;  // the volume label, else the mount point's last component
    std::optional<RelocationFormat> format;  // ext4, btrfs, xfs and f2fs keep what APFS keeps and count as it
    std::string formatName;  // what the user sees: the real type ("ext4", "exFAT", …)
    std::int64_t available = 0;
    std::int64_t total = 0;
    std::optional<std::string> blockedReason;

    const std::string& id() const { return volumeID; }
    bool acceptsApps() const {
        return !blockedReason && (format == RelocationFormat::apfs || format == RelocationFormat::hfs);
    }
    bool acceptsFolders() const { return !blockedReason; }

    bool operator==(const RelocationDrive&) const = default;
};

namespace RelocationEligibility {

inline constexpr std::string_view insideText = "This drive is inside your Mac. Choose an external drive.";
inline constexpr std::string_view noIdentityText =
    "This drive doesn't report an identity, so Sorvel can't track what it moves there.";

// The volume holding `url` (any existing path on it). Throws ReviewFailure when it has no UUID of its own.
RelocationDrive drive(const FileURL& url);
// The mounted volumes that can be offered, usable ones first, each group by name; never throws. An external drive
// of a format moves could use is listed with the reason it is refused, also when its identity cannot be read (a
// device only the administrator may read, and no udev to say it): its `volumeID` is then the fallback identity.
std::vector<RelocationDrive> drives();
// The volume identity of `url`'s volume: its UUID, or for a volume without one (tmpfs, overlay) a stable form
// made from its type, f_fsid and source; nothing when it cannot be read.
std::optional<std::string> volumeID(const FileURL& url);
// The file-system type of `url`'s volume as the mount table names it; nothing when it cannot be read.
std::optional<std::string> filesystemType(const FileURL& url);
// Whether the volume holding `url` is this computer's own disk: the root file system, a disk neither removable
// nor on USB, FireWire or Thunderbolt, and every volume without a block device; a loop-mounted image is external.
// Nothing when it cannot be read.
std::optional<bool> isInternal(const FileURL& url);

}  // namespace RelocationEligibility

}  // namespace sorvel
