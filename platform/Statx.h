// The one no-follow status call: every identity, scan entry and mount check reads objects through it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace sorvel {

struct StatxTime {
    int64_t seconds = 0;
    uint32_t nanoseconds = 0;

    bool operator==(const StatxTime&) const = default;
};

// What statx reported for one object, widened to fixed types. `mask` says which STATX_* fields the
// file system filled; the others are 0 (or empty where optional).
struct StatxRecord {
    uint32_t mask = 0;
    uint64_t device = 0;  // makedev(stx_dev_major, stx_dev_minor): the full 64-bit dev_t
    uint64_t specialDevice = 0;  // makedev(stx_rdev_major, stx_rdev_minor) for device files
    uint64_t inode = 0;
    uint16_t mode = 0;  // type and permission bits
    uint32_t uid = 0;
    uint32_t gid = 0;
    uint32_t nlink = 0;  // the kernel's own 32-bit count
    uint64_t size = 0;
    uint64_t blocks = 0;  // 512-byte units
    uint32_t blockSize = 0;
    StatxTime accessed;
    StatxTime modified;
    StatxTime changed;
    std::optional<StatxTime> born;  // when the file system records it (STATX_BTIME)
    uint64_t attributes = 0;  // STATX_ATTR_* bits that are set
    uint64_t attributesMask = 0;  // STATX_ATTR_* bits the file system supports
    std::optional<uint64_t> mountID;  // STATX_MNT_ID, when the kernel reports it

    bool isDirectory() const;
    bool isRegular() const;
    bool isSymbolicLink() const;
    bool hasAttribute(uint64_t statxAttribute) const { return (attributes & statxAttribute) != 0; }
    bool isMountRoot() const;
    // A mount of its own inside the folder `parent`: another device, a mount's root (which catches bind mounts of
    // the same file system) or another mount id.
    bool isMountInside(const StatxRecord& parent) const;
    bool isImmutable() const;
    bool isAppendOnly() const;

    bool operator==(const StatxRecord&) const = default;
};

namespace Statx {

// Status of `name` relative to `dirfd` (an open directory or AT_FDCWD), never following a symbolic
// link at the final name and never triggering an automount. On failure: nothing, with errno in
// *error when given (errno itself is also left set).
std::optional<StatxRecord> at(int dirfd, const char* name, int* error = nullptr) noexcept;
inline std::optional<StatxRecord> at(int dirfd, const std::string& name, int* error = nullptr) noexcept {
    return at(dirfd, name.c_str(), error);
}
// Status of an open descriptor itself (AT_EMPTY_PATH).
std::optional<StatxRecord> of(int fd, int* error = nullptr) noexcept;

// Throwing forms: std::system_error carrying the errno.
StatxRecord atOrThrow(int dirfd, const char* name);
inline StatxRecord atOrThrow(int dirfd, const std::string& name) { return atOrThrow(dirfd, name.c_str()); }
StatxRecord ofOrThrow(int fd);

}  // namespace Statx

}  // namespace sorvel
