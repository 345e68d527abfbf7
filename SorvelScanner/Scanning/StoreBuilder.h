// The one writer of a scan's tree: records nodes, decides what is walked, counts, reports progress, fills the store.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "DirectoryListing.h"
#include "ListingPlan.h"
#include "NodeBuffer.h"
#include "ScanProgress.h"
#include "SharedInodeSet.h"
#include "StatInfo.h"
#include "SorvelScanner/Policy/PathMatcher.h"
#include "SorvelScanner/Policy/PathTrie.h"
#include "model/FileFlags.h"
#include "model/NodeStore.h"
#include "platform/SaturatingMath.h"

namespace sorvel {

// Every operation first decides, outside the builder's lock, what each entry of its listing becomes (excluded,
// a mount point, a directory to read, a hard link or directory met before: the seen pairs are shared between
// workers, sharded by hash). Under the builder's lock, one operation at a time, it then only reserves the nodes'
// rows and counts them, so nodes get their ids in one order and the progress function is never called twice at
// once; the rows are written after the lock is let go, each operation's before it returns, so a directory's node
// is complete before its subdirectories are queued. Nodes pass through a NodeBuffer whose chunks, once full and
// written, move into the store as the walk goes on, column by column, outside the builder's lock: one caller at a
// time moves every chunk that is ready, under the store's own lock, while the others go on adding nodes. A long
// directory's node may gain the unreadable flag after it has moved; that change follows it into the store the
// same way. The store is reserved once, for as many nodes as its file system holds inodes (address space only:
// pages become resident as they are written), so it never regrows; a builder told that its trees are small
// reserves nothing ahead, as fresh mappings for each of many small walks cost more than the few regrowths they
// spare.
//
// In every operation taking a listing, `plan` is the caller's scratch; its `toWalk` receives the indices of that
// listing's entries that are directories to read next (their nodes come later, from the worker that reads them),
// in listing order.
class StoreBuilder {
public:
    StoreBuilder(ScanProgressFunction progress, const PathMatcher& exclusions, bool expectsSmallTree = false);

    // The root, node 0. Its listing follows through finishDirectory, reporting no progress.
    NodeID addRoot(const std::string& rootPath, const StatInfo& stat, FileFlags flags);
    // A directory a worker has just read, with its whole listing (null when it could not be opened); reports
    // progress when 4,096 nodes were added since the last report.
    NodeID addDirectory(NodeID parentID, std::string_view name, const StatInfo& stat, FileFlags flags,
                        const std::string& path, const DirectoryListing* listing, PathTrie::State exclusions,
                        ListingPlan& plan);
    // A part of a long listing: the node of directory `id` is added already (by addDirectoryNode or addRoot).
    void addEntries(NodeID id, const std::string& path, const DirectoryListing& part, PathTrie::State exclusions,
                    ListingPlan& plan);
    // The node alone, for a directory whose listing comes in parts.
    NodeID addDirectoryNode(NodeID parentID, std::string_view name, const StatInfo& stat, FileFlags flags);
    // The last part of a long listing (or the root's whole listing): adds it, adds `extraFlags` to the
    // directory's node and, when asked, reports progress.
    void finishDirectory(NodeID id, const std::string& path, const DirectoryListing& part, PathTrie::State exclusions,
                         ListingPlan& plan, FileFlags extraFlags, bool reportProgress = true);
    // Finalises the store, sends the one final report and hands the store over.
    std::shared_ptr<NodeStore> finishStore();

    // The exclusions' answer for the root (known once addRoot ran) and for the directory `name` inside a directory
    // whose answer is `folder`: each directory's answer comes from its parent's, so the test of an entry costs the
    // same however deep it lies. Taken outside the lock.
    PathTrie::State rootExclusions() const { return exclusionTrie_.start(); }
    PathTrie::State exclusionsBelow(PathTrie::State folder, std::string_view name) const {
        return exclusionTrie_.step(folder, name);
    }

private:
    // Moves the chunks and flags that are ready into the store, unless another caller is doing so (then, when
    // `backlogged`, waits for it and moves what is left).
    void moveReadyChunks(bool backlogged);
    // Whether anything waits for the store, and whether so much does that adding should wait for it.
    bool noteReadyChunksLocked();
    // Decides every entry of `listing` (under the directory at `parentPath`) into `plan`; takes no builder lock.
    void planEntries(const DirectoryListing& listing, PathTrie::State exclusions, ListingPlan& plan);
    // Counts the planned nodes, whose rows are reserved.
    void countPlannedLocked(const ListingPlan& plan);
    // Writes the planned nodes' rows, outside the lock.
    static void writePlanned(NodeBuffer::Writer& rows, NodeID parentID, const DirectoryListing& listing,
                             const ListingPlan& plan);
    NodeID addDirectoryNodeLocked(NodeID parentID, std::string_view name, const StatInfo& stat, FileFlags flags);
    void reportProgressLocked(const std::string& path);
    bool isMountPoint(const StatInfo& stat) const;
    void count(int64_t physicalSize) {
        ++nodesDiscovered_;
        bytesDiscovered_ = SaturatingMath::addBytes(bytesDiscovered_, physicalSize);
    }

    std::mutex lock_;
    std::mutex storeLock_;  // the store's one writer; taken without lock_ held, never the other way round
    std::shared_ptr<NodeStore> store_ = std::make_shared<NodeStore>();
    std::atomic<bool> chunksReady_{false};  // a closed chunk or a flag change may be waiting
    NodeBuffer nodes_;
    std::vector<std::pair<NodeID, FileFlags>> movedFlags_;  // to add to nodes handed to the store already
    int64_t expectedNodes_ = 0;  // from the file system; 0 when it does not say or the tree is expected small
    bool expectsSmallTree_;
    uint64_t rootDev_ = 0;
    uint64_t rootMountID_ = 0;
    SharedInodeSet seenInodes_;
    int64_t nodesDiscovered_ = 0;
    int64_t bytesDiscovered_ = 0;
    int64_t lastProgressNodes_ = 0;
    ScanProgressFunction progress_;
    const PathMatcher& exclusions_;
    PathTrie exclusionTrie_;  // the exclusions at or inside the root, set by addRoot before any worker reads it
};

}  // namespace sorvel
