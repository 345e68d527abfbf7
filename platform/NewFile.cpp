#include "NewFile.h"

#include "FileError.h"
#include "UniqueFd.h"
#include "UnnamedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace sorvel {

namespace {

using Stage = NewFileError::Stage;

[[noreturn]] void fail(Stage stage, int error) { throw NewFileError(stage, error); }

void writeWhole(int fd, std::string_view bytes, const NewFileOptions& options) {
    while (!bytes.empty()) {
        const ssize_t n =
            options.write ? options.write(fd, bytes.data(), bytes.size()) : ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail(Stage::writing, errno);
        if (n == 0) fail(Stage::writing, EIO);
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void flush(int fd) {
    if (::fsync(fd) != 0) fail(Stage::writing, errno);
}

// Removes `name` from the folder only while it is still the file we made.
void removeOurs(int directory, const std::string& name, const struct stat& ours) {
    struct stat now {};
    if (::fstatat(directory, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0) return;
    if (now.st_dev == ours.st_dev && now.st_ino == ours.st_ino) ::unlinkat(directory, name.c_str(), 0);
}

// The named file is ours; it stays only when the folder could be flushed too.
void keepOnceFolderFlushed(int directory, const std::string& name, const struct stat& ours) {
    if (::fsync(directory) != 0) {
        const int error = errno;
        removeOurs(directory, name, ours);
        fail(Stage::writing, error);
    }
}

void publishUnnamed(UniqueFd file, int directory, const std::string& name, std::string_view bytes,
                    const NewFileOptions& options) {
    writeWhole(file.get(), bytes, options);
    flush(file.get());
    struct stat ours {};
    if (::fstat(file.get(), &ours) != 0) fail(Stage::writing, errno);
    if (!UnnamedFile::link(file.get(), directory, name)) fail(errno == EEXIST ? Stage::exists : Stage::creating, errno);
    if (::close(file.release()) != 0) {
        const int error = errno;
        removeOurs(directory, name, ours);
        fail(Stage::writing, error);
    }
    keepOnceFolderFlushed(directory, name, ours);
}

void publishNamed(int directory, const std::string& name, std::string_view bytes, const NewFileOptions& options) {
    UniqueFd file;
    std::string temporary;
    for (int attempt = 0; attempt < 16 && !file; ++attempt) {
        temporary = UnnamedFile::temporaryName(name);
        file = UniqueFd(
            ::openat(directory, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, options.mode));
        if (!file && errno != EEXIST) break;
    }
    if (!file) fail(Stage::creating, errno);
    struct stat ours {};
    if (::fstat(file.get(), &ours) != 0) {
        const int error = errno;
        ::unlinkat(directory, temporary.c_str(), 0);
        fail(Stage::creating, error);
    }
    try {
        writeWhole(file.get(), bytes, options);
        flush(file.get());
        if (::close(file.release()) != 0) fail(Stage::writing, errno);
        if (::renameat2(directory, temporary.c_str(), directory, name.c_str(), RENAME_NOREPLACE) != 0) {
            if (errno != EINVAL && errno != ENOSYS) fail(errno == EEXIST ? Stage::exists : Stage::creating, errno);
            // No exclusive rename here: a second name, which fails when taken, then the temporary one goes.
            if (::linkat(directory, temporary.c_str(), directory, name.c_str(), 0) != 0)
                fail(errno == EEXIST ? Stage::exists : Stage::creating, errno);
            removeOurs(directory, temporary, ours);
        }
    } catch (const NewFileError&) {
        removeOurs(directory, temporary, ours);
        throw;
    }
    keepOnceFolderFlushed(directory, name, ours);
}

}  // namespace

NewFileError::NewFileError(Stage stage, int systemError)
    : SorvelError(systemErrorText(systemError)), stage_(stage), systemError_(systemError) {}

void writeNewFile(int directory, const std::string& name, std::string_view bytes, const NewFileOptions& options) {
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
        name.find('\0') != std::string::npos)
        fail(Stage::creating, EINVAL);
    if (options.unnamedFirst) {
        UniqueFd file(::openat(directory, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, options.mode));
        if (file) return publishUnnamed(std::move(file), directory, name, bytes, options);
        // Only a file system without unnamed files falls back; a folder we may not write to fails here.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) fail(Stage::creating, errno);
    }
    publishNamed(directory, name, bytes, options);
}

}  // namespace sorvel
