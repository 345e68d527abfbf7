#include "SelectiveScanRefresh.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <set>
#include <unordered_map>
#include <variant>

#include "NodeLookupIndex.h"
#include "StatInfo.h"
#include "VolumeScanner.h"
#include "DirectoryReader.h"
#include "InodeSet.h"
#include "SorvelScanner/Policy/FilePolicy.h"
#include "SorvelScanner/Policy/NormalizedPath.h"
#include "SorvelScanner/Policy/PathMatcher.h"
#include "platform/CancellationError.h"
#include "platform/Statx.h"

namespace sorvel {

namespace {

constexpr const char* kPreviousScan = "Previous scan";
constexpr int64_t kCancellationInterval = 4096;

// A no-follow status read: nothing when the path is missing, ScanError for any other failure of the status
// call; the parent walk's IdentityError passes through.
// The places a list of exclusions skips, each in the one form paths are compared in.
std::set<std::string> excludedPlaces(const std::vector<std::string>& exclusions) {
    std::set<std::string> places;
    for (const std::string& exclusion : exclusions) places.insert(NormalizedPath::normalize(exclusion));
    return places;
}

std::optional<StatInfo> statusRead(const FileURL& url) {
    auto read = [&url](int dirfd, const char* name) -> std::optional<StatInfo> {
        int error = 0;
        auto record = Statx::at(dirfd, name, &error);
        if (record) return StatInfo::from(*record);
        if (error == ENOENT) return std::nullopt;
        throw ScanError::cannotOpenRoot(url.path);
    };
    if (url.path == "/") return read(AT_FDCWD, "/");
    return FileIdentity::withParent(
        url, [&read](int parent, const std::string& name) { return read(parent, name.c_str()); });
}

bool sameRefreshObject(const std::optional<StatInfo>& fresh, const FileIdentity& stored) {
    return fresh && fresh->identity.device == stored.device && fresh->identity.inode == stored.inode &&
           (fresh->identity.mode & S_IFMT) == (stored.mode & S_IFMT);
}

struct Removed {};
using Replacement = std::variant<Removed, std::shared_ptr<NodeStore>>;

class Refresh {
public:
    Refresh(const VolumeScanner& scanner, const NodeStore& snapshot, const std::vector<std::string>& exclusions,
            const ScanProgressFunction& progress, std::stop_token stop, ProtectedDataGate* gate)
        : scanner(scanner),
          snapshot(snapshot),
          exclusions(exclusions),
          progress(progress),
          stop(std::move(stop)),
          gate(gate) {}

    SelectiveScanRefreshResult run(const std::vector<FileURL>& changedURLs,
                                   const std::vector<std::string>& previousExclusions) {
        checkCancellation(stop);
        const NodeID root = snapshot.root();
        if (!snapshot.isFinalized() || root == invalidNodeID || !snapshot.hasIdentity(root))
            throw ScanError::cannotOpenRoot(kPreviousScan);
        rootIdentity = *snapshot.identity(root);
        rootURL = snapshot.url(root);
        rootStat = statusRead(rootURL);
        if (!sameRefreshObject(rootStat, rootIdentity) || rootStat->isSymlink())
            throw ScanError::cannotOpenRoot(rootURL.path);

        const auto rescanRoots = acceptedRoots(changedURLs);
        std::vector<NodeID> nodes;
        bool full = excludedPlaces(exclusions) != excludedPlaces(previousExclusions);
        NodeLookupIndex index(snapshot);
        for (size_t i = 0; !full && i < rescanRoots.size(); ++i) {
            const std::string& path = rescanRoots[i]->path;
            auto node = index.nodeID(path);
            if (FilePolicy::contains(path, rootURL.path) || !node)
                full = true;
            else
                nodes.push_back(*node);
        }
        if (!full) full = holdsDirectoryDuplicate();
        if (full) return fullScan();
        return selective(nodes);
    }

private:
    // Changed places at, in or above the root, shortest first, none at or beneath another.
    std::vector<const FileURL*> acceptedRoots(const std::vector<FileURL>& changedURLs) const {
        struct Candidate {
            const FileURL* url;
            size_t length;
        };
        std::vector<Candidate> candidates;
        for (const FileURL& url : changedURLs)
            if (FilePolicy::contains(rootURL.path, url.path) || FilePolicy::contains(url.path, rootURL.path))
                candidates.push_back({&url, NormalizedPath::normalize(url.path).size()});
        std::stable_sort(candidates.begin(), candidates.end(),
                         [](const Candidate& a, const Candidate& b) { return a.length < b.length; });
        // A cleanup of tens of thousands of sibling locations changes as many places: each is looked up among the
        // kept ones by its own prefixes, not compared with every one of them.
        std::vector<const FileURL*> accepted;
        PathMatcher kept;
        for (const Candidate& candidate : candidates) {
            if (kept.contains(candidate.url->path)) continue;
            kept.insert(candidate.url->path);
            accepted.push_back(candidate.url);
        }
        return accepted;
    }

