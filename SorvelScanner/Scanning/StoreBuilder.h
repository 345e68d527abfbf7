// The one writer of a scan's tree: records nodes, decides what is walked, counts, reports progress, fills the store.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "DirectoryListing.h"
#include "InodeSet.h"
#include "NodeBuffer.h"
#include "ScanProgress.h"
#include "StatInfo.h"
#include "SorvelScanner/Policy/PathMatcher.h"
#include "model/FileFlags.h"
#include "model/NodeStore.h"

namespace sorvel {

// Every operation runs under the builder's lock, one at a time, so the store has exactly one writer and the
// progress function is never called twice at once nor while a node is added.
class StoreBuilder {
public:
    StoreBuilder(ScanProgressFunction progress, const PathMatcher& exclusions);

    // Adds the root (node 0) and, when a listing was obtained, its entries. `toWalk` receives the indices of
    // the listing's entries to read next, in listing order.
    void addRoot(const std::string& rootPath, const StatInfo& stat, FileFlags flags, const DirectoryListing* listing,
                 std::vector<uint32_t>& toWalk);
    // Adds the node of a directory a worker has just read, then its entries, and reports progress.
    // `listing` is null when the directory could not be opened. `mayHoldExclusions` is false when no excluded
    // path lies directly inside this directory, which spares the per-entry test.
    NodeID addDirectory(NodeID parentID, std::string_view name, const StatInfo& stat, FileFlags flags,
                        const std::string& path, const DirectoryListing* listing, bool mayHoldExclusions,
                        std::vector<uint32_t>& toWalk);
    // Finalises the store, sends the one final report and hands the store over.
    std::shared_ptr<NodeStore> finishStore();

    // True when an excluded path may lie directly inside the directory at `path` (normalised once per directory).
    bool mayHoldExclusions(std::string_view path) const;

private:
    void addEntries(NodeID parentID, const std::string& parentPath, const DirectoryListing& listing,
                    bool mayHoldExclusions, std::vector<uint32_t>& toWalk);
    bool isMountPoint(const StatInfo& stat) const;
    void count(int64_t physicalSize) {
        ++_nodesDiscovered;
        _bytesDiscovered += physicalSize;
    }

    std::mutex _lock;
    NodeBuffer _nodes;  // moved into the store when the walk is over
    uint64_t _rootDev = 0;
    uint64_t _rootMountID = 0;
    InodeSet _seenInodes;
    int64_t _nodesDiscovered = 0;
    int64_t _bytesDiscovered = 0;
    int64_t _lastProgressNodes = 0;
    ScanProgressFunction _progress;
    const PathMatcher& _exclusions;
    std::string _childPath;  // scratch for exclusion tests
};

}  // namespace sorvel
