#include "SorvelScanner/Duplicates/VerifiedFile.h"

#include "model/IdentityError.h"
#include "platform/FileError.h"
#include "platform/LinkFreeOpen.h"
#include "platform/PathComponents.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace sorvel::VerifiedFile {

namespace {

constexpr int readFlags = O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;

void checkWalkable(const std::string& path) {
    if (!PathComponents::isWalkable(path)) throw IdentityError::invalidPath();
}

}  // namespace

UniqueFd open(const FileURL& url) {
    checkWalkable(url.path);
    if (auto fd = LinkFreeOpen::inOneStep(url.path, readFlags)) {
        if (!*fd) throw IdentityError::unavailable();
        return std::move(*fd);
    }
    UniqueFd fd =
        FileIdentity::withParent(url, [](int parent, const std::string& name) { return openAt(parent, name); });
    if (!fd) throw IdentityError::unavailable();
    return fd;
}

StatxRecord statusAt(const FileURL& url) {
    std::optional<StatxRecord> record;
    if (url.path == "/") {
        record = Statx::at(AT_FDCWD, "/");
    } else {
        checkWalkable(url.path);
        if (auto fd = LinkFreeOpen::inOneStep(url.path, O_PATH | O_NOFOLLOW | O_CLOEXEC)) {
            if (!*fd) throw IdentityError::unavailable();
            record = Statx::of(fd->get());
        } else {
            record = FileIdentity::withParent(
                url, [](int parent, const std::string& name) { return Statx::at(parent, name); });
        }
    }
    if (!record) throw IdentityError::unavailable();
    return *record;
}

FileIdentity identityAt(const FileURL& url) { return FileIdentity::fromStatx(statusAt(url)); }

UniqueFd openAt(int parentFd, const std::string& name) {
    // O_NONBLOCK: a FIFO or device planted under the recorded name must not stall the caller at open;
    // the identity check that follows refuses it before anything is read.
    return UniqueFd(::openat(parentFd, name.c_str(), readFlags));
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
