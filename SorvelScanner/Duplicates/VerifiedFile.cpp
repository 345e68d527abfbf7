#include "SorvelScanner/Duplicates/VerifiedFile.h"

#include "platform/FileError.h"
#include "platform/Statx.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace sorvel::VerifiedFile {

UniqueFd openAt(int parentFd, const std::string& name) {
    // O_NONBLOCK: a FIFO or device planted under the recorded name must not stall the caller at open;
    // the identity check that follows refuses it before anything is read.
    return UniqueFd(::openat(parentFd, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
}

std::optional<FileIdentity> identityOf(int fd) {
    auto record = Statx::of(fd);
    if (!record) return std::nullopt;
    return FileIdentity::fromStatx(*record);
}

ReadResult read(int fd, std::span<std::uint8_t> buffer, const FileURL& url) {
    ReadResult result;
    while (result.count < buffer.size()) {
        const ssize_t n = ::read(fd, buffer.data() + result.count, buffer.size() - result.count);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw FileError::reading(url, errno);
        }
        if (n == 0) {
            result.reachedEnd = true;
            break;
        }
        result.count += std::size_t(n);
    }
    return result;
}

}  // namespace sorvel::VerifiedFile
