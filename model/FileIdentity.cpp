#include "FileIdentity.h"

#include "platform/LinkFreeOpen.h"
#include "platform/PathComponents.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <string_view>

namespace sorvel {

FileIdentity FileIdentity::fromStatx(const StatxRecord& record) {
    FileIdentity identity;
    identity.device = record.device;
    identity.inode = record.inode;
    identity.mode = record.mode;
    identity.owner = record.uid;
    identity.links = record.nlink;
    identity.size = static_cast<int64_t>(record.size);
    identity.modifiedSeconds = record.modified.seconds;
    identity.modifiedNanoseconds = record.modified.nanoseconds;
    identity.changedSeconds = record.changed.seconds;
    identity.changedNanoseconds = record.changed.nanoseconds;
    if (record.isImmutable()) identity.flags |= immutableFlag;
    if (record.isAppendOnly()) identity.flags |= appendOnlyFlag;
    if (record.hasAttribute(STATX_ATTR_AUTOMOUNT)) identity.flags |= datalessFlag;
    return identity;
}

bool FileIdentity::isDirectory() const { return S_ISDIR(mode); }
bool FileIdentity::isRegular() const { return S_ISREG(mode); }
bool FileIdentity::isSymbolicLink() const { return S_ISLNK(mode); }

double FileIdentity::modified() const {
    return static_cast<double>(modifiedSeconds) + static_cast<double>(modifiedNanoseconds) / 1'000'000'000.0;
}

std::chrono::system_clock::time_point FileIdentity::modifiedTime() const {
    using TimePoint = std::chrono::system_clock::time_point;
    return TimePoint(std::chrono::duration_cast<TimePoint::duration>(std::chrono::seconds(modifiedSeconds) +
                                                                     std::chrono::nanoseconds(modifiedNanoseconds)));
}

bool FileIdentity::splitParent(const std::string& path, std::string& parentPath, std::string& finalName) {
    // A relative path would name a different place here, "." and ".." another folder, and a NUL byte would cut
    // the name short inside the system call.
    if (!path.starts_with('/') || path.find('\0') != std::string::npos) return false;
    parentPath.assign("/");
    std::string_view last;
    for (size_t start = 0; start < path.size();) {
        const size_t end = std::min(path.find('/', start), path.size());
        const std::string_view piece(path.data() + start, end - start);
        start = end + 1;
        if (piece.empty()) continue;
        if (piece == "." || piece == "..") return false;
        if (!last.empty()) parentPath.append(last).push_back('/');
        last = piece;
    }
    if (last.empty()) return false;
    finalName.assign(last);
    return true;
}

UniqueFd FileIdentity::openFolder(const std::string& folderPath) {
    // The kernel refuses the links itself: one call instead of one per component.
    if (auto folder = LinkFreeOpen::inOneStep(folderPath, O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (!*folder) throw IdentityError::unavailable();
        return std::move(*folder);
    }
    UniqueFd current(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!current) throw IdentityError::unavailable();
    for (std::string_view name : PathComponents::of(folderPath)) {
        if (name == "/") continue;
        const std::string owned(name);
        UniqueFd next(::openat(current.get(), owned.c_str(), O_RDONLY | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC));
        if (!next) throw IdentityError::unavailable();
        current = std::move(next);
    }
    return current;
}

UniqueFd FileIdentity::openParent(const FileURL& url, std::string& finalName) {
    std::string parentPath;
    if (!splitParent(url.path, parentPath, finalName)) throw IdentityError::invalidPath();
    return openFolder(parentPath);
}

FileIdentity FileIdentity::read(const FileURL& url) {
    if (url.path == "/") {
        auto record = Statx::at(AT_FDCWD, "/");
        if (!record) throw IdentityError::unavailable();
        return fromStatx(*record);
    }
    return withParent(url, readAt);
}

FileIdentity FileIdentity::readAt(int parent, const std::string& name) {
    auto record = Statx::at(parent, name);
    if (!record) throw IdentityError::unavailable();
    return fromStatx(*record);
}

}  // namespace sorvel
