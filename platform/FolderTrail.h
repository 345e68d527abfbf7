// The open folders along a depth-first walk's current path, outermost first, with a bounded number of descriptors:
// a walk of a chain of any depth keeps at most `budget` (at least one) of them open, however deep it goes.
#pragma once

#include "UniqueFd.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sorvel {

// Folders one walk keeps open: half of what the process may open, leaving room for everything else, and never so
// many that a deep, bushy tree exhausts the table.
std::size_t folderDescriptorBudget();

class FolderTrail {
public:
    explicit FolderTrail(std::size_t budget = folderDescriptorBudget());

    // Enters `folder`, opened inside the innermost folder (or at the walk's start when there is none). Past the
    // budget the outermost folder still open is closed; its device and inode are kept to know it again.
    void enter(UniqueFd folder);
    // Leaves the innermost folder. When the folder it returns to was closed, it is opened again as ".." of the one
    // left and must be the same folder (device and inode): else false, with errno set (ESTALE when it was moved).
    bool leave();

    // The innermost folder's descriptor; -1 when the trail is empty.
    int innermost() const { return folders_.empty() ? -1 : folders_.back().fd.get(); }
    std::size_t depth() const { return folders_.size(); }
    bool empty() const { return folders_.empty(); }

private:
    struct Folder {
        UniqueFd fd;
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
    };

    std::size_t budget_;
    std::size_t firstOpen_ = 0;  // the folders before this one are closed
    std::vector<Folder> folders_;
};

}  // namespace sorvel
