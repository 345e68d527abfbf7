// A directory listed by its parent and not read yet, and the parent it shares with its siblings.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "DirectoryListing.h"
#include "model/NodeID.h"
#include "platform/UniqueFd.h"

namespace sorvel {

// A read directory whose subdirectories wait: its node, its path and, while the scan's budget allows, its open
// descriptor, so that each child is opened relative to it. Freed (and the descriptor closed) with the last child.
struct PendingParent {
    NodeID nodeID = invalidNodeID;
    std::string path;
    UniqueFd fd;
    DirectoryListing subdirectories;  // names NUL-terminated in the pool, ready for openat
    std::atomic<int64_t>* retainedDescriptors = nullptr;  // the scan's budget counter, when fd counts against it

    PendingParent() = default;
    PendingParent(const PendingParent&) = delete;
    PendingParent& operator=(const PendingParent&) = delete;
    ~PendingParent() {
        if (fd && retainedDescriptors) retainedDescriptors->fetch_sub(1, std::memory_order_relaxed);
    }
};

struct PendingDir {
    std::shared_ptr<PendingParent> parent;
    uint32_t index = 0;  // into parent->subdirectories.entries

    const ScannedEntry& entry() const { return parent->subdirectories.entries[index]; }
};

}  // namespace sorvel
