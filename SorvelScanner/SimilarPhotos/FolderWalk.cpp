#include "SorvelScanner/SimilarPhotos/FolderWalk.h"

#include "model/IdentityError.h"
#include "platform/DirectoryStream.h"
#include "platform/Statx.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace sorvel {

namespace {

constexpr int directoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;

// The open descriptor is the directory `expected` names (device and inode: its times may move meanwhile).
bool isDirectory(int fd, const FileIdentity& expected) {
    const auto record = Statx::of(fd);
    return record && record->isDirectory() && record->device == expected.device && record->inode == expected.inode;
}

}  // namespace

FolderWalk::FolderWalk(const FileURL& folder, const FileIdentity& expected, int64_t entryBudget)
    : budget_(entryBudget) {
    UniqueFd fd;
    const bool isRoot = folder.path.find_first_not_of('/') == std::string::npos && !folder.path.empty();
    if (isRoot) {
        fd.reset(::open("/", directoryFlags));
    } else {
        fd = FileIdentity::withParent(folder, [](int parent, const std::string& name) {
            return UniqueFd(::openat(parent, name.c_str(), directoryFlags));
        });
    }
    if (!fd || !isDirectory(fd.get(), expected)) throw IdentityError::unavailable();
    Level root{std::move(fd), FileURL(folder.path, true), {}, 0};
    if (!list(root)) throw IdentityError::unavailable();
    levels_.push_back(std::move(root));
}

bool FolderWalk::list(Level& level) {
    // The level keeps its own descriptor for the entries' status calls.
    DirectoryStream dir(level.fd.get());
    if (!dir.isOpen()) return false;
    const int64_t room = budget_ - returned_;
    while (int64_t(level.names.size()) < room) {
        const dirent* entry = dir.next();
        if (!entry) {
            if (dir.error() != 0) return false;
            break;
        }
        if (entry->d_name[0] == '.') continue;  // hidden
        level.names.emplace_back(entry->d_name);
    }
    return true;
}

std::optional<FolderWalk::Entry> FolderWalk::next() {
    last_.reset();
    while (!levels_.empty()) {
        Level& level = levels_.back();
        if (level.next == level.names.size()) {
            levels_.pop_back();
            continue;
        }
        const std::string& name = level.names[level.next++];
        ++returned_;
        last_ = Entry{level.url.appending(name), name, level.fd.get()};
        return last_;
    }
    return std::nullopt;
}

bool FolderWalk::descend(const FileIdentity& expected) {
    if (!last_) return false;
    Level level{UniqueFd(::openat(last_->directoryFd, last_->name.c_str(), directoryFlags)),
                FileURL(last_->url.path, true),
                {},
                0};
    last_.reset();
    if (!level.fd || !isDirectory(level.fd.get(), expected) || !list(level)) {
        ++errors_;
        return false;
    }
    levels_.push_back(std::move(level));
    return true;
}

}  // namespace sorvel
