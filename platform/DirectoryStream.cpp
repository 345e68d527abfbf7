#include "DirectoryStream.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace sorvel {

namespace {

bool isDotOrDotDot(const char* name) { return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0; }

DirectoryNames drained(DirectoryStream& stream) {
    DirectoryNames listing;
    while (const dirent* entry = stream.next()) listing.names.emplace_back(entry->d_name);
    stream.close();
    listing.error = stream.error();
    return listing;
}

}  // namespace

DirectoryStream::DirectoryStream(UniqueFd folder) {
    if (!folder) {
        error_ = EBADF;
        return;
    }
    dir_.reset(::fdopendir(folder.get()));
    if (!dir_) {
        error_ = errno;
        return;
    }
    folder.release();  // the stream owns it now
}

DirectoryStream::DirectoryStream(int folder) {
    UniqueFd copy(::fcntl(folder, F_DUPFD_CLOEXEC, 0));
    if (!copy) {
        error_ = errno;
        return;
    }
    *this = DirectoryStream(std::move(copy));
    // A duplicate shares the folder's position: someone may have read through it before.
    if (dir_) ::rewinddir(dir_.get());
}

DirectoryStream::DirectoryStream(const std::string& path) : dir_(::opendir(path.c_str())) {
    if (!dir_) error_ = errno;
}

int DirectoryStream::descriptor() const { return dir_ ? ::dirfd(dir_.get()) : -1; }

const dirent* DirectoryStream::next() {
    if (!dir_ || error_ != 0) return nullptr;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir_.get());
        if (!entry) {
            if (errno == EINTR) continue;  // nothing was read: the same position again
            error_ = errno;
            return nullptr;
        }
        if (!isDotOrDotDot(entry->d_name)) return entry;
    }
}

void DirectoryStream::close() {
    if (!dir_) return;
    // Linux releases the descriptor even when close reports a failure: never closed twice.
    const int closed = ::closedir(dir_.release());
    if (closed != 0 && error_ == 0 && errno != EINTR) error_ = errno;
}

DirectoryNames listDirectory(int folder) {
    DirectoryStream stream(folder);
    return drained(stream);
}

DirectoryNames listDirectory(const std::string& path) {
    DirectoryStream stream(path);
    return drained(stream);
}

}  // namespace sorvel
