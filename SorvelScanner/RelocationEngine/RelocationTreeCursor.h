// Folder descriptors along one path of a tree, for visiting an inventory's paths in their processing order
// (every folder before what it holds) or its reverse: each folder is opened once, no link followed, and closed
// once left; past the descriptor budget the outer ones are closed and opened again on the way back up.
#pragma once

#include "platform/FileURL.h"
#include "platform/FolderTrail.h"
#include "platform/UniqueFd.h"

#include <string>
#include <string_view>
#include <vector>

namespace sorvel {

class RelocationTreeCursor {
public:
    explicit RelocationTreeCursor(int root) : root_(root) {}

    // The folder that holds `path` (relative to the root; "a/b" is held by "a"), or -1 with errno set.
    int folderOf(std::string_view path);
    // The folder `path` itself (the root for ""), or -1 with errno set.
    int folder(std::string_view path);

    // The folder `path` itself opened from `root` one component at a time without following links
    // (O_DIRECTORY | O_NOFOLLOW), or an invalid descriptor with errno set. "" opens the root again.
    static UniqueFd openFolder(int root, std::string_view path, int flags = 0);

    // The folder at `url` itself, reached through its parent without following links. Throws ReviewFailure.
    static UniqueFd openRoot(const FileURL& url);

private:
    int root_;
    std::string current_;  // the innermost open folder's path
    std::vector<size_t> ends_;  // each folder's path is `current_` up to this length, outermost first
    FolderTrail trail_;  // their descriptors
};

// The last component of a relative path.
std::string_view relocationLastComponent(std::string_view path);

}  // namespace sorvel
