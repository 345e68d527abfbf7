/*
 * Goes down a tree one openat at a time, because O_NOFOLLOW guards just the last component of a
 * path. A cursor keeps `current_`, `ends_` and `trail_` in step, with one end and one descriptor
 * for each open folder below the root. A request first leaves the folders that don't hold the new
 * path, then opens the ones still missing. The descriptor it returns is not the caller's to close,
 * and a later call on the same cursor may close it.
 */
#include "RelocationTreeCursor.h"

#include "RelocationText.h"
#include "SorvelScanner/Policy/ReviewFailure.h"
#include "model/FileIdentity.h"

#include <fcntl.h>

#include <cerrno>

namespace sorvel {

namespace {

constexpr int folderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

}  // namespace

std::string_view relocationLastComponent(std::string_view path) {
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

UniqueFd RelocationTreeCursor::openFolder(int root, std::string_view path, int flags) {
    // Opening "." gives the caller a descriptor of its own, even for an empty path.
    UniqueFd current(::openat(root, ".", folderFlags | flags));
    size_t start = 0;
    while (current && start < path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string_view::npos) slash = path.size();
        const std::string component(path.substr(start, slash - start));
        current = UniqueFd(::openat(current.get(), component.c_str(), folderFlags | flags));
        start = slash + 1;
    }
    return current;
}

UniqueFd RelocationTreeCursor::openRoot(const FileURL& url) {
    return FileIdentity::withParent(url, [&](int parent, const std::string& name) {
        UniqueFd fd(::openat(parent, name.c_str(), folderFlags));
        if (!fd) throw ReviewFailure(quotedText("The folder ", url.lastPathComponent(), " could not be opened."));
        return fd;
    });
}

int RelocationTreeCursor::folderOf(std::string_view path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return root_;
    return folder(path.substr(0, slash));
}

int RelocationTreeCursor::folder(std::string_view path) {
    if (path.empty()) return root_;
    // Leave the folders that do not hold this path. One that cannot be opened again as ".." of the folder below
    // (moved meanwhile, or that folder's own mode now bars the way) is reached from the root instead.
    while (!ends_.empty()) {
        const std::string_view top = std::string_view(current_).substr(0, ends_.back());
        // The slash test keeps "ab" from counting as inside "a".
        if (path == top || (path.size() > top.size() && path.starts_with(top) && path[top.size()] == '/')) break;
        ends_.pop_back();
        if (!trail_.leave()) {
            ends_.clear();
            trail_ = FolderTrail();
        }
        current_.resize(ends_.empty() ? 0 : ends_.back());
    }
    // With "a/d" open and "a/b" asked for, "a" stays, `ends_` is {1} and opening resumes at 2,
    // just past the slash.
    size_t start = ends_.empty() ? 0 : ends_.back() + 1;
    while (start < path.size() + 1 && (ends_.empty() || ends_.back() < path.size())) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        const int parent = ends_.empty() ? root_ : trail_.innermost();
        const std::string component(path.substr(start, end - start));
        UniqueFd next(::openat(parent, component.c_str(), folderFlags));
        // Nothing is recorded for the folder that failed, so the cursor still matches the folders
        // it has open.
        if (!next) return -1;
        if (!ends_.empty()) current_.push_back('/');
        current_.append(component);
        ends_.push_back(current_.size());
        trail_.enter(std::move(next));
        start = end + 1;
    }
    return trail_.innermost();
}

}  // namespace sorvel