    bool holdsDirectoryDuplicate() const {
        const FileFlags both = FileFlags::directory | FileFlags::hardLinkDuplicate;
        for (NodeID id = 0; id < snapshot.count(); ++id)
            if (snapshot.flags(id).contains(both)) return true;
        return false;
    }

    bool isMountPoint(const StatInfo& stat) const {
        return stat.isMountPointBelow(rootStat->devRaw(), rootStat->mountID);
    }

    SelectiveScanRefreshResult fullScan() {
        auto store = scanner.scan(rootURL, exclusions, progress, stop, gate);
        checkCancellation(stop);
        if (!sameRefreshObject(statusRead(rootURL), rootIdentity)) throw ScanError::cannotOpenRoot(rootURL.path);
        return {std::move(store), {rootURL}, true};
    }

    // Every directory from the root down to the node's parent must still be the one recorded, and no link.
    // Checked from the top, so the highest place that vanished or changed is the one named.
    void checkAncestors(NodeID node) const {
        std::vector<NodeID> chain;
        for (NodeID id = snapshot.parentID(node); id != invalidNodeID; id = snapshot.parentID(id)) chain.push_back(id);
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) freshAncestor(*it);
    }

    StatInfo freshAncestor(NodeID id) const {
        const FileURL url = snapshot.url(id);
        const auto stored = snapshot.identity(id);
        if (!stored) throw ScanError::cannotOpenRoot(url.path);
        std::optional<StatInfo> fresh;
        try {
            fresh = statusRead(url);
        } catch (const IdentityError&) {
            throw ScanError::cannotOpenRoot(url.path);  // the chain down to it changed meanwhile
        }
        if (!sameRefreshObject(fresh, *stored) || fresh->isSymlink()) throw ScanError::cannotOpenRoot(url.path);
        return *fresh;
    }

    // A rescan root's status. When the walk to it fails, a directory above it that vanished or changed is named
    // (as the ancestor check would), rather than the walk's bare error.
    std::optional<StatInfo> rescanRootStatus(NodeID node, const FileURL& url) const {
        try {
            return statusRead(url);
        } catch (const IdentityError&) {
            checkAncestors(node);
            throw;
        }
    }

    SelectiveScanRefreshResult selective(const std::vector<NodeID>& nodes) {
        SelectiveScanRefreshResult result;
        std::set<NodeID> ancestors{snapshot.root()};
        fresh.emplace(snapshot.root(), *rootStat);
        for (NodeID node : nodes) {
            checkCancellation(stop);
            // The stored path is what gets read: the changed URL as given may be spelt differently.
            const FileURL url = snapshot.url(node);
            result.rescannedRoots.push_back(url);
            for (NodeID id = snapshot.parentID(node); id != invalidNodeID; id = snapshot.parentID(id))
                ancestors.insert(id);
            checkAncestors(node);

            const auto before = rescanRootStatus(node, url);
            if (!before) {
                replacements.emplace(node, Removed{});
                continue;
            }
            if (isMountPoint(*before)) {
                // Now another volume's mount point: one node, not descended, as a full scan would have it.
                auto store = std::make_shared<NodeStore>();
                FileFlags flags = FileFlags::mountPoint;
                if (before->isDirectory()) {
                    flags |= FileFlags::directory;
                    if (DirectoryReader::isPackageName(url.lastPathComponent())) flags |= FileFlags::package;
                }
                store->addNode(invalidNodeID, url.path, before->logicalSize, before->physicalSize, flags,
                               before->identity);
                store->finalize();
                replacements.insert_or_assign(node, std::move(store));
                checkAncestors(node);
                continue;
            }
            auto store = scanner.scan(url, exclusions, progress, stop, gate);
            const auto after = rescanRootStatus(node, url);
            if (!after || after->devRaw() != rootStat->devRaw() || after->ino() != before->ino() ||
                (after->identity.mode & S_IFMT) != (before->identity.mode & S_IFMT))
                throw ScanError::cannotOpenRoot(url.path);
            replacements.insert_or_assign(node, std::move(store));
            checkAncestors(node);
        }
        for (NodeID id : ancestors) {
            checkCancellation(stop);
            fresh.insert_or_assign(id, freshAncestor(id));
        }

        result.store = assemble();
        checkCancellation(stop);
        result.store->finalize();
        if (progress)
            progress(ScanProgress{result.store->count(),
                                  result.store->aggregatedSize(result.store->root(), SizeMode::physical), std::string(),
                                  true});
        return result;
    }

