// A depth-first walk below one folder that never follows a link: a directory, then at once its contents.
#pragma once

#include "model/FileIdentity.h"
#include "platform/FileURL.h"
#include "platform/UniqueFd.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sorvel {

// Hidden entries (names beginning with ".") are never returned. A directory's contents are walked only
// when the caller asks for them with descend() right after next() returned it, so the caller decides
// what to skip (excluded places, packages, other devices). Not shareable between threads.
class FolderWalk {
public:
    struct Entry {
        FileURL url;
        std::string name;
        int directoryFd = -1;  // the open directory holding the entry; valid until the next call
    };

    // Opens `folder` without following links and proves it is the directory `expected`. Reads at most
    // `entryBudget` names beyond those already returned, so a walk that stops at a limit reads little
    // more. Throws IdentityError (the walk's own, or unavailable when it is not that directory or
    // cannot be listed).
    FolderWalk(const FileURL& folder, const FileIdentity& expected, int64_t entryBudget);

    // The next entry, or nothing when the walk is over.
    std::optional<Entry> next();

    // Walks the contents of the entry next() returned last, which the caller found to be the directory
    // `expected`; false, with one more error counted, when it cannot be opened as such or listed.
    bool descend(const FileIdentity& expected);

    // Directories that could not be opened or listed.
    int64_t errors() const { return errors_; }

private:
    struct Level {
        UniqueFd fd;
        FileURL url;
        std::vector<std::string> names;
        std::size_t next = 0;
    };
    bool list(Level& level);

    std::vector<Level> levels_;
    int64_t budget_;
    int64_t returned_ = 0;
    int64_t errors_ = 0;
    std::optional<Entry> last_;
};

}  // namespace sorvel
