/*
 * Reads an object's status through one private call that the four public forms share, then copies
 * the kernel's structure into a StatxRecord. The forms differ in how they name the object (a name
 * under a folder, or an open descriptor) and in how they report failure. The record's predicates
 * work on the copied fields alone and make no further system call.
 */
#include "Statx.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <system_error>

namespace sorvel {

bool StatxRecord::isDirectory() const { return S_ISDIR(mode); }
bool StatxRecord::isRegular() const { return S_ISREG(mode); }
bool StatxRecord::isSymbolicLink() const { return S_ISLNK(mode); }
bool StatxRecord::isMountRoot() const { return hasAttribute(STATX_ATTR_MOUNT_ROOT); }
// With equal devices and no mount-root bit, the mount ids decide, and only when both records have
// one: 31 inside 29 is a mount, 31 beside an empty id is not.
bool StatxRecord::isMountInside(const StatxRecord& parent) const {
    if (device != parent.device || isMountRoot()) return true;
    return mountID && parent.mountID && *mountID != *parent.mountID;
}
// False also when the file system does not support the attribute; attributesMask tells the two
// cases apart.
bool StatxRecord::isImmutable() const { return hasAttribute(STATX_ATTR_IMMUTABLE); }
bool StatxRecord::isAppendOnly() const { return hasAttribute(STATX_ATTR_APPEND); }

namespace {

#ifdef STATX_MNT_ID
constexpr unsigned requestedFields = STATX_BASIC_STATS | STATX_BTIME | STATX_MNT_ID;
#else
constexpr unsigned requestedFields = STATX_BASIC_STATS | STATX_BTIME;
#endif

StatxTime timeOf(const struct statx_timestamp& t) { return StatxTime{t.tv_sec, t.tv_nsec}; }

StatxRecord recordOf(const struct statx& sx) {
    StatxRecord r;
    r.mask = sx.stx_mask;
    // The kernel reports major and minor apart; joined they compare like a dev_t, so 8 and 1 give
    // 0x801.
    r.device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    r.specialDevice = makedev(sx.stx_rdev_major, sx.stx_rdev_minor);
    r.inode = sx.stx_ino;
    r.mode = sx.stx_mode;
    r.uid = sx.stx_uid;
    r.gid = sx.stx_gid;
    r.nlink = sx.stx_nlink;
    r.size = sx.stx_size;
    r.blocks = sx.stx_blocks;
    r.blockSize = sx.stx_blksize;
    r.accessed = timeOf(sx.stx_atime);
    r.modified = timeOf(sx.stx_mtime);
    r.changed = timeOf(sx.stx_ctime);
    // Set only when the mask reports it, so an unrecorded birth time stays empty instead of
    // reading as second 0.
    if (sx.stx_mask & STATX_BTIME) r.born = timeOf(sx.stx_btime);
    r.attributes = sx.stx_attributes;
    r.attributesMask = sx.stx_attributes_mask;
#ifdef STATX_MNT_ID
    if (sx.stx_mask & STATX_MNT_ID) r.mountID = sx.stx_mnt_id;
#endif
    return r;
}

std::optional<StatxRecord> call(int dirfd, const char* name, int flags, int* error) noexcept {
    struct statx sx {};
    if (::statx(dirfd, name, flags | AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, requestedFields, &sx) != 0) {
        if (error) *error = errno;
        return std::nullopt;
    }
    if (error) *error = 0;
    return recordOf(sx);
}

}  // namespace

namespace Statx {

std::optional<StatxRecord> at(int dirfd, const char* name, int* error) noexcept { return call(dirfd, name, 0, error); }

std::optional<StatxRecord> of(int fd, int* error) noexcept { return call(fd, "", AT_EMPTY_PATH, error); }

StatxRecord atOrThrow(int dirfd, const char* name) {
    // The errno is kept in a local, so later calls cannot change what the exception carries.
    int error = 0;
    if (auto record = at(dirfd, name, &error)) return *record;
    throw std::system_error(error, std::generic_category(), "statx");
}

StatxRecord ofOrThrow(int fd) {
    int error = 0;
    if (auto record = of(fd, &error)) return *record;
    throw std::system_error(error, std::generic_category(), "statx");
}

}  // namespace Statx

}  // namespace sorvel
