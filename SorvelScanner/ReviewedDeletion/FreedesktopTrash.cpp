/*
 * Moves an item into a trash folder on its own mount by renaming it, so no contents are copied.
 * trashItem() takes the home trash when that shares the item's mount, and otherwise a per-user
 * folder at the top of the item's mount. It claims a free name by creating the record in info/,
 * runs the caller's check, and only then renames the item into files/. A failure before the rename
 * takes the record away again. Afterwards device and inode are compared with those read at the
 * start, and an entry that differs is moved back.
 */
#include "FreedesktopTrash.h"

#include "model/FileIdentity.h"
#include "platform/AtomicFile.h"
#include "platform/FileError.h"
#include "platform/Statx.h"
#include "platform/UniqueFd.h"
#include "platform/UserDirectories.h"
#include "platform/VolumeIdentity.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>

namespace sorvel::FreedesktopTrash {

namespace {

constexpr int directoryFlags = O_RDONLY | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC;

// Opens (creating with 0700 when missing) the folder `name` in `parent`, never through a link.
UniqueFd openOrCreateFolder(int parent, const char* name, const FileURL& url) {
    // EEXIST may also mean a file or a link of that name; the open below refuses both, because its
    // flags accept only a real folder.
    if (::mkdirat(parent, name, 0700) != 0 && errno != EEXIST) throw FileError::creatingFolder(url, errno);
    UniqueFd fd(::openat(parent, name, directoryFlags));
    if (!fd) throw FileError::creatingFolder(url, errno);
    return fd;
}

UniqueFd openFolder(const FileURL& url) {
    // The root has no parent folder to be opened from.
    if (url.path == "/") return UniqueFd(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return FileIdentity::withParent(url, [](int parent, const std::string& name) {
        return UniqueFd(::openat(parent, name.c_str(), directoryFlags));
    });
}

// The home trash is wherever the user's data folder leads, links included; what lies inside it is not.
UniqueFd openHomeFolder(const FileURL& url, int flags) {
    return UniqueFd(::open(url.path.c_str(), flags | O_DIRECTORY | O_CLOEXEC));
}

// The nearest existing folder at or above `url`, to learn which mount a trash there would be on.
std::optional<StatxRecord> nearestExisting(FileURL url) {
    // With ~/.local/share/Trash and ~/.local/share both missing, ~/.local answers if it exists.
    // Nothing is created here, so an item bound for another mount's trash leaves the home folder
    // untouched.
    for (;;) {
        // O_PATH is enough for reading the record and needs no read permission on the folder.
        if (UniqueFd fd = openHomeFolder(url, O_PATH); fd) return Statx::of(fd.get());
        if (url.path == "/" || url.path.empty()) return std::nullopt;
        url = url.deletingLastPathComponent();
    }
}

bool sameMount(const StatxRecord& a, const StatxRecord& b) {
    if (a.device != b.device) return false;
    // One device can be mounted in two places, and a rename between them fails, so the mount IDs
    // must match too. Where either ID is unknown, the device alone decides.
    return !a.mountID || !b.mountID || *a.mountID == *b.mountID;
}

struct Trash {
    UniqueFd folder;  // the trash folder holding files/ and info/
    FileURL url;
    std::string topDirectory;  // empty for the home trash
};

Trash homeTrashFor() {
    const FileURL url = homeTrash();
    // Only a folder above the trash may exist so far, so the missing ones are made before the
    // open.
    createDirectories(url, 0700);
    UniqueFd fd = openHomeFolder(url, O_RDONLY);
    if (!fd) throw FileError::creatingFolder(url, errno);
    return {std::move(fd), url, {}};
}

Trash topDirectoryTrash(const StatxRecord& item, const FileURL& itemURL) {
    const auto mount = VolumeIdentity::mountOf(item.device, item.mountID, VolumeIdentity::currentMounts());
    // Without a mount for the item there is no folder a plain rename could reach.
    if (!mount) throw FileError::writing(itemURL, EXDEV);
    const FileURL top(mount->mountPoint, true);
    UniqueFd topFd = openFolder(top);
    if (!topFd) throw FileError::writing(itemURL, errno);
    const std::string uid = std::to_string(::getuid());

    // An administrator's shared .Trash counts only as a real, sticky folder.
    if (auto shared = Statx::at(topFd.get(), ".Trash"); shared && shared->isDirectory() && (shared->mode & S_ISVTX)) {
        // Opened again without following links, in case .Trash was replaced after the look above.
        if (UniqueFd sharedFd(::openat(topFd.get(), ".Trash", directoryFlags)); sharedFd) {
            const FileURL url = top.appending(".Trash", true).appending(uid, true);
            try {
                UniqueFd own = openOrCreateFolder(sharedFd.get(), uid.c_str(), url);
                // A folder that was already there may belong to someone else; then the per-user
                // folder below is used.
                if (auto record = Statx::of(own.get()); record && record->uid == ::getuid())
                    return {std::move(own), url, mount->mountPoint};
            } catch (const FileError&) {
                // Fall back to the per-user folder below.
            }
        }
    }
    const std::string name = ".Trash-" + uid;
    const FileURL url = top.appending(name, true);
    UniqueFd own = openOrCreateFolder(topFd.get(), name.c_str(), url);
    const auto record = Statx::of(own.get());
    // This is the last place to try, so another user's folder here ends the attempt with an error.
    if (!record || record->uid != ::getuid()) throw FileError::writing(url, EPERM);
    return {std::move(own), url, mount->mountPoint};
}

constexpr std::string_view infoExtension = ".trashinfo";

// The item's name in the trash, ".<attempt>" added from the second attempt on; cut short (at the start of a
// character) where "<name>.trashinfo" would exceed the file system's name limit.
std::string trashName(const std::string& name, unsigned attempt) {
    const std::string suffix = attempt == 1 ? std::string() : "." + std::to_string(attempt);
    // NAME_MAX is 255 and ".trashinfo" takes 10 bytes, which leaves 245 for a first attempt and
    // 243 once ".2" is added.
    const std::size_t room = NAME_MAX - infoExtension.size() - suffix.size();
    if (name.size() <= room) return name + suffix;
    std::size_t length = room;
    while (length > 0 && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80) --length;
    // If stepping back finds no start of a character, the name is cut at the byte limit rather
    // than to nothing.
    return name.substr(0, length > 0 ? length : room) + suffix;
}

// Expects `path` to lie below `top`: "/mnt/disk" and "/mnt/disk/a/b" give "a/b". The root already
// ends in its slash, so only one character is dropped there.
std::string relativeTo(const std::string& top, const std::string& path) {
    if (top.empty()) return path;
    if (top == "/") return path.substr(1);
    return path.substr(top.size() + 1);
}

}  // namespace

FileURL homeTrash() {
    // An unset, empty or relative value is ignored.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && data[0] == '/')
        return FileURL(data, true).appending("Trash", true);
    return homeDirectory().appending(".local/share/Trash", true);
}

std::string encodedPath(std::string_view path) {
    static const char hex[] = "0123456789ABCDEF";
    std::string encoded;
    for (char c : path) {
        // Unsigned, so that bytes from 0x80 up give a valid index into `hex`: a space becomes
        // "%20", the byte 0xC3 "%C3".
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                           (byte >= '0' && byte <= '9') || byte == '-' || byte == '_' || byte == '.' || byte == '~' ||
                           byte == '/';
        if (plain) {
            encoded.push_back(c);
        } else {
            encoded.push_back('%');
            encoded.push_back(hex[byte >> 4]);
            encoded.push_back(hex[byte & 15]);
        }
    }
    return encoded;
}

std::string trashInfo(std::string_view path, time_t deletionDate) {
    struct tm local {};
    localtime_r(&deletionDate, &local);
    char date[32];
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    return "[Trash Info]\nPath=" + encodedPath(path) + "\nDeletionDate=" + date + "\n";
}

std::optional<FileURL> trashItem(const FileURL& url, const PlacementCheck& check) {
    return FileIdentity::withParent(url, [&](int parent, const std::string& name) -> std::optional<FileURL> {
        // Kept for the whole call: it picks the trash and later proves that the entry moved is
        // this one.
        const auto item = Statx::at(parent, name);
        if (!item) throw IdentityError::unavailable();
        std::string path = url.path;
        while (path.size() > 1 && path.ends_with('/')) path.pop_back();

        const auto home = nearestExisting(homeTrash());
        Trash trash = home && sameMount(*home, *item) ? homeTrashFor() : topDirectoryTrash(*item, url);
        UniqueFd files = openOrCreateFolder(trash.folder.get(), "files", trash.url.appending("files", true));
        UniqueFd info = openOrCreateFolder(trash.folder.get(), "info", trash.url.appending("info", true));

        const std::string record = trashInfo(relativeTo(trash.topDirectory, path), std::time(nullptr));
        // Each pass tries one name, "a.txt", then "a.txt.2", up to 9999 attempts.
        for (unsigned attempt = 1; attempt < 10000; ++attempt) {
            const std::string candidate = trashName(name, attempt);
            const std::string infoName = candidate + std::string(infoExtension);
            const FileURL infoURL = trash.url.appending("info", true).appending(infoName);
            // The record claims the name: created exclusively, never through a link.
            UniqueFd out(
                ::openat(info.get(), infoName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
            if (!out) {
                if (errno == EEXIST) continue;
                throw FileError::writing(infoURL, errno);
            }
            if (Statx::at(files.get(), candidate)) {  // a stray entry without a record keeps its name
                ::unlinkat(info.get(), infoName.c_str(), 0);
                continue;
            }
            // A write may take only part of the record, so the loop goes on from what was written.
            size_t written = 0;
            while (written < record.size()) {
                const ssize_t count = ::write(out.get(), record.data() + written, record.size() - written);
                if (count < 0 && errno == EINTR) continue;
                if (count <= 0) {
                    const int error = count < 0 ? errno : EIO;
                    ::unlinkat(info.get(), infoName.c_str(), 0);
                    throw FileError::writing(infoURL, error);
                }
                written += static_cast<size_t>(count);
            }
            // The record, which holds the original path, is flushed before the item leaves its
            // place.
            if (::fsync(out.get()) != 0) {
                const int error = errno;
                ::unlinkat(info.get(), infoName.c_str(), 0);
                throw FileError::writing(infoURL, error);
            }
            out.reset();

            // Runs as close to the rename as possible, and again for every further name tried.
            if (check) {
                try {
                    check(parent, name);
                } catch (...) {
                    ::unlinkat(info.get(), infoName.c_str(), 0);
                    throw;
                }
            }
            // RENAME_NOREPLACE keeps an entry that appeared in files/ since the look above from
            // being overwritten; the claim is dropped and the next name tried.
            if (::renameat2(parent, name.c_str(), files.get(), candidate.c_str(), RENAME_NOREPLACE) != 0) {
                const int error = errno;
                ::unlinkat(info.get(), infoName.c_str(), 0);
                if (error == EEXIST) continue;
                throw FileError::writing(url, error);
            }
            ::fsync(files.get());
            ::fsync(info.get());

            const auto moved = Statx::at(files.get(), candidate);
            if (moved && (moved->device != item->device || moved->inode != item->inode)) {
                // Something took the item's place between the check and the rename: it goes back.
                if (::renameat2(files.get(), candidate.c_str(), parent, name.c_str(), RENAME_NOREPLACE) != 0)
                    return std::nullopt;
                ::unlinkat(info.get(), infoName.c_str(), 0);
                throw IdentityError::unavailable();
            }
            // The rename succeeded but the entry can't be found under its new name, so the caller
            // gets no location instead of an error. The record stays.
            if (!moved) return std::nullopt;
            return trash.url.appending("files", true).appending(candidate, item->isDirectory());
        }
        throw FileError::writing(url, EEXIST);
    });
}

}  // namespace sorvel::FreedesktopTrash
