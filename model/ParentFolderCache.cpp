#include "ParentFolderCache.h"

#include <fcntl.h>

#include <optional>
#include <string_view>

namespace sorvel {

namespace {

// The name of `path` when it lies right in `folder` (a folder path as FileIdentity::splitParent gives it), else
// nothing: the name, one piece and not "." or "..", with any trailing "/" left off.
std::optional<std::string_view> nameIn(std::string_view folder, std::string_view path) {
    if (folder.empty() || !path.starts_with(folder)) return std::nullopt;
    std::string_view name = path.substr(folder.size());
    while (name.ends_with('/')) name.remove_suffix(1);
    if (name.empty() || name == "." || name == ".." ||
        name.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos)
        return std::nullopt;
    return name;
}

}  // namespace

std::shared_ptr<const UniqueFd> ParentFolderCache::openParent(const FileURL& url, std::string& finalName) {
    {
        // The folder kept is the usual answer: found without taking the path apart.
        std::lock_guard guard(lock_);
        if (const auto name = nameIn(path_, url.path); name && folder_) {
            finalName.assign(*name);
            return folder_;
        }
    }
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
