#include "StoreBuilder.h"
#include <malloc.h>
#include <cstdio>
#include <fstream>
static void dbg(const char* w){ std::ifstream f("/proc/self/status"); std::string l; while(std::getline(f,l)) if(l.rfind("VmRSS",0)==0||l.rfind("VmHWM",0)==0) std::fprintf(stderr,"%s %s\n",w,l.c_str()); auto m=mallinfo2(); std::fprintf(stderr,"%s arena %zu inuse %zu mmap %zu free %zu\n",w,m.arena,m.uordblks,m.hblkhd,m.fordblks);}

#include "SorvelScanner/Policy/NormalizedPath.h"

namespace sorvel {

namespace {

constexpr int64_t kProgressInterval = 4096;

void appendChildPath(std::string& out, std::string_view parentPath, std::string_view name) {
    out.assign(parentPath);
    if (out.empty() || out.back() != '/') out.push_back('/');
    out.append(name);
}

}  // namespace

StoreBuilder::StoreBuilder(ScanProgressFunction progress, const PathMatcher& exclusions)
    : _progress(std::move(progress)), _exclusions(exclusions) {}

bool StoreBuilder::mayHoldExclusions(std::string_view path) const {
    if (_exclusions.empty()) return false;
    // A child path is covered only when it is listed itself (its parent is not covered, or it would not have
    // been read), and then the parent's path is one of the listed paths' leading parts.
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    if (path == "/") path = {};
    return _exclusions.ancestors().contains(NormalizedPath::normalize(path));
}

bool StoreBuilder::isMountPoint(const StatInfo& stat) const {
    return stat.devRaw != _rootDev || stat.isMountRoot ||
           (stat.mountID != 0 && _rootMountID != 0 && stat.mountID != _rootMountID);
}

void StoreBuilder::addRoot(const std::string& rootPath, const StatInfo& stat, FileFlags flags,
                           const DirectoryListing* listing, std::vector<uint32_t>& toWalk) {
    std::lock_guard guard(_lock);
    _rootDev = stat.devRaw;
    _rootMountID = stat.mountID;
    _seenInodes.insert({stat.devRaw, stat.ino});
    const NodeID root = _nodes.append(invalidNodeID, rootPath, stat.logicalSize, stat.physicalSize, flags, stat.identity);
    count(stat.physicalSize);
    if (stat.isDirectory && listing) addEntries(root, rootPath, *listing, mayHoldExclusions(rootPath), toWalk);
}

NodeID StoreBuilder::addDirectory(NodeID parentID, std::string_view name, const StatInfo& stat, FileFlags flags,
                                  const std::string& path, const DirectoryListing* listing, bool mayHoldExclusions,
                                  std::vector<uint32_t>& toWalk) {
    std::lock_guard guard(_lock);
    const NodeID id = _nodes.append(parentID, name, stat.logicalSize, stat.physicalSize, flags, stat.identity);
    count(stat.physicalSize);
    if (listing) addEntries(id, path, *listing, mayHoldExclusions, toWalk);
    if (_progress && _nodesDiscovered - _lastProgressNodes >= kProgressInterval) {
        _lastProgressNodes = _nodesDiscovered;
        _progress(ScanProgress{_nodesDiscovered, _bytesDiscovered, path, false});
    }
    return id;
}

void StoreBuilder::addEntries(NodeID parentID, const std::string& parentPath, const DirectoryListing& listing,
                              bool mayHoldExclusions, std::vector<uint32_t>& toWalk) {
    const auto& entries = listing.entries;
    for (uint32_t i = 0; i < entries.size(); ++i) {
        const ScannedEntry& entry = entries[i];
        const StatInfo& stat = entry.stat;
        const std::string_view name = listing.name(entry);
        if (mayHoldExclusions) {
            appendChildPath(_childPath, parentPath, name);
            if (_exclusions.contains(_childPath)) continue;
        }
        FileFlags flags;
        bool counted = true;
        if (stat.isDirectory) {
            flags = FileFlags::directory;
            if (entry.isPackage) flags |= FileFlags::package;
            if (!isMountPoint(stat)) {
                if (_seenInodes.insert({stat.devRaw, stat.ino})) {
                    toWalk.push_back(i);  // its node is added once a worker has read it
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
    dbg("walk-end");
    auto store = std::make_shared<NodeStore>();
    _nodes.moveInto(*store);
    dbg("moved");
    store->finalize();
    if (_progress) _progress(ScanProgress{_nodesDiscovered, _bytesDiscovered, std::string(), true});
    return store;
}

}  // namespace sorvel
