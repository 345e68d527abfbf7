#include "StoreBuilder.h"

#include <malloc.h>
#include <chrono>
#include <cstdio>

#include "SorvelScanner/Policy/NormalizedPath.h"

namespace sorvel {

namespace {

constexpr int64_t kProgressInterval = 4096;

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
    return stat.devRaw != _rootDev || stat.isMountRoot ||
           (stat.mountID != 0 && _rootMountID != 0 && stat.mountID != _rootMountID);
}

NodeID StoreBuilder::addRoot(const std::string& rootPath, const StatInfo& stat, FileFlags flags) {
    std::lock_guard guard(_lock);
    _rootDev = stat.devRaw;
    _rootMountID = stat.mountID;
    _seenInodes.insert({stat.devRaw, stat.ino});
    const NodeID root = _nodes.append(invalidNodeID, rootPath, stat.logicalSize, stat.physicalSize, flags, stat.identity);
    count(stat.physicalSize);
    return root;
}

NodeID StoreBuilder::addDirectoryNodeLocked(NodeID parentID, std::string_view name, const StatInfo& stat,
                                            FileFlags flags) {
    const NodeID id = _nodes.append(parentID, name, stat.logicalSize, stat.physicalSize, flags, stat.identity);
    count(stat.physicalSize);
    return id;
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
    reportProgressLocked(path);
    return id;
}

NodeID StoreBuilder::addDirectoryNode(NodeID parentID, std::string_view name, const StatInfo& stat, FileFlags flags) {
    std::lock_guard guard(_lock);
    return addDirectoryNodeLocked(parentID, name, stat, flags);
}

void StoreBuilder::addEntries(NodeID id, const std::string& path, const DirectoryListing& part,
                              bool mayHoldExclusions, std::vector<uint32_t>& toWalk) {
    std::lock_guard guard(_lock);
    addEntriesLocked(id, path, part, mayHoldExclusions, toWalk);
}

void StoreBuilder::finishDirectory(NodeID id, const std::string& path, const DirectoryListing& part,
                                   bool mayHoldExclusions, std::vector<uint32_t>& toWalk, FileFlags extraFlags,
                                   bool reportProgress) {
    std::lock_guard guard(_lock);
    addEntriesLocked(id, path, part, mayHoldExclusions, toWalk);
    if (!extraFlags.isEmpty()) _nodes.insertFlags(id, extraFlags);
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
        if (stat.isDirectory) {
            flags = FileFlags::directory;
            if (entry.isPackage) flags |= FileFlags::package;
            if (!isMountPoint(stat)) {  // a mount point is one node, never walked, never a sighting
                if (_seenInodes.insert({stat.devRaw, stat.ino})) {
                    toWalk.push_back(i);
                    continue;
                }
                flags |= FileFlags::hardLinkDuplicate;
                counted = false;
            }
        } else if (stat.isSymlink) {
            flags = FileFlags::symlink;
        } else if (stat.nlink >= 2 && !_seenInodes.insert({stat.devRaw, stat.ino})) {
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
    // What the walk needed is released before the store is allocated, so the two never add up.
    auto t0 = std::chrono::steady_clock::now();
    _seenInodes = InodeSet();
    malloc_trim(0);
    auto store = std::make_shared<NodeStore>();
    _nodes.moveInto(*store);
    auto t1 = std::chrono::steady_clock::now();
    store->finalize();
    auto t2 = std::chrono::steady_clock::now();
    std::fprintf(stderr, "move %.3f finalize %.3f\n", std::chrono::duration<double>(t1-t0).count(), std::chrono::duration<double>(t2-t1).count());
    if (_progress) _progress(ScanProgress{_nodesDiscovered, _bytesDiscovered, std::string(), true});
    return store;
}

}  // namespace sorvel
