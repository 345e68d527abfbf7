#include "RelocationRemoval.h"

#include "RelocationTestSeam.h"
#include "RelocationText.h"
#include "SorvelScanner/Policy/ReviewFailure.h"
#include "model/FileIdentity.h"
#include "platform/DirectoryStream.h"
#include "platform/FolderTrail.h"
#include "platform/UniqueFd.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <vector>

namespace sorvel::RelocationFiles {

namespace {

std::string lookFailure(std::string_view name, int error) {
    return quotedText("Couldn't check ", name, ": " + std::string(std::strerror(error)) + ".");
}

// A stack of its own and a bounded trail of open folders instead of recursion: a chain of any depth is removed
// without exhausting the thread's stack or the descriptor table.
void removeBelow(int parent, const std::string& name, const StatxRecord& top) {
    struct Level {
        std::string name;
        std::vector<std::string> names;
        size_t next = 0;
    };
    std::vector<Level> levels;  // the folders being emptied, outermost first
    FolderTrail trail;  // their descriptors
    auto holder = [&] { return trail.empty() ? parent : trail.innermost(); };

    // Removes a file or link, or opens a folder as the innermost level.
    auto visit = [&](const std::string& entryName, const StatxRecord& status) {
        if (status.device != top.device || status.mountID != top.mountID || (&status != &top && status.isMountRoot()))
            throw ReviewFailure(quotedText("", entryName, " is a separate disk mounted inside this folder."));
        const int in = holder();
        if (status.isDirectory()) {
            UniqueFd folder(::openat(in, entryName.c_str(), O_RDONLY | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC));
            if (!folder) throw IdentityError::unavailable();
            DirectoryNames listing = listDirectory(folder.get());
            if (!listing.complete()) throw IdentityError::unavailable();
            levels.push_back(Level{entryName, std::move(listing.names)});
            trail.enter(std::move(folder));
            return;
        }
        if (::unlinkat(in, entryName.c_str(), 0) != 0)
            throw ReviewFailure(quotedText("Couldn't remove ", entryName, "."));
    };

    visit(name, top);
    while (!levels.empty()) {
        Level& level = levels.back();
        if (level.next < level.names.size()) {
            const std::string childName = level.names[level.next++];
            int error = 0;
            const auto childStatus = Statx::at(trail.innermost(), childName, &error);
            if (!childStatus) {
                if (error == ENOENT) continue;  // vanished since the listing
                throw ReviewFailure(lookFailure(childName, error));
            }
            visit(childName, *childStatus);
            continue;
        }
        const std::string folderName = std::move(level.name);
        levels.pop_back();
        if (!trail.leave() || ::unlinkat(holder(), folderName.c_str(), AT_REMOVEDIR) != 0)
            throw ReviewFailure(quotedText("Couldn't remove the folder ", folderName, "."));
    }
}

using Children = std::map<std::string, std::vector<std::string>, std::less<>>;

bool isRecorded(const StatxRecord& status, const RelocationEntry& entry, std::uint64_t device) {
    const bool kind = entry.kind == RelocationEntry::Kind::directory ? status.isDirectory()
                      : entry.kind == RelocationEntry::Kind::symlink ? status.isSymbolicLink()
                                                                     : status.isRegular();
    return kind && status.device == device && status.inode == entry.inode &&
           status.modified.seconds == entry.modifiedSeconds &&
           status.modified.nanoseconds == entry.modifiedNanoseconds &&
           (entry.kind == RelocationEntry::Kind::directory || static_cast<std::int64_t>(status.size) == entry.size);
}

// Whether the entry `name` in `parent`, recorded under `path`, and what is recorded below it are gone; false, leaving
// the rest, at the first entry that is not as recorded. A stack of its own and a bounded trail of open folders
// instead of recursion: a chain of any depth is removed without exhausting the thread's stack or the descriptor
// table.
bool removeCheckedEntry(int parent, const std::string& name, const std::string& path,
                        const RelocationInventory& checked, const Children& children, std::uint64_t device) {
    struct Level {
        std::string name;
        const std::string* path = nullptr;  // held by `checked`
        const std::vector<std::string>* children = nullptr;
        size_t next = 0;
    };
    std::vector<Level> levels;  // the folders being emptied, outermost first
    FolderTrail trail;  // their descriptors
    auto holder = [&] { return trail.empty() ? parent : trail.innermost(); };

    // Whether the entry is gone or, for a folder, opened as the innermost level; false when it is not ours.
    auto visit = [&](const std::string& entryName, const std::string& entryPath) {
        const auto recorded = checked.find(entryPath);
        if (recorded == checked.end()) return false;
        const bool folder = recorded->second.kind == RelocationEntry::Kind::directory;
        const int in = holder();
        // A folder is opened to go through it; anything else only to look at it (O_PATH opens no file's data).
        UniqueFd entry(
            ::openat(in, entryName.c_str(), (folder ? O_RDONLY | O_DIRECTORY : O_PATH) | O_NOFOLLOW | O_CLOEXEC));
        if (!entry) return errno == ENOENT;  // gone already is fine; a link or file where a folder was is not ours
        const auto status = Statx::of(entry.get());
        if (!status || !isRecorded(*status, recorded->second, device) || (!entryPath.empty() && status->isMountRoot()))
            return false;
        if (folder) {
            const auto below = children.find(entryPath);
            levels.push_back(Level{entryName, &recorded->first, below != children.end() ? &below->second : nullptr});
            trail.enter(std::move(entry));
            return true;
        }
        if (::unlinkat(in, entryName.c_str(), 0) == 0) {
            RelocationTestSeam::reach("entryRemoved");
            return true;
        }
        if (errno == ENOENT) return true;
        throw ReviewFailure(quotedText("Couldn't remove ", entryName, "."));
    };

    if (!visit(name, path)) return false;
    while (!levels.empty()) {
        Level& level = levels.back();
        if (level.children && level.next < level.children->size()) {
            const std::string& child = (*level.children)[level.next++];
            if (!visit(child, level.path->empty() ? child : *level.path + "/" + child)) return false;
            continue;
        }
        const std::string folderName = std::move(level.name);
        levels.pop_back();
        if (!trail.leave()) throw ReviewFailure(quotedText("Couldn't remove the folder ", folderName, "."));
        if (::unlinkat(holder(), folderName.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT) continue;
        if (errno == ENOTEMPTY || errno == EEXIST) return false;  // something new is inside: it stays
        throw ReviewFailure(quotedText("Couldn't remove the folder ", folderName, "."));
    }
    return true;
}

}  // namespace

bool removeChecked(int parent, const std::string& name, const RelocationInventory& checked, std::uint64_t device,
                   std::string_view last) {
    Children children;
    for (const auto& [path, entry] : checked) {
        if (path.empty() || (!last.empty() && path == last)) continue;
        const size_t slash = path.rfind('/');
        if (slash == std::string::npos)
            children[""].push_back(path);
        else
            children[path.substr(0, slash)].push_back(path.substr(slash + 1));
    }
    if (!last.empty() && checked.contains(std::string(last))) children[""].emplace_back(last);
    return removeCheckedEntry(parent, name, "", checked, children, device);
}

void removeTree(int parent, const std::string& name, const StatxRecord& status) { removeBelow(parent, name, status); }

void removeIfSame(int parent, const std::string& name, std::uint64_t inode, const FileURL& url) {
    int error = 0;
    const auto status = Statx::at(parent, name, &error);
    if (!status) {
        // Only "nothing there" is gone; anything else (an unplugged drive, no permission) is not known to be.
        if (error == ENOENT) return;
        throw ReviewFailure(lookFailure(url.lastPathComponent(), error));
    }
    if (status->inode != inode)
        throw ReviewFailure(quotedText("", url.lastPathComponent(), " was replaced, so Sorvel left it in place."));
    if (status->isMountRoot())
        throw ReviewFailure(quotedText("", url.lastPathComponent(), " is a separate disk mounted inside this folder."));
    removeTree(parent, name, *status);
}

void renameExclusively(int parent, const std::string& name, const FileURL& to) {
    FileIdentity::withParent(to, [&](int target, const std::string& newName) {
        if (::renameat2(parent, name.c_str(), target, newName.c_str(), RENAME_NOREPLACE) != 0)
            throw ReviewFailure(
                quotedText("Couldn't rename ", name, " without replacing something. Both locations were kept."));
    });
}

std::optional<StatxRecord> statusIfPresent(const FileURL& url) {
    int error = 0;
    if (auto status = Statx::at(AT_FDCWD, url.path, &error)) return status;
    if (error == ENOENT || error == ENOTDIR) return std::nullopt;
    throw ReviewFailure(lookFailure(url.lastPathComponent(), error));
}

}  // namespace sorvel::RelocationFiles
