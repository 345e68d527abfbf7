#include "FileIdentity.h"

#include "platform/LinkFreeOpen.h"
#include "platform/PathComponents.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <string_view>
#include <vector>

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

UniqueFd FileIdentity::openParent(const FileURL& url, std::string& finalName) {
    const std::string& path = url.path;
    // A relative path would name a different place here, "." and ".." another folder, and a NUL byte would cut
    // the name short inside the system call.
    if (!PathComponents::isWalkable(path)) throw IdentityError::invalidPath();
    std::vector<std::string_view> components = PathComponents::of(path);
    components.erase(components.begin());  // the "/" the walk starts from

    // The kernel refuses the links itself: one call instead of one per component.
    std::string parentPath = "/";
    for (size_t i = 0; i + 1 < components.size(); ++i) parentPath.append(components[i]).push_back('/');
    if (auto parent = LinkFreeOpen::inOneStep(parentPath, O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (!*parent) throw IdentityError::unavailable();
        finalName.assign(components.back());
        return std::move(*parent);
    }

    UniqueFd current(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!current) throw IdentityError::unavailable();
    for (size_t i = 0; i + 1 < components.size(); ++i) {
        std::string name(components[i]);
        UniqueFd next(::openat(current.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC));
        if (!next) throw IdentityError::unavailable();
        current = std::move(next);
    }
    finalName.assign(components.back());
    return current;
}

FileIdentity FileIdentity::read(const FileURL& url) {
    if (url.path == "/") {
        auto record = Statx::at(AT_FDCWD, "/");
        if (!record) throw IdentityError::unavailable();
        return fromStatx(*record);
    }
    return withParent(url, [](int parent, const std::string& name) {
        auto record = Statx::at(parent, name);
        if (!record) throw IdentityError::unavailable();
        return fromStatx(*record);
    });
}

}  // namespace sorvel
