#include "FileContents.h"

#include "UniqueFd.h"
#include "FileError.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace sorvel::FileContents {

std::optional<std::string> readIfPresent(const FileURL& url, std::size_t maxBytes) {
    UniqueFd file(::open(url.path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
    if (!file) {
        if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
        throw FileError::reading(url, errno);
    }
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) throw FileError::reading(url, errno);
    if (S_ISDIR(status.st_mode)) throw FileError::reading(url, EISDIR);
    if (!S_ISREG(status.st_mode)) throw FileError::reading(url, EINVAL);
    if (static_cast<std::uint64_t>(status.st_size) > maxBytes) throw FileError::reading(url, EFBIG);

    std::string bytes;
    bytes.resize(static_cast<std::size_t>(status.st_size));
    std::size_t filled = 0;
    // The size may change while reading: stop at end of file, refuse growth past the bound.
    while (true) {
        if (filled == bytes.size()) {
            if (bytes.size() >= maxBytes + 1) throw FileError::reading(url, EFBIG);
            bytes.resize(std::min(maxBytes + 1, bytes.size() + 4096));
        }
        ssize_t n = ::read(file.get(), bytes.data() + filled, bytes.size() - filled);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw FileError::reading(url, errno);
        }
        if (n == 0) break;
        filled += static_cast<std::size_t>(n);
    }
    if (filled > maxBytes) throw FileError::reading(url, EFBIG);
    bytes.resize(filled);
    return bytes;
}

std::optional<std::string> readAt(int folder, const char* name, std::size_t maxBytes) {
    UniqueFd file(::openat(folder, name, O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (!file) return std::nullopt;
    std::string bytes;
    char buffer[16384];
    for (;;) {
        const ssize_t count = ::read(file.get(), buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (count == 0) return bytes;
        bytes.append(buffer, static_cast<std::size_t>(count));
        if (bytes.size() > maxBytes) {
            errno = EFBIG;
            return std::nullopt;
        }
    }
}

}  // namespace sorvel::FileContents
