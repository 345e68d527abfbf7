// Sole owner of one directory stream: closed (with its descriptor) exactly once, on every path.
#pragma once

#include <dirent.h>

#include <memory>

namespace sorvel {

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

using UniqueDir = std::unique_ptr<DIR, DirCloser>;

}  // namespace sorvel
