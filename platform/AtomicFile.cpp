#include "AtomicFile.h"

#include "UniqueFd.h"
#include "FileError.h"
#include "UnnamedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace sorvel {

namespace {

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) {
            errno = EIO;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Why what lies at `status` may not be replaced by a file; 0 for a regular file.
int refusal(const struct stat& status) {
    if (S_ISREG(status.st_mode)) return 0;
    return S_ISDIR(status.st_mode) ? EISDIR : EEXIST;
}

// Puts the temporary file in the target's place, where only a regular file or nothing may stand, also when
// the target changes meanwhile: a missing target is claimed without replacing anything that appears, a
// present one is exchanged and what came out is checked, then removed or exchanged back. The system's error,
// or 0. `keepTemporary` is set when the temporary name holds something that is not ours.
int putInPlace(int directory, const std::string& temporary, const std::string& target, bool& keepTemporary) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        struct stat status {};
        const bool present = ::fstatat(directory, target.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
        if (!present && errno != ENOENT) return errno;
        if (present && refusal(status) != 0) return refusal(status);
        const unsigned flags = present ? RENAME_EXCHANGE : RENAME_NOREPLACE;
        if (::renameat2(directory, temporary.c_str(), directory, target.c_str(), flags) != 0) {
            if (errno == EEXIST || errno == ENOENT) continue;  // the target came or went meanwhile
            if (errno != EINVAL && errno != ENOSYS) return errno;
            // A file system without exchange or exclusive rename: the check above is the last word.
            return ::renameat(directory, temporary.c_str(), directory, target.c_str()) == 0 ? 0 : errno;
        }
        if (!present) return 0;
        // The temporary name now holds what stood at the target.
        struct stat previous {};
        const int error =
            ::fstatat(directory, temporary.c_str(), &previous, AT_SYMLINK_NOFOLLOW) == 0 ? refusal(previous) : errno;
        if (error == 0) {
            ::unlinkat(directory, temporary.c_str(), 0);
            return 0;
        }
        if (::renameat2(directory, temporary.c_str(), directory, target.c_str(), RENAME_EXCHANGE) != 0)
            keepTemporary = true;
        return error;
    }
    return EEXIST;
}

}  // namespace

void requireReplaceable(const FileURL& url) {
    struct stat status {};
    if (::lstat(url.path.c_str(), &status) != 0) {
        if (errno == ENOENT) return;
        throw FileError::writing(url, errno);
    }
    if (const int error = refusal(status); error != 0) throw FileError::writing(url, error);
}

void writeFileAtomically(const FileURL& url, std::string_view bytes, mode_t mode) {
    const FileURL folder = url.deletingLastPathComponent();
    const std::string target = url.lastPathComponent();
    if (target.empty()) throw FileError::writing(url, EISDIR);

    UniqueFd directory(::open(folder.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!directory) throw FileError::writing(url, errno);
    // Refused before anything is written; checked again as the file is put in place.
    struct stat existing {};
    if (::fstatat(directory.get(), target.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 && refusal(existing) != 0)
        throw FileError::writing(url, refusal(existing));

    // Preferably a file without a name until it is complete; a crash before the link leaves nothing behind.
    UniqueFd file(::openat(directory.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
    const bool unnamed = file.valid();
    std::string temporary;
    if (!unnamed) {
        // No O_TMPFILE on this file system: an exclusive, randomly named file instead.
        for (int attempt = 0; attempt < 16 && !file; ++attempt) {
            temporary = UnnamedFile::temporaryName(target);
            file = UniqueFd(::openat(directory.get(), temporary.c_str(),
                                     O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
            if (!file && errno != EEXIST) break;
        }
        if (!file) throw FileError::writing(url, errno);
    }

    auto fail = [&](int error) {
        file.reset();
        if (!temporary.empty()) ::unlinkat(directory.get(), temporary.c_str(), 0);
        throw FileError::writing(url, error);
    };

    if (!writeAll(file.get(), bytes)) fail(errno);
    if (::fsync(file.get()) != 0) fail(errno);
    if (unnamed) {
        bool linked = false;
        for (int attempt = 0; attempt < 16 && !linked; ++attempt) {
            temporary = UnnamedFile::temporaryName(target);
            linked = UnnamedFile::link(file.get(), directory.get(), temporary);
            if (!linked && errno != EEXIST) {
                const int error = errno;
                temporary.clear();
                fail(error);
            }
        }
        if (!linked) {
            temporary.clear();
            fail(EEXIST);
        }
    }
    // Some file systems report a failed write only when the file is closed.
    if (::close(file.release()) != 0) fail(errno);
    bool keepTemporary = false;
    if (const int error = putInPlace(directory.get(), temporary, target, keepTemporary); error != 0) {
        if (keepTemporary) temporary.clear();
        fail(error);
    }
    // The rename is durable only once the folder is: a failure to sync it is a failure to write, though the new
    // file already stands in place. EINVAL means the folder's file system has nothing to sync.
    if (::fsync(directory.get()) != 0 && errno != EINVAL) throw FileError::writing(url, errno);
}

void createDirectories(const FileURL& url, mode_t mode) {
    const std::string& path = url.path;
    if (path.empty()) throw FileError::creatingFolder(url, ENOENT);
    // Each prefix that ends before a "/" (and the whole path) is one folder to make.
    std::size_t position = 0;
    while (position <= path.size()) {
        std::size_t slash = path.find('/', position);
        if (slash == std::string::npos) slash = path.size();
        const std::string prefix = path.substr(0, slash);
        position = slash + 1;
        if (prefix.empty() || prefix.back() == '/') continue;
        if (::mkdir(prefix.c_str(), mode) == 0) continue;
        const int error = errno;
        struct stat status {};
        if (error == EEXIST && ::stat(prefix.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) continue;
        throw FileError::creatingFolder(FileURL(prefix, true), error == EEXIST ? ENOTDIR : error);
    }
}

}  // namespace sorvel
