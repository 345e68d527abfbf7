#include "FileCopy.h"

#include "FileError.h"
#include "UniqueFd.h"
#include "Uuid.h"
#include "DirectoryStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

namespace sorvel::FileCopy {

namespace {

// Deeper trees than this are refused rather than running out of descriptors or stack.
constexpr int maxCopyDepth = 256;

[[noreturn]] void fail(const std::string& name, int error) { throw FileError::copying(FileURL(name), error); }

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

void copyContents(int from, int to, const std::string& name) {
    bool simple = false;
    std::vector<char> buffer;
    while (true) {
        ssize_t n = 0;
        if (!simple) {
            n = ::copy_file_range(from, nullptr, to, nullptr, 1 << 30, 0);
            if (n < 0 &&
                (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP || errno == EPERM)) {
                simple = true;
                buffer.resize(1 << 16);
                continue;
            }
        } else {
            n = ::read(from, buffer.data(), buffer.size());
            if (n > 0) {
                std::size_t written = 0;
                while (written < static_cast<std::size_t>(n)) {
                    ssize_t w = ::write(to, buffer.data() + written, static_cast<std::size_t>(n) - written);
                    if (w < 0 && errno == EINTR) continue;
                    if (w <= 0) fail(name, w < 0 ? errno : EIO);
                    written += static_cast<std::size_t>(w);
                }
            }
        }
        if (n < 0) {
            if (errno == EINTR) continue;
            fail(name, errno);
        }
        if (n == 0) return;
    }
}

// Extended attributes the file system lets us carry over; those it refuses are left behind.
void copyAttributes(int from, int to) {
    ssize_t size = ::flistxattr(from, nullptr, 0);
    if (size <= 0) return;
    std::vector<char> names(static_cast<std::size_t>(size));
    size = ::flistxattr(from, names.data(), names.size());
    if (size <= 0) return;
    std::vector<char> value;
    for (const char* name = names.data(); name < names.data() + size;
         name += std::char_traits<char>::length(name) + 1) {
        ssize_t length = ::fgetxattr(from, name, nullptr, 0);
        if (length < 0) continue;
        value.resize(static_cast<std::size_t>(length));
        length = ::fgetxattr(from, name, value.data(), value.size());
        if (length < 0) continue;
        ::fsetxattr(to, name, value.data(), static_cast<std::size_t>(length), 0);
    }
}

void finish(int from, int to, const struct stat& status, const std::string& name) {
    copyAttributes(from, to);
    if (::fchmod(to, status.st_mode & 07777) != 0) fail(name, errno);
    const struct timespec times[2] = {status.st_atim, status.st_mtim};
    if (::futimens(to, times) != 0) fail(name, errno);
}

void copyEntry(int sourceFolder, const std::string& sourceName, int destinationFolder,
               const std::string& destinationName, int depth) {
    if (depth > maxCopyDepth) fail(sourceName, ELOOP);
    struct stat status {};
    if (::fstatat(sourceFolder, sourceName.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) fail(sourceName, errno);

    if (S_ISLNK(status.st_mode)) {
        std::string target(static_cast<std::size_t>(status.st_size > 0 ? status.st_size : 255) + 1, '\0');
        while (true) {
            ssize_t n = ::readlinkat(sourceFolder, sourceName.c_str(), target.data(), target.size());
            if (n < 0) fail(sourceName, errno);
            if (static_cast<std::size_t>(n) < target.size()) {
                target.resize(static_cast<std::size_t>(n));
                break;
            }
            target.resize(target.size() * 2);
        }
        if (::symlinkat(target.c_str(), destinationFolder, destinationName.c_str()) != 0) fail(destinationName, errno);
        const struct timespec times[2] = {status.st_atim, status.st_mtim};
        ::utimensat(destinationFolder, destinationName.c_str(), times, AT_SYMLINK_NOFOLLOW);
        return;
    }

    if (S_ISREG(status.st_mode)) {
        UniqueFd from(
            ::openat(sourceFolder, sourceName.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
        if (!from) fail(sourceName, errno);
        struct stat opened {};
        if (::fstat(from.get(), &opened) != 0) fail(sourceName, errno);
        if (!S_ISREG(opened.st_mode) || !sameFile(opened, status)) fail(sourceName, EAGAIN);  // replaced meanwhile
        UniqueFd to(::openat(destinationFolder, destinationName.c_str(),
                             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!to) fail(destinationName, errno);
        copyContents(from.get(), to.get(), destinationName);
        finish(from.get(), to.get(), opened, destinationName);
        if (::close(to.release()) != 0) fail(destinationName, errno);
        return;
    }

    if (S_ISDIR(status.st_mode)) {
        UniqueFd from(::openat(sourceFolder, sourceName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!from) fail(sourceName, errno);
        struct stat opened {};
        if (::fstat(from.get(), &opened) != 0) fail(sourceName, errno);
        if (!sameFile(opened, status)) fail(sourceName, EAGAIN);
        if (::mkdirat(destinationFolder, destinationName.c_str(), 0700) != 0) fail(destinationName, errno);
        UniqueFd to(
            ::openat(destinationFolder, destinationName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!to) fail(destinationName, errno);

        // The listing gets its own descriptor; `from` stays for the entries' openat calls.
        const DirectoryNames listing = listDirectory(from.get());
        if (!listing.complete()) fail(sourceName, listing.error);
        for (const std::string& name : listing.names) copyEntry(from.get(), name, to.get(), name, depth + 1);
        finish(from.get(), to.get(), opened, destinationName);
        return;
    }

    fail(sourceName, ENOTSUP);
}

// Removes a partial copy: links are removed themselves, never followed.
void removeTree(int folder, const std::string& name, int depth) {
    if (::unlinkat(folder, name.c_str(), 0) == 0 || (errno != EISDIR && errno != EPERM) || depth > maxCopyDepth) return;
    UniqueFd inner(::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    // Whatever a failed listing read is still removed: the best that can be done with a partial copy.
    if (inner)
        for (const std::string& child : listDirectory(inner.get()).names) removeTree(inner.get(), child, depth + 1);
    ::unlinkat(folder, name.c_str(), AT_REMOVEDIR);
}

}  // namespace

void copyItem(int sourceFolder, std::string_view sourceName, int destinationFolder, std::string_view destinationName) {
    const std::string source(sourceName);
    const std::string destination(destinationName);
    const std::string random = Uuid::random().uuidString();
    const std::string temporary = "." + destination.substr(0, 64) + "." + random.substr(0, 8) + ".copy";
    try {
        copyEntry(sourceFolder, source, destinationFolder, temporary, 0);
    } catch (const FileError& error) {
        removeTree(destinationFolder, temporary, 0);
        throw FileError::copying(FileURL(source), error.systemError());
    }
    int renamed =
        ::renameat2(destinationFolder, temporary.c_str(), destinationFolder, destination.c_str(), RENAME_NOREPLACE);
    if (renamed != 0 && errno == EINVAL) {
        // No exclusive rename on this file system: check, then rename.
        struct stat existing {};
        if (::fstatat(destinationFolder, destination.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
            errno = EEXIST;
        } else {
            renamed = ::renameat(destinationFolder, temporary.c_str(), destinationFolder, destination.c_str());
        }
    }
    if (renamed != 0) {
        const int error = errno;
        removeTree(destinationFolder, temporary, 0);
        throw FileError::copying(FileURL(source), error);
    }
    ::fsync(destinationFolder);
}

void copyItem(const FileURL& from, const FileURL& to) {
    const std::string sourceName = from.lastPathComponent();
    const std::string destinationName = to.lastPathComponent();
    if (sourceName.empty() || destinationName.empty()) throw FileError::copying(from, EINVAL);
    UniqueFd sourceFolder(::open(from.deletingLastPathComponent().path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!sourceFolder) throw FileError::copying(from, errno);
    UniqueFd destinationFolder(::open(to.deletingLastPathComponent().path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!destinationFolder) throw FileError::copying(from, errno);
    copyItem(sourceFolder.get(), sourceName, destinationFolder.get(), destinationName);
}

}  // namespace sorvel::FileCopy
