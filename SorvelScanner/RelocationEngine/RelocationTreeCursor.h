// Folder descriptors along one path of a tree, for visiting an inventory's paths in their processing order
// (every folder before what it holds): each folder is opened once, no link followed, and closed once left.
#pragma once

#include "platform/FileURL.h"
#include "platform/UniqueFd.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sorvel {

class RelocationTreeCursor {
public:
    explicit RelocationTreeCursor(int root) : root_(root) {}

    // The folder that holds `path` (relative to the root; "a/b" is held by "a"), or -1 with errno set.
    int folderOf(std::string_view path);

    // The folder `path` itself opened from `root` one component at a time without following links
    // (O_DIRECTORY | O_NOFOLLOW), or an invalid descriptor with errno set. "" opens the root again.
    static UniqueFd openFolder(int root, std::string_view path, int flags = 0);

    // The folder at `url` itself, reached through its parent without following links. Throws ReviewFailure.
    static UniqueFd openRoot(const FileURL& url);

private:
    int root_;
    std::vector<std::pair<std::string, UniqueFd>> open_;  // outermost first
};

// The last component of a relative path.
std::string_view relocationLastComponent(std::string_view path);

}  // namespace sorvel
