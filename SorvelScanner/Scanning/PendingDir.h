// A directory listed by its parent and not read yet, the parent it shares with its siblings, and the open
// directory it is reached through.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "DirectoryListing.h"
#include "SorvelScanner/Policy/PathTrie.h"
#include "model/NodeID.h"
#include "platform/UniqueFd.h"

namespace sorvel {

// A directory the scan holds open so that directories below it are opened relative to it. Closed when the last
// directory that may still be opened through it has been read.
struct DirectoryAnchor {
    UniqueFd fd;
    std::atomic<int64_t>* retainedDescriptors = nullptr;  // the scan's budget counter, when fd counts against it

    DirectoryAnchor(UniqueFd descriptor, std::atomic<int64_t>* counter)
        : fd(std::move(descriptor)), retainedDescriptors(counter) {}
    DirectoryAnchor(const DirectoryAnchor&) = delete;
    DirectoryAnchor& operator=(const DirectoryAnchor&) = delete;
    ~DirectoryAnchor() {
        if (fd && retainedDescriptors) retainedDescriptors->fetch_sub(1, std::memory_order_relaxed);
    }
};

// A read directory whose subdirectories wait: its node, its path and the open directory they are opened
// through: its own while the scan's budget allows, else the nearest ancestor the scan holds open (every path
// from an anchor to a directory stays short enough to open, however deep the tree). Freed with the last child.
struct PendingParent {
    NodeID nodeID = invalidNodeID;
    std::string path;
    PathTrie::State exclusions = PathTrie::outside;  // the exclusions' answer for this directory
    std::shared_ptr<const DirectoryAnchor> anchor;
    size_t anchorPathLength = 0;  // `path` begins with the anchor's path, this many bytes
    DirectoryListing subdirectories;  // names NUL-terminated in the pool, ready for openat

    PendingParent() = default;
    PendingParent(const PendingParent&) = delete;
    PendingParent& operator=(const PendingParent&) = delete;
};

struct PendingDir {
    std::shared_ptr<PendingParent> parent;
    uint32_t index = 0;  // into parent->subdirectories.entries

    const ScannedEntry& entry() const { return parent->subdirectories.entries[index]; }
};

}  // namespace sorvel
