/*
 * Answers the outline's questions about rows by building each folder's filtered, sorted child list
 * on first request and caching it. children() fills childrenCache_ and rowInParent_ together, and
 * row() relies on that to look up positions. A new tree, root, filter or size mode clears both,
 * while a new sort reorders the cached lists in place and rewrites their positions. Each of these
 * changes also resets lastSyncedSelection.
 */
#include "SorvelApp/Explore/Logic/OutlineDataSource.h"

#include "model/NodeStore.h"
#include "platform/LocalizedCaseInsensitiveOrder.h"

#include <algorithm>
#include <map>

namespace sorvel {

OutlineDataSource::OutlineDataSource(KindLabel kindLabel) : kindLabel_(std::move(kindLabel)) {}

bool OutlineDataSource::validID(NodeID id) const { return store_ && id >= 0 && id < store_->count(); }

bool OutlineDataSource::storeDiffers(const std::shared_ptr<const NodeStore>& store, NodeID root) const {
    // An invalid root is compared as invalidNodeID because that is what setStore keeps; otherwise
    // repeating the same out-of-range root would count as a change each time.
    const bool rootValid = store && root >= 0 && root < store->count();
    return store != store_ || (rootValid ? root : invalidNodeID) != scanRoot_;
}

bool OutlineDataSource::filterDiffers(const std::shared_ptr<const NodeIDSet>& visibleIDs, SizeMode mode) const {
    // Compares contents when the pointers differ, so a fresh set with equal members causes no
    // reload. An absent filter and an empty one stay different.
    const bool sameFilter = visibleIDs == visibleIDs_ || (visibleIDs && visibleIDs_ && *visibleIDs == *visibleIDs_);
    return !sameFilter || mode != mode_;
}

bool OutlineDataSource::setStore(std::shared_ptr<const NodeStore> store, NodeID root) {
    if (!storeDiffers(store, root)) return false;
    store_ = std::move(store);
    // validID checks against store_, so the new tree must be in place before the root is tested.
    scanRoot_ = validID(root) ? root : invalidNodeID;
    childrenCache_.clear();
    expanded_.clear();
    rowInParent_.clear();
    lastSyncedSelection = invalidNodeID;
    return true;
}

bool OutlineDataSource::setVisibleIDs(std::shared_ptr<const NodeIDSet> visibleIDs, SizeMode mode) {
    if (!filterDiffers(visibleIDs, mode)) return false;
    visibleIDs_ = std::move(visibleIDs);
    mode_ = mode;
    // A change of mode alone also makes the cached lists stale, as their order may rest on sizes
    // in the old mode.
    childrenCache_.clear();
    rowInParent_.clear();
    lastSyncedSelection = invalidNodeID;
    return true;
}

std::vector<NodeID> OutlineDataSource::filterFoldersToExpand() const {
    std::vector<NodeID> folders;
    // The limit counts matching files as well as folders: 2,001 matches open nothing, even if only
    // one is a folder.
    if (scanRoot_ == invalidNodeID || !visibleIDs_ || !store_ || visibleIDs_->size() > maximumFilterExpansion)
        return folders;
    visibleIDs_->forEach([&](NodeID id) {
        if (validID(id) && id != scanRoot_ && store_->isDirectory(id)) folders.push_back(id);
    });
    return folders;
}

bool OutlineDataSource::applySortKey(OutlineSortKey key) {
    if (lastExternalSort_ == key) return false;
    lastExternalSort_ = key;
    currentSort_ = OutlineSort{key, OutlineSortKeys::defaultAscending(key)};
    resortCachedChildren();
    return true;
}

std::optional<OutlineSortKey> OutlineDataSource::headerSortChanged(std::optional<OutlineSort> sort,
                                                                   std::optional<OutlineSortKey> hostKey) {
    currentSort_ = sort;
    std::optional<OutlineSortKey> writeBack;
    // Reversing the host's own key changes the direction only.
    if (sort && hostKey != sort->key) {
        // Recording the key now makes the host's later applySortKey call with it a no-op. Without
        // this, that call would reset the direction to the key's default.
        lastExternalSort_ = sort->key;
        writeBack = sort->key;
    }
    resortCachedChildren();
    return writeBack;
}

void OutlineDataSource::resortCachedChildren() {
    if (!store_) return;
    for (auto& [parent, list] : childrenCache_) {
        // Sorting starts from the list's present order, so ties keep it: folders with equal item
        // counts stay in name order if a name sort came before. Membership does not change, so
        // overwriting the positions is enough.
        sortChildren(list);
        for (std::size_t i = 0; i < list.size(); ++i) rowInParent_[list[i]] = static_cast<std::int32_t>(i);
    }
    lastSyncedSelection = invalidNodeID;
}

bool OutlineDataSource::hasRootRow() const { return store_ && scanRoot_ != invalidNodeID; }

// The returned reference points into the cache. It survives the listing of further folders, but
// not the clearing in setStore or setVisibleIDs, and a new sort reorders the list behind it.
const std::vector<NodeID>& OutlineDataSource::children(NodeID parent) {
    static const std::vector<NodeID> none;
    if (auto cached = childrenCache_.find(parent); cached != childrenCache_.end()) return cached->second;
    if (!validID(parent)) return none;
    std::vector<NodeID> list;
    list.reserve(static_cast<std::size_t>(store_->childCount(parent)));
    store_->forEachChild(parent, [&](NodeID child) {
        if (!visibleIDs_ || visibleIDs_->contains(child)) list.push_back(child);
    });
    sortChildren(list);
    for (std::size_t i = 0; i < list.size(); ++i) rowInParent_[list[i]] = static_cast<std::int32_t>(i);
    return childrenCache_.emplace(parent, std::move(list)).first->second;
}

int OutlineDataSource::row(NodeID id) {
    if (!validID(id) || scanRoot_ == invalidNodeID) return -1;
    if (id == scanRoot_) return 0;
    const NodeID parent = store_->parentID(id);
    if (parent == invalidNodeID) return -1;
    // Lists the parent if needed, which fills rowInParent_; the lookup must therefore come after
    // this call. A node the filter hides gets no entry and ends as -1.
    const auto& list = children(parent);
    const auto found = rowInParent_.find(id);
    const std::int32_t r = found == rowInParent_.end() ? -1 : found->second;
    return r >= 0 && static_cast<std::size_t>(r) < list.size() && list[static_cast<std::size_t>(r)] == id ? r : -1;
}

bool OutlineDataSource::isExpandable(NodeID id) const {
    // Asks the tree and not the filtered list, so no child list is built. A folder whose children
    // are all filtered out is still expandable.
    return validID(id) && store_->isDirectory(id) && store_->firstChildID(id) != invalidNodeID;
}

void OutlineDataSource::sortChildren(std::vector<NodeID>& ids) const {
    if (!store_ || ids.size() < 2) return;
    const NodeStore& store = *store_;
    const SizeMode mode = mode_;
    const auto largerFirst = [&](NodeID x, NodeID y) {
        return store.aggregatedSize(x, mode) > store.aggregatedSize(y, mode);
    };
    if (!currentSort_) {
        std::stable_sort(ids.begin(), ids.end(), largerFirst);
        return;
    }
    const bool ascending = currentSort_->ascending;
    switch (currentSort_->key) {
    case OutlineSortKey::size:
        std::stable_sort(ids.begin(), ids.end(), [&](NodeID x, NodeID y) {
            const auto a = store.aggregatedSize(x, mode), b = store.aggregatedSize(y, mode);
            // Descending swaps the comparison instead of reversing an ascending result, so ties
            // keep their order in both directions.
            return ascending ? a < b : a > b;
        });
        return;
    case OutlineSortKey::items:
        std::stable_sort(ids.begin(), ids.end(), [&](NodeID x, NodeID y) {
            const auto a = store.fileCount(x), b = store.fileCount(y);
            return ascending ? a < b : a > b;
        });
        return;
    case OutlineSortKey::name:
        LocalizedCaseInsensitiveOrder::sort(
            ids, [&store](NodeID id) { return store.nameBytes(id); }, ascending);
        return;
    case OutlineSortKey::kind: {
        // Collation keys once per kind label, not once per comparison.
        struct Entry {
            NodeID id;
            const std::string* key;
        };
        // Entries point at the strings held here. A map does not move its elements on insertion,
        // so those pointers stay valid as further kinds are added.
        std::map<std::int32_t, std::string> kindKeys;
        std::vector<Entry> entries;
        entries.reserve(ids.size());
        for (NodeID id : ids) {
            const std::int32_t kind = store.kind(id);
            auto found = kindKeys.find(kind);
            if (found == kindKeys.end())
                found = kindKeys
                            .emplace(kind, LocalizedCaseInsensitiveOrder::sortKey(kindLabel_ ? kindLabel_(kind)
                                                                                             : std::string()))
                            .first;
            entries.push_back({id, &found->second});
        }
        std::stable_sort(entries.begin(), entries.end(), [&](const Entry& x, const Entry& y) {
            if (*x.key != *y.key) return ascending ? *x.key < *y.key : *x.key > *y.key;
            // Within one kind the larger entry comes first, whichever direction the kinds run.
            return largerFirst(x.id, y.id);
        });
        for (std::size_t i = 0; i < ids.size(); ++i) ids[i] = entries[i].id;
        return;
    }
    }
}

void OutlineDataSource::setExpanded(NodeID id, bool expanded) {
    if (expanded)
        expanded_.insert(id);
    else
        expanded_.erase(id);
}

std::vector<NodeID> OutlineDataSource::expandedToRestore() const {
    std::vector<NodeID> result;
    if (!hasRootRow()) return result;
    for (NodeID id : expanded_) {
        if (!validID(id) || id == scanRoot_) continue;
        bool reachable = false;
        for (NodeID up = store_->parentID(id); up != invalidNodeID; up = store_->parentID(up)) {
            // Tested before the expanded_ check, so the root itself need not be recorded as open.
            // With root 0, folder 3 in it and folder 7 in 3, opened {3, 7} restores both, while
            // {7} alone restores nothing because 3 is closed.
            if (up == scanRoot_) {
                reachable = true;
                break;
            }
            if (!expanded_.count(up)) break;
        }
        if (reachable) result.push_back(id);
    }
    // The hash set has no useful order; ascending ids put parents before their children.
    std::sort(result.begin(), result.end());
    return result;
}

std::optional<std::vector<NodeID>> OutlineDataSource::ancestorsToReveal(NodeID node) const {
    if (!validID(node) || scanRoot_ == invalidNodeID) return std::nullopt;
    if (node == scanRoot_) return std::vector<NodeID>{};
    std::vector<NodeID> ancestors;
    // Climbs from the parent and reverses at the root: for node 7 in folder 3 under root 0 it
    // collects 3, 0 and answers 0, 3. Passing the top of the tree without meeting the root means
    // the node lies outside.
    for (NodeID up = store_->parentID(node); up != invalidNodeID; up = store_->parentID(up)) {
        ancestors.push_back(up);
        if (up == scanRoot_) {
            std::reverse(ancestors.begin(), ancestors.end());
            return ancestors;
        }
    }
    return std::nullopt;
}

}  // namespace sorvel
