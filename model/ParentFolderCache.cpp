#include "ParentFolderCache.h"

#include <fcntl.h>

namespace sorvel {

std::shared_ptr<const UniqueFd> ParentFolderCache::openParent(const FileURL& url, std::string& finalName) {
    std::string parentPath;
    if (!FileIdentity::splitParent(url.path, parentPath, finalName)) throw IdentityError::invalidPath();
    {
        std::lock_guard guard(lock_);
        if (folder_ && parentPath == path_) return folder_;
    }
    auto opened = std::make_shared<const UniqueFd>(FileIdentity::openFolder(parentPath));
    std::lock_guard guard(lock_);
    path_ = std::move(parentPath);
    folder_ = opened;
    return opened;
}

FileIdentity ParentFolderCache::read(const FileURL& url) {
    if (url.path == "/") return FileIdentity::read(url);
    return withParent(url, FileIdentity::readAt);
}

StatxRecord ParentFolderCache::status(const FileURL& url) {
    const auto record =
        url.path == "/" ? Statx::at(AT_FDCWD, "/")
                        : withParent(url, [](int parent, const std::string& name) { return Statx::at(parent, name); });
    if (!record) throw IdentityError::unavailable();
    return *record;
}

}  // namespace sorvel
