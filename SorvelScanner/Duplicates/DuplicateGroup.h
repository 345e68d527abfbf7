// Files with identical contents, the copy most worth keeping first.
#pragma once

#include "SorvelScanner/Duplicates/DuplicateFile.h"

#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace sorvel {

struct DuplicateGroup {
    // The contents' SHA-256 in lower-case hex followed at once by the reference file's path.
    std::string id;
    // At least two, in keeping order.
    std::vector<DuplicateFile> files;

    const DuplicateFile& keeper() const { return files.front(); }
    // Every file, in order, whose path is not the keeper's.
    std::vector<DuplicateFile> extraCopies() const;

    // The same group with the file at `path` first and every file of another path after it, in
    // their former order, once every file has been compared again with the chosen one. Throws
    // ReviewFailure when no file has that path or the contents no longer match, and the errors of
    // DuplicateFinder::equal.
    DuplicateGroup selectingKeeper(std::string_view path, std::stop_token stop = {}) const;

    bool operator==(const DuplicateGroup&) const = default;
};

}  // namespace sorvel
