#include "StoreBuilder.h"
#include "platform/SaturatingMath.h"

#include <malloc.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <limits>
#include <new>

namespace sorvel {

namespace {

constexpr int64_t kProgressInterval = 4096;
constexpr size_t kBacklogChunks = 4;
constexpr int64_t kBytesPerNode = 80;  // the store's columns, identity and a short name

// Nodes a scan of `path` can hardly exceed: the inodes in use on its file system (a mount point or extra hard-link
// names more are rare), within a quarter of the memory. 0 when the file system keeps no count.
int64_t expectedNodeCount(const std::string& path) {
    struct statfs fs {};
    if (::statfs(path.c_str(), &fs) != 0 || fs.f_files == 0 || fs.f_ffree > fs.f_files) return 0;
    const auto used = static_cast<int64_t>(fs.f_files - fs.f_ffree);
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    const int64_t memoryLimit =
        pages > 0 && pageSize > 0 ? int64_t{pages} * pageSize / 4 / kBytesPerNode : std::numeric_limits<int32_t>::max();
    return std::min({used + 64, memoryLimit, NodeStore::maxNodeCount});
}

}  // namespace

StoreBuilder::StoreBuilder(ScanProgressFunction progress, const PathMatcher& exclusions, bool expectsSmallTree)
    : expectsSmallTree_(expectsSmallTree), progress_(std::move(progress)), exclusions_(exclusions) {}

bool StoreBuilder::isMountPoint(const StatInfo& stat) const { return stat.isMountPointBelow(rootDev_, rootMountID_); }

NodeID StoreBuilder::addRoot(const std::string& rootPath, const StatInfo& stat, FileFlags flags) {
    std::lock_guard guard(lock_);
    rootDev_ = stat.devRaw();
    rootMountID_ = stat.mountID;
    seenInodes_.insert({stat.devRaw(), stat.ino()});
    if (!exclusions_.empty())
        exclusionTrie_ =
            PathTrie(std::vector<std::string>(exclusions_.paths().begin(), exclusions_.paths().end()), rootPath);
    if (stat.isDirectory() && !expectsSmallTree_) expectedNodes_ = expectedNodeCount(rootPath);
    const NodeID root =
        nodes_.append(invalidNodeID, rootPath, stat.logicalSize, stat.physicalSize, flags, stat.identity);
    count(stat.physicalSize);
    return root;
}

NodeID StoreBuilder::addDirectoryNodeLocked(NodeID parentID, std::string_view name, const StatInfo& stat,
                                            FileFlags flags) {
    const NodeID id = nodes_.append(parentID, name, stat.logicalSize, stat.physicalSize, flags, stat.identity);
    count(stat.physicalSize);
    return id;
}

bool StoreBuilder::noteReadyChunksLocked() {
    if (nodes_.hasReadyChunk() || !movedFlags_.empty()) chunksReady_.store(true, std::memory_order_relaxed);
    return nodes_.closedChunks() >= kBacklogChunks;
}

void StoreBuilder::moveReadyChunks(bool backlogged) {
    if (!chunksReady_.load(std::memory_order_relaxed)) return;
    std::unique_lock storeGuard(storeLock_, std::defer_lock);
    if (backlogged)
        storeGuard.lock();  // the store falls behind: wait for it rather than fill memory with waiting nodes
    else if (!storeGuard.try_lock())
        return;  // the caller holding it moves these too
    std::vector<NodeBuffer::ChunkPtr> moved;
    for (;;) {
        std::vector<NodeBuffer::ChunkPtr> ready;
        std::vector<std::pair<NodeID, FileFlags>> flags;
        int64_t reserve = 0;
        {
            std::lock_guard guard(lock_);
            nodes_.recycle(moved);
            ready = nodes_.takeReadyChunks();
            flags.swap(movedFlags_);  // every one for a node in a chunk handed out earlier: moved before these
            chunksReady_.store(false, std::memory_order_relaxed);
            if (store_->count() == 0 && expectedNodes_ > 0) reserve = std::max(expectedNodes_, nodes_.count() * 2);
        }
        if (ready.empty() && flags.empty()) return;
        if (reserve > 0) {
            try {
                store_->reserveCapacity(reserve);
            } catch (const std::bad_alloc&) {
                // regrow as needed instead
            }
        }
        for (const auto& chunk : ready) NodeBuffer::moveInto(*store_, *chunk);
        for (const auto& [id, extra] : flags) store_->insertFlags(id, extra);
        moved = std::move(ready);
    }
}

void StoreBuilder::reportProgressLocked(const std::string& path) {
    if (progress_ && nodesDiscovered_ - lastProgressNodes_ >= kProgressInterval) {
        lastProgressNodes_ = nodesDiscovered_;
        progress_(ScanProgress{nodesDiscovered_, bytesDiscovered_, path, false});
    }
}

NodeID StoreBuilder::addDirectory(NodeID parentID, std::string_view name, const StatInfo& stat, FileFlags flags,
                                  const std::string& path, const DirectoryListing* listing, PathTrie::State exclusions,
                                  ListingPlan& plan) {
    NodeID id = invalidNodeID;
    bool backlogged = false;
    plan.clear();
    plan.nameLengths.push_back(static_cast<uint32_t>(name.size()));
    if (listing) planEntries(*listing, exclusions, plan);
    {
        std::lock_guard guard(lock_);
        id = nodes_.reserve(plan.nameLengths, plan.rows);
        count(stat.physicalSize);
        countPlannedLocked(plan);
        reportProgressLocked(path);
        backlogged = noteReadyChunksLocked();
    }
    NodeBuffer::Writer rows(plan.rows);
    rows.append(parentID, name, stat.logicalSize, stat.physicalSize, flags, stat.identity);
    if (listing) writePlanned(rows, id, *listing, plan);
    if (rows.finish()) chunksReady_.store(true, std::memory_order_relaxed);
    moveReadyChunks(backlogged);
    return id;
}

NodeID StoreBuilder::addDirectoryNode(NodeID parentID, std::string_view name, const StatInfo& stat, FileFlags flags) {
    std::lock_guard guard(lock_);
    return addDirectoryNodeLocked(parentID, name, stat, flags);
}

void StoreBuilder::addEntries(NodeID id, const std::string& path, const DirectoryListing& part,
                              PathTrie::State exclusions, ListingPlan& plan) {
    finishDirectory(id, path, part, exclusions, plan, FileFlags{}, false);
}

void StoreBuilder::finishDirectory(NodeID id, const std::string& path, const DirectoryListing& part,
                                   PathTrie::State exclusions, ListingPlan& plan, FileFlags extraFlags,
                                   bool reportProgress) {
    bool backlogged = false;
    plan.clear();
    planEntries(part, exclusions, plan);
    {
        std::lock_guard guard(lock_);
        nodes_.reserve(plan.nameLengths, plan.rows);
        countPlannedLocked(plan);
        if (!extraFlags.isEmpty()) {
            if (id >= nodes_.firstWaitingID())
                nodes_.insertFlags(id, extraFlags);
            else
                movedFlags_.emplace_back(id, extraFlags);
        }
        if (reportProgress) reportProgressLocked(path);
        backlogged = noteReadyChunksLocked();
    }
    NodeBuffer::Writer rows(plan.rows);
    writePlanned(rows, id, part, plan);
    if (rows.finish()) chunksReady_.store(true, std::memory_order_relaxed);
    moveReadyChunks(backlogged);
}

void StoreBuilder::planEntries(const DirectoryListing& listing, PathTrie::State exclusions, ListingPlan& plan) {
    const auto& entries = listing.entries;
    for (uint32_t i = 0; i < entries.size(); ++i) {
        const ScannedEntry& entry = entries[i];
        const StatInfo& stat = entry.stat;
        if (PathTrie::reaches(exclusions) &&
            exclusionTrie_.covered(exclusionTrie_.step(exclusions, listing.name(entry))))
            continue;
        FileFlags flags;
        bool counted = true;
        if (stat.isDirectory()) {
            flags = FileFlags::directory;
            if (entry.isPackage) flags |= FileFlags::package;
            if (isMountPoint(stat)) {  // one node, never walked, never a sighting
                flags |= FileFlags::mountPoint;
            } else {
                if (seenInodes_.insert({stat.devRaw(), stat.ino()})) {
                    plan.toWalk.push_back(i);
                    continue;
                }
                flags |= FileFlags::hardLinkDuplicate;
                counted = false;
            }
        } else if (stat.isSymlink()) {
            flags = FileFlags::symlink;
        } else if (isMountPoint(stat)) {  // a file bind-mounted here belongs to its own mount
            flags = FileFlags::mountPoint;
        } else if (stat.nlink() >= 2 && !seenInodes_.insert({stat.devRaw(), stat.ino()})) {
            flags = FileFlags::hardLinkDuplicate;
            counted = false;
        }
        plan.nodes.push_back(ListingPlan::Node{i, flags, counted});
        plan.nameLengths.push_back(entry.nameLength);
        if (counted) plan.countedBytes = SaturatingMath::addBytes(plan.countedBytes, stat.physicalSize);
    }
}

void StoreBuilder::countPlannedLocked(const ListingPlan& plan) {
    nodesDiscovered_ += static_cast<int64_t>(plan.nodes.size());
    bytesDiscovered_ = SaturatingMath::addBytes(bytesDiscovered_, plan.countedBytes);
}

void StoreBuilder::writePlanned(NodeBuffer::Writer& rows, NodeID parentID, const DirectoryListing& listing,
                                const ListingPlan& plan) {
    for (const ListingPlan::Node& node : plan.nodes) {
        const ScannedEntry& entry = listing.entries[node.index];
        const StatInfo& stat = entry.stat;
        rows.append(parentID, listing.name(entry), stat.logicalSize, stat.physicalSize, node.flags, stat.identity);
    }
}

std::shared_ptr<NodeStore> StoreBuilder::finishStore() {
    std::lock_guard storeGuard(storeLock_);
    std::lock_guard guard(lock_);
    seenInodes_.clear();
    if (store_->count() == 0) {
        // Nothing moved yet (a small tree): the exact size. Asking for enough nodes to hold every name at the
        // store's 16 bytes a node spares regrowing the name pool; column room beyond the count is never written.
        store_->reserveCapacity(std::max(nodes_.count(), (nodes_.nameBytes() + 15) / 16));
    }
    for (const auto& chunk : nodes_.takeAll()) NodeBuffer::moveInto(*store_, *chunk);
    for (const auto& [id, extra] : movedFlags_) store_->insertFlags(id, extra);
    movedFlags_.clear();
    store_->finalize();
    if (progress_) progress_(ScanProgress{nodesDiscovered_, bytesDiscovered_, std::string(), true});
    return std::move(store_);
}

}  // namespace sorvel
