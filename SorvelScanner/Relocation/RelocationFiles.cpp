#include "RelocationFiles.h"

#include "RelocationContent.h"
#include "SorvelScanner/Policy/ReviewFailure.h"
#include "model/IdentityError.h"
#include "platform/UnicodeText.h"
#include "platform/DirectoryStream.h"
#include "platform/UniqueFd.h"

#include <sys/resource.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

namespace sorvel::RelocationFiles {

namespace {

constexpr std::string_view open = "\u201C";
constexpr std::string_view close = "\u201D";

std::string quoted(std::string_view before, std::string_view text, std::string_view after) {
    std::string result(before);
    result += open;
    result += UnicodeText::decodedForDisplay(text);
    result += close;
    result += after;
    return result;
}

std::vector<std::string_view> pieces(std::string_view path) {
    std::vector<std::string_view> result;
    size_t start = 0;
    while (true) {
        const size_t slash = path.find('/', start);
        result.push_back(path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return result;
}

// The first bytes of `name` in `folder` are `header` (read without following a link).
bool startsWith(int folder, const std::string& name, std::string_view header) {
    const UniqueFd file = RelocationContent::openRegular(folder, name);
    if (!file) return false;
    std::string start(header.size(), '\0');
    return ::pread(file.get(), start.data(), start.size(), 0) == static_cast<ssize_t>(start.size()) && start == header;
}

// Finder's folder settings, and on exFAT the "._" companion a Mac writes beside an entry, are no part of a tree, but
// only as the plain files the system makes: a folder or link under such a name, or a companion of nothing in its
// folder, is the user's and is walked like anything else. On a drive the file must also begin as the system writes
// it, so a user's own file under such a name is kept. `sorted` holds the folder's names.
bool isRegularFile(int folder, const std::string& name) {
    const auto status = Statx::at(folder, name);
    return status && status->isRegular();
}

bool systemCompanion(int folder, const std::string& name, const std::vector<std::string>& sorted,
                     Companions companions) {
    using namespace std::string_view_literals;
    if (companions == Companions::none) return false;
    const bool finder = ignoredNames().contains(name);
    const bool appleDouble = companions == Companions::exfat && name.size() > 2 && name.starts_with("._") &&
                             std::binary_search(sorted.begin(), sorted.end(), name.substr(2));
    if (!finder && !appleDouble) return false;
    if (!isRegularFile(folder, name)) return false;
    if (companions == Companions::source) return true;
    return startsWith(folder, name, finder ? "\0\0\0\1Bud1"sv : "\0\x05\x16\x07"sv);
}

}  // namespace

const std::set<std::string, std::less<>>& ignoredNames() {
    static const std::set<std::string, std::less<>> names = {".DS_Store"};
    return names;
}

RelocationEntry entryOf(const StatxRecord& status) {
    RelocationEntry entry;
    entry.permissions = static_cast<std::uint16_t>(status.mode & 07777);
    entry.inode = status.inode;
    entry.modifiedSeconds = status.modified.seconds;
    entry.modifiedNanoseconds = status.modified.nanoseconds;
    if (status.isDirectory()) {
        entry.kind = RelocationEntry::Kind::directory;
    } else {
        entry.kind = status.isSymbolicLink() ? RelocationEntry::Kind::symlink : RelocationEntry::Kind::file;
        entry.size = static_cast<std::int64_t>(status.size);
    }
    if (entry.kind == RelocationEntry::Kind::file)
        entry.statusChanged = status.changed.seconds * 1'000'000'000 + status.changed.nanoseconds;
    return entry;
}

void walk(int parent, const std::string& name, const std::string& path, const std::function<void()>& checkCancellation,
          DeviceGuard& device, const Visitor& visit, RelocationInventory& into, Companions companions,
          RelocationInventory* leftOut, std::string_view marker) {
    if (checkCancellation) checkCancellation();
    const std::string& shown = path.empty() ? name : path;
    if (!UnicodeText::isValidUTF8(name))
        throw ReviewFailure(quoted("", shown, " has a name that isn't valid text. Rename it, then try again."));
    auto status = Statx::at(parent, name);
    if (!status) throw ReviewFailure(quoted("", shown, " could not be read."));
    if (device.unset) {
        device.device = status->device;
        device.mountID = status->mountID;
        device.unset = false;
    }
    if (status->device != device.device || status->mountID != device.mountID || status->isMountRoot())
        throw ReviewFailure(quoted("", shown, " is a separate disk mounted inside this folder."));
    if (visit) visit(path, name, *status);

    RelocationEntry entry = entryOf(*status);
    if (status->isRegular()) {
        into[path] = entry;
        return;
    }
    if (status->isSymbolicLink()) {
        std::string target(linkTargetLimit + 1, '\0');
        const ssize_t count = ::readlinkat(parent, name.c_str(), target.data(), target.size());
        if (count < 0) throw ReviewFailure(quoted("The link ", path, " could not be read."));
        if (static_cast<size_t>(count) == target.size())
            throw ReviewFailure(quoted("The link ", shown, " points to a path too long to move."));
        target.resize(static_cast<size_t>(count));
        if (!UnicodeText::isValidUTF8(target))
            throw ReviewFailure(quoted("The link ", shown, " points to a name that isn't valid text."));
        entry.linkTarget = std::move(target);
        into[path] = entry;
        return;
    }
    if (!status->isDirectory())
        throw ReviewFailure(quoted("", shown, " is a special system file that can't be moved."));

    into[path] = entry;

    UniqueFd folder(::openat(parent, name.c_str(), O_RDONLY | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC));
    if (!folder) throw ReviewFailure(quoted("The folder ", shown, " could not be opened."));
    DirectoryNames listing = listDirectory(folder.get());
    if (!listing.complete()) throw IdentityError::unavailable();
    std::vector<std::string>& names = listing.names;

    const int descriptor = folder.get();
    std::sort(names.begin(), names.end());
    for (const std::string& childName : names) {
        const std::string childPath = path.empty() ? childName : path + "/" + childName;
        const bool own = path.empty() && !marker.empty() && childName == marker;
        if (!(own && isRegularFile(descriptor, childName)) &&
            !systemCompanion(descriptor, childName, names, companions))
            walk(descriptor, childName, childPath, checkCancellation, device, visit, into, companions, leftOut);
        else if (leftOut)
            walk(descriptor, childName, childPath, {}, device, {}, *leftOut, Companions::none);
    }
}

bool pathPrecedes(std::string_view a, std::string_view b) {
    const auto left = pieces(a);
    const auto right = pieces(b);
    for (size_t i = 0; i < left.size() && i < right.size(); ++i) {
        // Plain ASCII names are their own canonical form: no normalisation needed for most of a large tree.
        const int order = UnicodeText::isASCII(left[i]) && UnicodeText::isASCII(right[i])
                              ? left[i].compare(right[i])
                              : UnicodeText::canonicalCompare(left[i], right[i]);
        if (order != 0) return order < 0;
    }
    return left.size() < right.size();
}

std::vector<std::string> orderedPaths(const RelocationInventory& inventory) {
    std::vector<std::string> paths;
    paths.reserve(inventory.size());
    for (const auto& [path, entry] : inventory)
        if (!path.empty()) paths.push_back(path);
    std::stable_sort(paths.begin(), paths.end(), pathPrecedes);
    return paths;
}

void raiseDescriptorLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
}

}  // namespace sorvel::RelocationFiles
