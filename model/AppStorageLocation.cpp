#include "AppStorageLocation.h"

#include "platform/AtomicFile.h"
#include "platform/FileCopy.h"
#include "platform/FileError.h"
#include "platform/UnicodeText.h"
#include "platform/DirectoryStream.h"
#include "platform/UniqueFd.h"
#include "platform/UserDirectories.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>

namespace sorvel::AppStorageLocation {

namespace {

FileURL applicationSupport() {
    return homeDirectory().appending("Library", true).appending("Application Support", true);
}

// Names of the folder's entries in listing order, hidden ones (a leading ".") left out.
std::vector<std::string> visibleEntries(const FileURL& folder, int fd) {
    DirectoryNames listing = listDirectory(fd);
    if (!listing.complete()) throw FileError::reading(folder, listing.error);
    std::erase_if(listing.names, [](const std::string& name) { return name.starts_with('.'); });
    return std::move(listing.names);
}

}  // namespace

FileURL directory() { return applicationSupport().appending(directoryName, true); }

FileURL legacyDirectory() { return applicationSupport().appending(legacyDirectoryName, true); }

std::string standardizedPath(std::string_view path) {
    const bool absolute = !path.empty() && path.front() == '/';
    std::vector<std::string_view> parts;
    while (!path.empty()) {
        const auto slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (!parts.empty() && parts.back() != "..")
                parts.pop_back();
            else if (!absolute)
                parts.push_back(part);  // above the root is the root itself
            continue;
        }
        parts.push_back(part);
    }
    std::string result = absolute ? "/" : "";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) result.push_back('/');
        result.append(parts[i]);
    }
    return result.empty() ? "." : result;
}

std::vector<std::string> adoptLegacyContents(const FileURL& from, const FileURL& to) {
    struct stat status {};
    if (::lstat(from.path.c_str(), &status) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return {};
        throw FileError::reading(from, errno);
    }
    if (!S_ISDIR(status.st_mode)) return {};  // a plain file, or a link that is not followed
    if (standardizedPath(from.path) == standardizedPath(to.path)) return {};

    UniqueFd source(::open(from.path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!source) throw FileError::reading(from, errno);
    const std::vector<std::string> names = visibleEntries(from, source.get());
    if (names.empty()) return {};

    createDirectories(to);
    UniqueFd destination(::open(to.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!destination) throw FileError::writing(to, errno);

    std::vector<std::string> copied;
    for (const std::string& name : names) {
        struct stat existing {};
        if (::fstatat(destination.get(), name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT)
            continue;  // the current folder's entry wins; folders are not merged
        try {
            FileCopy::copyItem(source.get(), name, destination.get(), name);
            copied.push_back(name);
        } catch (const FileError&) {
            // Skipped without a word; a later launch tries again.
        }
    }
    std::sort(copied.begin(), copied.end(),
              [](const std::string& a, const std::string& b) { return UnicodeText::canonicalCompare(a, b) < 0; });
    return copied;
}

std::vector<std::string> adoptLegacyRecordsIfNeeded() {
    try {
        return adoptLegacyContents(legacyDirectory(), directory());
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace sorvel::AppStorageLocation
