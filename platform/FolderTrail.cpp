#include "FolderTrail.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

namespace sorvel {

std::size_t folderDescriptorBudget() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 1024;
    const auto soft = static_cast<std::int64_t>(limit.rlim_cur);
    return static_cast<std::size_t>(std::clamp<std::int64_t>((soft - 128) / 2, 0, 1024));
}

FolderTrail::FolderTrail(std::size_t budget) : budget_(std::max<std::size_t>(budget, 1)) {}

void FolderTrail::enter(UniqueFd folder) {
    folders_.push_back(Folder{std::move(folder)});
    if (folders_.size() - firstOpen_ <= budget_) return;
    Folder& outermost = folders_[firstOpen_++];
    struct stat status {};
    // One that cannot be looked at can never be known again: a return to it fails.
    if (::fstat(outermost.fd.get(), &status) == 0) {
        outermost.device = status.st_dev;
        outermost.inode = status.st_ino;
    }
    outermost.fd.reset();
}

bool FolderTrail::leave() {
    if (folders_.empty()) return true;
    UniqueFd left = std::move(folders_.back().fd);
    folders_.pop_back();
    if (folders_.empty() || firstOpen_ < folders_.size()) return true;
    Folder& back = folders_.back();
    UniqueFd parent(::openat(left.get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parent) return false;
    struct stat status {};
    if (::fstat(parent.get(), &status) != 0) return false;
    if (back.inode == 0 || status.st_dev != back.device || status.st_ino != back.inode) {
        errno = ESTALE;
        return false;
    }
    back.fd = std::move(parent);
    --firstOpen_;
    return true;
}

}  // namespace sorvel
