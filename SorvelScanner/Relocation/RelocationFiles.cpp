#include "RelocationFiles.h"

#include "RelocationContent.h"
#include "SorvelScanner/Policy/ReviewFailure.h"
#include "model/IdentityError.h"
#include "platform/UnicodeText.h"
#include "platform/DirectoryStream.h"
#include "platform/FolderTrail.h"
#include "platform/UniqueFd.h"

#include <sys/resource.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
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

// Where two paths first differ (the shorter one's length when it begins the other), found a block at a time.
size_t firstDifference(std::string_view a, std::string_view b) {
    const size_t shared = std::min(a.size(), b.size());
    constexpr size_t block = 256;
    size_t at = 0;
    while (at + block <= shared && std::memcmp(a.data() + at, b.data() + at, block) == 0) at += block;
    while (at < shared && a[at] == b[at]) ++at;
    return at;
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

// A change time in nanoseconds; one past what 64 bits hold (after 2262, set on a drive edited elsewhere) saturates.
std::int64_t nanosecondsOf(const StatxTime& time) {
    std::int64_t result = 0;
    if (__builtin_mul_overflow(time.seconds, std::int64_t{1'000'000'000}, &result) ||
        __builtin_add_overflow(result, std::int64_t{time.nanoseconds}, &result))
        return time.seconds < 0 ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
    return result;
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
    if (entry.kind == RelocationEntry::Kind::file) entry.statusChanged = nanosecondsOf(status.changed);
    return entry;
}

namespace {

// One walk's stack of its own and bounded trail of open folders instead of recursion: a chain of any depth is walked
// without exhausting the thread's stack or the descriptor table.
class TreeWalk {
public:
    TreeWalk(const std::function<void()>& checkCancellation, DeviceGuard& device, const Visitor& visit,
             RelocationInventory& into, Companions companions, RelocationInventory* leftOut, std::string_view marker)
        : checkCancellation_(checkCancellation),
          device_(device),
          visit_(visit),
          into_(into),
          companions_(companions),
          leftOut_(leftOut),
          marker_(marker) {}

    void run(int parent, const std::string& name, const std::string& path) {
        entry(parent, name, std::string(path), false);
        while (!levels_.empty()) {
            Level& level = levels_.back();
            if (level.next == level.names.size()) {
                levels_.pop_back();
                if (!trail_.leave()) throw IdentityError::unavailable();
                continue;
            }
            const std::string& childName = level.names[level.next++];
            const std::string& path = *level.path;
            const int descriptor = trail_.innermost();
            std::string childPath;
            childPath.reserve(path.size() + 1 + childName.size());  // one copy of the folder's path, however long
            childPath.append(path);
            if (!path.empty()) childPath.push_back('/');
            childPath.append(childName);
            // What a walk leaves out is walked as it is into `leftOut`, where nothing more is left out.
            const bool own = level.top && path.empty() && !marker_.empty() && childName == marker_;
            if (level.left || (!(own && isRegularFile(descriptor, childName)) &&
                               !systemCompanion(descriptor, childName, level.names, companions_)))
                entry(descriptor, childName, std::move(childPath), level.left);
            else if (leftOut_)
                entry(descriptor, childName, std::move(childPath), true);
        }
    }

private:
    // A folder being walked: its path (held by the inventory), its sorted names and the next one to walk.
    struct Level {
        const std::string* path = nullptr;
        std::vector<std::string> names;
        size_t next = 0;
        bool left = false;  // walked into `leftOut`
        bool top = false;  // the walk's first folder, where the marker may be
    };

    // Records one entry; a folder is opened, listed and becomes the innermost level.
    void entry(int parent, const std::string& name, std::string path, bool left) {
        if (!left && checkCancellation_) checkCancellation_();
        const std::string& shown = path.empty() ? name : path;
        if (!UnicodeText::isValidUTF8(name))
            throw ReviewFailure(quoted("", shown, " has a name that isn't valid text. Rename it, then try again."));
        auto status = Statx::at(parent, name);
        if (!status) throw ReviewFailure(quoted("", shown, " could not be read."));
        if (device_.unset) {
            device_.device = status->device;
            device_.mountID = status->mountID;
            device_.unset = false;
        }
        if (status->device != device_.device || status->mountID != device_.mountID || status->isMountRoot())
            throw ReviewFailure(quoted("", shown, " is a separate disk mounted inside this folder."));
        if (!left && visit_) visit_(path, name, *status);

        RelocationInventory& into = left ? *leftOut_ : into_;
        RelocationEntry entry = entryOf(*status);
        if (status->isRegular()) {
            into.insert_or_assign(into.end(), std::move(path), entry);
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
            into.insert_or_assign(into.end(), std::move(path), std::move(entry));
            return;
        }
        if (!status->isDirectory())
            throw ReviewFailure(quoted("", shown, " is a special system file that can't be moved."));

        // Where paths come in order (down a chain) each goes in at the map's end without a search.
        const std::string& stored = into.insert_or_assign(into.end(), std::move(path), entry)->first;

        UniqueFd folder(::openat(parent, name.c_str(), O_RDONLY | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC));
        if (!folder)
            throw ReviewFailure(quoted("The folder ", stored.empty() ? name : stored, " could not be opened."));
        DirectoryNames listing = listDirectory(folder.get());
        if (!listing.complete()) throw IdentityError::unavailable();
        std::sort(listing.names.begin(), listing.names.end());
        levels_.push_back(Level{&stored, std::move(listing.names), 0, left, levels_.empty() && !left});
        trail_.enter(std::move(folder));
    }

    const std::function<void()>& checkCancellation_;
    DeviceGuard& device_;
    const Visitor& visit_;
    RelocationInventory& into_;
    Companions companions_;
    RelocationInventory* leftOut_;
    std::string_view marker_;
    std::vector<Level> levels_;  // the folders being walked, outermost first
    FolderTrail trail_;  // their descriptors
};

}  // namespace

void walk(int parent, const std::string& name, const std::string& path, const std::function<void()>& checkCancellation,
          DeviceGuard& device, const Visitor& visit, RelocationInventory& into, Companions companions,
          RelocationInventory* leftOut, std::string_view marker) {
    TreeWalk(checkCancellation, device, visit, into, companions, leftOut, marker).run(parent, name, path);
}

bool pathPrecedes(std::string_view a, std::string_view b) {
    // The pieces before the first differing byte are the same on both sides: the comparison starts at the piece
    // that holds it, so that two deep paths cost a scan of their bytes, not a split of every piece.
    const size_t differ = firstDifference(a, b);
    const size_t slash = a.substr(0, differ).rfind('/');
    const size_t start = slash == std::string_view::npos ? 0 : slash + 1;
    a.remove_prefix(start);
    b.remove_prefix(start);
    while (true) {
        const size_t endA = a.find('/'), endB = b.find('/');
        const std::string_view left = a.substr(0, endA), right = b.substr(0, endB);
        // Plain ASCII names are their own canonical form: no normalisation needed for most of a large tree.
        const int order = UnicodeText::isASCII(left) && UnicodeText::isASCII(right)
                              ? left.compare(right)
                              : UnicodeText::canonicalCompare(left, right);
        if (order != 0) return order < 0;
        if (endA == std::string_view::npos || endB == std::string_view::npos)
            return endA == std::string_view::npos && endB != std::string_view::npos;
        a.remove_prefix(endA + 1);
        b.remove_prefix(endB + 1);
    }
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
