#include "StoreBuilder.h"

#include <malloc.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <limits>
#include <new>

#include "SorvelScanner/Policy/NormalizedPath.h"

namespace sorvel {

namespace {

constexpr int64_t kProgressInterval = 4096;
constexpr int64_t kBytesPerNode = 160;  // the store's columns, identity and a short name

// Nodes a scan of `path` can hardly exceed: the inodes in use on its file system (a mount point or extra hard-link
// names more are rare), within a quarter of the memory. 0 when the file system keeps no count.
int64_t expectedNodeCount(const std::string& path) {
    struct statfs fs {};
    if (::statfs(path.c_str(), &fs) != 0 || fs.f_files == 0 || fs.f_ffree > fs.f_files) return 0;
    const auto used = static_cast<int64_t>(fs.f_files - fs.f_ffree);
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    const int64_t memoryLimit = pages > 0 && pageSize > 0 ? int64_t{pages} * pageSize / 4 / kBytesPerNode
                                                          : std::numeric_limits<int32_t>::max();
    return std::min({used + 64, memoryLimit, NodeStore::maxNodeCount});
}

void assignChildPath(std::string& out, std::string_view parentPath, std::string_view name) {
    out.assign(parentPath);
    if (out.empty() || out.back() != '/') out.push_back('/');
    out.append(name);
}

}  // namespace

StoreBuilder::StoreBuilder(ScanProgressFunction progress, const PathMatcher& exclusions)
    : _progress(std::move(progress)), _exclusions(exclusions) {}

bool StoreBuilder::mayHoldExclusions(std::string_view path) const {
    if (_exclusions.empty()) return false;
    // A child is covered only when it is listed itself (its parent is not covered, or it would not have been
    // read), and then the parent's path is one of the listed paths' leading parts.
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    if (path == "/") path = {};
    return _exclusions.ancestors().contains(NormalizedPath::normalize(path));
}

bool StoreBuilder::isMountPoint(const StatInfo& stat) const {
    return stat.devRaw() != _rootDev || stat.isMountRoot ||
           (stat.mountID != 0 && _rootMountID != 0 && stat.mountID != _rootMountID);
}

NodeID StoreBuilder::addRoot(const std::string& rootPath, const StatInfo& stat, FileFlags flags) {
    std::lock_guard guard(_lock);
    _rootDev = stat.devRaw();
    _rootMountID = stat.mountID;
    _seenInodes.insert({stat.devRaw(), stat.ino()});
    if (stat.isDirectory()) _expectedNodes = expectedNodeCount(rootPath);
    const NodeID root = _nodes.append(invalidNodeID, rootPath, stat.logicalSize, stat.physicalSize, flags, stat.identity);
    if (stat.isDirectory()) _directoriesInParts.push_back(root);  // until finishDirectory has its whole listing
    count(stat.physicalSize);
    return root;
}

NodeID StoreBuilder::addDirectoryNodeLocked(NodeID parentID, std::string_view name, const StatInfo& stat,
                                            FileFlags flags) {
    const NodeID id = _nodes.append(parentID, name, stat.logicalSize, stat.physicalSize, flags, stat.identity);
    count(stat.physicalSize);
    return id;
}

void StoreBuilder::moveFullChunksLocked() {
    if (!_nodes.hasFullChunk()) return;
    if (_store->count() == 0 && _expectedNodes > 0) {
        try {
            _store->reserveCapacity(std::max(_expectedNodes, _nodes.count() * 2));
        } catch (const std::bad_alloc&) {
            _expectedNodes = 0;  // regrow as needed instead
        }
    }
    NodeID limit = std::numeric_limits<NodeID>::max();
    for (NodeID id : _directoriesInParts) limit = std::min(limit, id);
    _nodes.moveFullChunks(*_store, limit);
}

void StoreBuilder::reportProgressLocked(const std::string& path) {
    if (_progress && _nodesDiscovered - _lastProgressNodes >= kProgressInterval) {
        _lastProgressNodes = _nodesDiscovered;
        _progress(ScanProgress{_nodesDiscovered, _bytesDiscovered, path, false});
    }
}

NodeID StoreBuilder::addDirectory(NodeID parentID, std::string_view name, const StatInfo& stat, FileFlags flags,
                                  const std::string& path, const DirectoryListing* listing, bool mayHoldExclusions,
                                  std::vector<uint32_t>& toWalk) {
    std::lock_guard guard(_lock);
    const NodeID id = addDirectoryNodeLocked(parentID, name, stat, flags);
    if (listing) addEntriesLocked(id, path, *listing, mayHoldExclusions, toWalk);
    moveFullChunksLocked();
    reportProgressLocked(path);
    return id;
}

NodeID StoreBuilder::addDirectoryNode(NodeID parentID, std::string_view name, const StatInfo& stat, FileFlags flags) {
    std::lock_guard guard(_lock);
    const NodeID id = addDirectoryNodeLocked(parentID, name, stat, flags);
    _directoriesInParts.push_back(id);
    return id;
}

void StoreBuilder::addEntries(NodeID id, const std::string& path, const DirectoryListing& part,
                              bool mayHoldExclusions, std::vector<uint32_t>& toWalk) {
    std::lock_guard guard(_lock);
    addEntriesLocked(id, path, part, mayHoldExclusions, toWalk);
    moveFullChunksLocked();
}

void StoreBuilder::finishDirectory(NodeID id, const std::string& path, const DirectoryListing& part,
                                   bool mayHoldExclusions, std::vector<uint32_t>& toWalk, FileFlags extraFlags,
                                   bool reportProgress) {
    std::lock_guard guard(_lock);
    addEntriesLocked(id, path, part, mayHoldExclusions, toWalk);
    if (!extraFlags.isEmpty()) _nodes.insertFlags(id, extraFlags);
    std::erase(_directoriesInParts, id);
    moveFullChunksLocked();
    if (reportProgress) reportProgressLocked(path);
}

void StoreBuilder::addEntriesLocked(NodeID parentID, const std::string& parentPath, const DirectoryListing& listing,
                                    bool mayHoldExclusions, std::vector<uint32_t>& toWalk) {
    const auto& entries = listing.entries;
    for (uint32_t i = 0; i < entries.size(); ++i) {
        const ScannedEntry& entry = entries[i];
        const StatInfo& stat = entry.stat;
        const std::string_view name = listing.name(entry);
        if (mayHoldExclusions) {
            assignChildPath(_childPath, parentPath, name);
            if (_exclusions.contains(_childPath)) continue;
        }
        FileFlags flags;
        bool counted = true;
        if (stat.isDirectory()) {
            flags = FileFlags::directory;
            if (entry.isPackage) flags |= FileFlags::package;
            if (!isMountPoint(stat)) {  // a mount point is one node, never walked, never a sighting
                if (_seenInodes.insert({stat.devRaw(), stat.ino()})) {
                    toWalk.push_back(i);
                    continue;
                }
                flags |= FileFlags::hardLinkDuplicate;
                counted = false;
            }
        } else if (stat.isSymlink()) {
            flags = FileFlags::symlink;
        } else if (stat.nlink() >= 2 && !_seenInodes.insert({stat.devRaw(), stat.ino()})) {
            flags = FileFlags::hardLinkDuplicate;
            counted = false;
        }
        _nodes.append(parentID, name, stat.logicalSize, stat.physicalSize, flags, stat.identity);
        if (counted)
            count(stat.physicalSize);
        else
            ++_nodesDiscovered;
    }
}

std::shared_ptr<NodeStore> StoreBuilder::finishStore() {
    std::lock_guard guard(_lock);
    _seenInodes = InodeSet();
    if (_store->count() == 0) {
        // Nothing moved yet (a small tree): the exact size. Asking for enough nodes to hold every name at the
        // store's 16 bytes a node spares regrowing the name pool; column room beyond the count is never written.
        _store->reserveCapacity(std::max(_nodes.count(), (_nodes.nameBytes() + 15) / 16));
    }
    _nodes.moveAll(*_store);
    _store->finalize();
    if (_progress) _progress(ScanProgress{_nodesDiscovered, _bytesDiscovered, std::string(), true});
    return std::move(_store);
}

}  // namespace sorvel
