#include "RelocationDrive.h"

#include "SorvelScanner/Policy/ReviewFailure.h"
#include "platform/FileContents.h"
#include "platform/UnicodeText.h"
#include "platform/VolumeIdentity.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <string_view>
#include <set>

namespace sorvel::RelocationEligibility {

namespace {

// Formats that keep links, permissions, extended attributes and stable inodes here, as APFS does. Plain arrays, not
// sets: drives are listed on a thread of their own that a process may still be running as its statics are destroyed.
constexpr std::array<std::string_view, 5> nativeTypes = {"ext4", "btrfs", "xfs", "f2fs", "apfs"};
constexpr std::array<std::string_view, 3> fatTypes = {"msdos", "vfat", "fat"};
constexpr std::array<std::string_view, 12> networkTypes = {
    "smbfs", "afpfs", "nfs", "nfs4", "webdav", "cifs", "smb3", "fuse.sshfs", "9p", "davfs", "ceph", "glusterfs"};

template <std::size_t N>
bool among(const std::array<std::string_view, N>& types, std::string_view type) {
    return std::find(types.begin(), types.end(), type) != types.end();
}

std::optional<VolumeIdentity::Volume> volumeAt(const FileURL& url) {
    return VolumeIdentity::volumeOf(AT_FDCWD, url.path);
}

// The type the volume really has: a FUSE mount of a block device is told by the device's superblock.
std::string realType(const VolumeIdentity::Volume& volume) {
    const std::string& type = volume.mount.fileSystemType;
    if ((type == "fuseblk" || type.starts_with("fuse")) && volume.deviceType) return *volume.deviceType;
    return type;
}

std::string readText(const std::string& path) {
    auto text = FileContents::readIfPresent(FileURL(path), 4096);
    if (!text) return {};
    while (!text->empty() && (text->back() == '\n' || text->back() == ' ')) text->pop_back();
    return *text;
}

std::string resolved(const std::string& path) {
    char buffer[PATH_MAX];
    return ::realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

// The block device behind a mount, by its sysfs folder; loop devices are disk images, which count as external.
bool blockDeviceIsInternal(const VolumeIdentity::Volume& volume) {
    std::optional<std::uint64_t> device;
    if (major(volume.mount.device) != 0) device = volume.mount.device;
    if (volume.mount.source.starts_with("/dev/")) {
        struct stat status {};
        if (::stat(volume.mount.source.c_str(), &status) == 0 && S_ISBLK(status.st_mode)) device = status.st_rdev;
    }
    if (!device) return true;  // no disk of its own (tmpfs, overlay): part of this computer
    const std::string node =
        resolved("/sys/dev/block/" + std::to_string(major(*device)) + ":" + std::to_string(minor(*device)));
    if (node.empty()) return true;
    if (node.find("/virtual/block/loop") != std::string::npos) return false;
    for (const char* bus : {"/usb", "/firewire", "/thunderbolt", "/mmc"})
        if (node.find(bus) != std::string::npos) return false;
    // A partition's "removable" flag is its disk's.
    std::string disk = node;
    if (::access((node + "/partition").c_str(), F_OK) == 0) disk = node.substr(0, node.rfind('/'));
    return readText(disk + "/removable") != "1";
}

std::optional<std::string> rootUUID() {
    auto root = volumeAt(FileURL("/"));
    return root ? root->uuid : std::nullopt;
}

}  // namespace

std::optional<std::string> volumeID(const FileURL& url) { return VolumeIdentity::of(AT_FDCWD, url.path); }

std::optional<std::string> filesystemType(const FileURL& url) {
    auto volume = volumeAt(url);
    if (!volume) return std::nullopt;
    return realType(*volume);
}

std::optional<bool> isInternal(const FileURL& url) {
    auto volume = volumeAt(url);
    if (!volume) return std::nullopt;
    if (volume->mount.mountPoint == "/") return true;
    if (volume->uuid && *volume->uuid == rootUUID()) return true;
    return blockDeviceIsInternal(*volume);
}

namespace {

// A mounted volume as a destination, refused for the first reason that applies; one without a UUID of its own is
// refused as such, after the reasons that leave it out altogether (inside this computer) or say more.
RelocationDrive describe(const VolumeIdentity::Volume& volume, const std::string& identity) {
    RelocationDrive drive;
    drive.volumeID = identity;
    drive.url = FileURL(volume.mount.mountPoint, true);
    drive.name = volume.label ? *volume.label : drive.url.lastPathComponent();
    if (drive.name.empty()) drive.name = drive.url.path;

    const std::string type = realType(volume);
    if (among(nativeTypes, type)) {
        drive.format = RelocationFormat::apfs;
        drive.formatName = type == "apfs" ? "APFS" : type;
    } else if (type == "hfs" || type == "hfsplus") {
        drive.format = RelocationFormat::hfs;
        drive.formatName = "Mac OS Extended";
    } else if (type == "exfat") {
        drive.format = RelocationFormat::exfat;
        drive.formatName = "exFAT";
    } else {
        drive.formatName = type;
    }

    struct statvfs space {};
    const bool spaceKnown = ::statvfs(drive.url.path.c_str(), &space) == 0;
    if (spaceKnown) {
        drive.available = static_cast<std::int64_t>(space.f_bavail) * static_cast<std::int64_t>(space.f_frsize);
        drive.total = static_cast<std::int64_t>(space.f_blocks) * static_cast<std::int64_t>(space.f_frsize);
    }

    const bool internal =
        volume.mount.mountPoint == "/" || (volume.uuid && volume.uuid == rootUUID()) || blockDeviceIsInternal(volume);
    if (internal)
        drive.blockedReason = std::string(insideText);
    else if (among(networkTypes, type) || type.starts_with("nfs"))
        drive.blockedReason = "Network drives aren't supported. Connect the drive directly.";
    else if (among(fatTypes, type))
        drive.blockedReason = "FAT32 can't hold files over 4 GB. Reformat the drive as APFS in Disk Utility.";
    // A FUSE drive whose device cannot be read has no known format; the unread identity below is the reason.
    else if (!drive.format && !(type == "fuseblk" && !volume.uuid))
        drive.blockedReason = type + " drives aren't supported. Use APFS, Mac OS Extended or exFAT.";
    else if (!volume.uuid)
        drive.blockedReason = std::string(noIdentityText);
    else if (spaceKnown && (space.f_flag & ST_RDONLY))
        drive.blockedReason = "This drive is read-only.";
    return drive;
}

}  // namespace

RelocationDrive drive(const FileURL& url) {
    auto volume = volumeAt(url);
    if (!volume || !volume->uuid) throw ReviewFailure(std::string(noIdentityText));
    return describe(*volume, *volume->uuid);
}

std::vector<RelocationDrive> drives() {
    std::vector<RelocationDrive> result;
    std::set<std::string> seen;
    for (const MountInfoEntry& mount : VolumeIdentity::currentMounts()) {
        if (mount.mountPoint == "/") continue;
        try {
            const FileURL url(mount.mountPoint, true);
            const auto volume = volumeAt(url);
            if (!volume) continue;  // gone meanwhile, or unreachable
            const auto identity = volume->uuid ? volume->uuid : volumeID(url);
            if (!identity) continue;
            RelocationDrive found = describe(*volume, *identity);
            if (found.blockedReason == insideText) continue;
            // Without an identity, a volume of a kind no drive has (a read-only image of an app) is left out; a
            // FUSE drive whose device only the administrator may read could be any format, so it is listed.
            const std::string type = realType(*volume);
            if (!volume->uuid && !found.format && !among(fatTypes, type) && type != "fuseblk") continue;
            // A bind mount shows one volume again.
            if (!seen.insert(found.volumeID).second) continue;
            result.push_back(std::move(found));
        } catch (const std::exception&) {
            // A volume that cannot be described is not offered.
        }
    }
    std::stable_sort(result.begin(), result.end(), [](const RelocationDrive& a, const RelocationDrive& b) {
        if (a.blockedReason.has_value() != b.blockedReason.has_value()) return !a.blockedReason.has_value();
        return UnicodeText::canonicalCompare(a.name, b.name) < 0;
    });
    return result;
}

}  // namespace sorvel::RelocationEligibility
