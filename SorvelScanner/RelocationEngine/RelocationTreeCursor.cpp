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
    const std::string_view folder = path.substr(0, slash);
    // Leave the folders that do not hold this path.
    while (!open_.empty()) {
        const std::string& top = open_.back().first;
        if (folder == top || (folder.size() > top.size() && folder.starts_with(top) && folder[top.size()] == '/'))
            break;
        open_.pop_back();
    }
    size_t start = open_.empty() ? 0 : open_.back().first.size() + 1;
    while (start < folder.size() + 1 && (open_.empty() || open_.back().first.size() < folder.size())) {
        size_t end = folder.find('/', start);
        if (end == std::string_view::npos) end = folder.size();
        const int parent = open_.empty() ? root_ : open_.back().second.get();
        const std::string component(folder.substr(start, end - start));
        UniqueFd next(::openat(parent, component.c_str(), folderFlags));
        if (!next) return -1;
        open_.emplace_back(std::string(folder.substr(0, end)), std::move(next));
        start = end + 1;
    }
    return open_.back().second.get();
}

}  // namespace sorvel
