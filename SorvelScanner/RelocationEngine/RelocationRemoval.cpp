#include "RelocationRemoval.h"

#include "RelocationTestSeam.h"
#include "RelocationText.h"
#include "SorvelScanner/Policy/ReviewFailure.h"
#include "model/FileIdentity.h"
#include "platform/DirectoryStream.h"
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

void removeBelow(int parent, const std::string& name, const StatxRecord& status, const StatxRecord& top) {
    if (status.device != top.device || status.mountID != top.mountID || (&status != &top && status.isMountRoot()))
        throw ReviewFailure(quotedText("", name, " is a separate disk mounted inside this folder."));
    if (status.isDirectory()) {
        UniqueFd folder(::openat(parent, name.c_str(), O_RDONLY | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC));
        if (!folder) throw IdentityError::unavailable();
        const int descriptor = folder.get();
        const DirectoryNames listing = listDirectory(descriptor);
        if (!listing.complete()) throw IdentityError::unavailable();
        for (const std::string& childName : listing.names) {
            int error = 0;
            const auto childStatus = Statx::at(descriptor, childName, &error);
            if (!childStatus) {
                if (error == ENOENT) continue;  // vanished since the listing
                throw ReviewFailure(lookFailure(childName, error));
            }
            removeBelow(descriptor, childName, *childStatus, top);
        }
        if (::unlinkat(parent, name.c_str(), AT_REMOVEDIR) != 0)
            throw ReviewFailure(quotedText("Couldn't remove the folder ", name, "."));
        return;
    }
    if (::unlinkat(parent, name.c_str(), 0) != 0) throw ReviewFailure(quotedText("Couldn't remove ", name, "."));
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

bool removeCheckedEntry(int parent, const std::string& name, const std::string& path,
                        const RelocationInventory& checked, const Children& children, std::uint64_t device) {
    const auto recorded = checked.find(path);
    if (recorded == checked.end()) return false;
    const bool folder = recorded->second.kind == RelocationEntry::Kind::directory;
    // A folder is opened to go through it; anything else only to look at it (O_PATH opens no file's data).
    UniqueFd entry(::openat(parent, name.c_str(), (folder ? O_RDONLY | O_DIRECTORY : O_PATH) | O_NOFOLLOW | O_CLOEXEC));
    if (!entry) return errno == ENOENT;  // gone already is fine; a link or file where a folder was is not ours
    const auto status = Statx::of(entry.get());
    if (!status || !isRecorded(*status, recorded->second, device) || (!path.empty() && status->isMountRoot()))
        return false;
    if (folder) {
        if (const auto below = children.find(path); below != children.end())
            for (const std::string& child : below->second)
                if (!removeCheckedEntry(entry.get(), child, path.empty() ? child : path + "/" + child, checked,
                                        children, device))
                    return false;
        if (::unlinkat(parent, name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT) return true;
        if (errno == ENOTEMPTY || errno == EEXIST) return false;  // something new is inside: it stays
        throw ReviewFailure(quotedText("Couldn't remove the folder ", name, "."));
    }
    if (::unlinkat(parent, name.c_str(), 0) == 0) {
        RelocationTestSeam::reach("entryRemoved");
        return true;
    }
    if (errno == ENOENT) return true;
    throw ReviewFailure(quotedText("Couldn't remove ", name, "."));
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

void removeTree(int parent, const std::string& name, const StatxRecord& status) {
    removeBelow(parent, name, status, status);
}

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