    // Depth-first pre-order copy of the previous tree, each replacement in the place of the node it replaces.
    std::shared_ptr<NodeStore> assemble() const {
        struct Pending {
            const NodeStore* source;
            NodeID id;
            NodeID newParent;
            bool fromPrevious;
            bool replacementRoot;
            std::string_view replacedName;
        };
        auto store = std::make_shared<NodeStore>();
        store->reserveCapacity(snapshot.count());
        InodeSet seen;
        std::vector<Pending> stack{{&snapshot, snapshot.root(), invalidNodeID, true, false, {}}};
        std::vector<NodeID> children;
        while (!stack.empty()) {
            const Pending entry = stack.back();
            stack.pop_back();
            if (store->count() % kCancellationInterval == 0) checkCancellation(stop);
            const NodeStore& source = *entry.source;

            if (entry.fromPrevious) {
                if (auto it = replacements.find(entry.id); it != replacements.end()) {
                    if (const auto* tree = std::get_if<std::shared_ptr<NodeStore>>(&it->second))
                        stack.push_back(
                            {tree->get(), (*tree)->root(), entry.newParent, false, true, source.nameBytes(entry.id)});
                    continue;
                }
            }

            std::optional<FileIdentity> identity;
            int64_t logical, physical;
            const auto freshRecord = entry.fromPrevious ? fresh.find(entry.id) : fresh.end();
            if (freshRecord != fresh.end()) {
                identity = freshRecord->second.identity;
                logical = freshRecord->second.logicalSize;
                physical = freshRecord->second.physicalSize;
            } else {
                identity = source.identity(entry.id);
                logical = source.size(entry.id, SizeMode::logical);
                physical = source.size(entry.id, SizeMode::physical);
            }

            FileFlags flags = source.flags(entry.id);
            flags.remove(FileFlags::hardLinkDuplicate);
            // A mount point is no sighting, as in a scan: a bind mount shares its source's device and inode, and
            // would otherwise make the real folder its duplicate. The scan that recorded the node decided it.
            if (identity && !identity->isSymbolicLink() && (identity->isDirectory() || identity->links >= 2) &&
                !flags.contains(FileFlags::mountPoint) && !seen.insert({identity->device, identity->inode}))
                flags.insert(FileFlags::hardLinkDuplicate);

            std::string_view name;
            if (entry.newParent == invalidNodeID)
                name = rootURL.path;
            else if (entry.replacementRoot)
                name = entry.replacedName;
            else
                name = source.nameBytes(entry.id);
            const NodeID id = store->addNode(entry.newParent, name, logical, physical, flags, identity);

            if (flags.contains(FileFlags::directory | FileFlags::hardLinkDuplicate)) continue;
            children.clear();
            source.forEachChild(entry.id, [&children](NodeID child) { children.push_back(child); });
            for (auto it = children.rbegin(); it != children.rend(); ++it)
                stack.push_back({entry.source, *it, id, entry.fromPrevious, false, {}});
        }
        return store;
    }

    const VolumeScanner& scanner;
    const NodeStore& snapshot;
    const std::vector<std::string>& exclusions;
    const ScanProgressFunction& progress;
    std::stop_token stop;
    ProtectedDataGate* gate;

    FileIdentity rootIdentity;
    FileURL rootURL;
    std::optional<StatInfo> rootStat;
    std::unordered_map<NodeID, Replacement> replacements;
    std::unordered_map<NodeID, StatInfo> fresh;
};

}  // namespace

SelectiveScanRefreshResult
selectiveScanRefresh(const VolumeScanner& scanner, const std::shared_ptr<const NodeStore>& snapshot,
                     const std::vector<FileURL>& changedURLs, const std::vector<std::string>& exclusions,
                     const std::vector<std::string>& previousExclusions, const ScanProgressFunction& progress,
                     std::stop_token stop, ProtectedDataGate* gate) {
    checkCancellation(stop);
    if (!snapshot) throw ScanError::cannotOpenRoot(kPreviousScan);
    return Refresh(scanner, *snapshot, exclusions, progress, std::move(stop), gate)
        .run(changedURLs, previousExclusions);
}

}  // namespace sorvel
