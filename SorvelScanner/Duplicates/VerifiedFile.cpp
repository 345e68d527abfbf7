#include "SorvelScanner/Duplicates/VerifiedFile.h"

#include "model/IdentityError.h"
#include "platform/FileError.h"
#include "platform/PathComponents.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace sorvel::VerifiedFile {

namespace {

constexpr int readFlags = O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;

void checkWalkable(const std::string& path) {
    if (!PathComponents::isWalkable(path)) throw IdentityError::invalidPath();
}

// openat2 refusing every link on the way; nothing when the kernel (or a sandbox) has no such call.
std::optional<UniqueFd> openInOneStep(const std::string& path, int flags) {
    open_how how{};
    how.flags = std::uint64_t(flags);
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    const long fd = ::syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how);
    if (fd >= 0) return UniqueFd(int(fd));
    if (errno == ENOSYS || errno == E2BIG || errno == EPERM) return std::nullopt;
    return UniqueFd();
}

}  // namespace

UniqueFd open(const FileURL& url) {
    checkWalkable(url.path);
    if (auto fd = openInOneStep(url.path, readFlags)) {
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
        if (auto fd = openInOneStep(url.path, O_PATH | O_NOFOLLOW | O_CLOEXEC)) {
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
