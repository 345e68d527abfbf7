// Which rows the Explore outline lists and in which order: one top-level row for the folder shown,
// the children of each opened folder built on demand, narrowed by the name filter and sorted by the
// screen's sort key or the column headers. Remembers opened folders across filter, size-mode and
// sort changes (not across a new tree or root). Main thread only; no Qt.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "SorvelApp/Explore/Logic/NodeIDSet.h"
#include "SorvelApp/Explore/Logic/OutlineSortKey.h"
#include "model/NodeID.h"
#include "model/SizeMode.h"

namespace sorvel {

class NodeStore;

class OutlineDataSource {
public:
    // Filters of more ids than this open no listed folder by themselves.
    static constexpr std::size_t maximumFilterExpansion = 2000;

    // The label a kind id sorts by (the session's kind label).
    using KindLabel = std::function<std::string(std::int32_t kindID)>;
    explicit OutlineDataSource(KindLabel kindLabel = {});

    const std::shared_ptr<const NodeStore>& store() const { return store_; }
    NodeID scanRoot() const { return scanRoot_; }
    const std::shared_ptr<const NodeIDSet>& visibleIDs() const { return visibleIDs_; }
    SizeMode mode() const { return mode_; }
    // None: largest first.
    const std::optional<OutlineSort>& currentSort() const { return currentSort_; }
    std::optional<OutlineSortKey> lastExternalSort() const { return lastExternalSort_; }

    // Whether the calls below would change the rows.
    bool storeDiffers(const std::shared_ptr<const NodeStore>& store, NodeID root) const;
    bool filterDiffers(const std::shared_ptr<const NodeIDSet>& visibleIDs, SizeMode mode) const;

    // Each answers whether the rows changed (the view reloads then). A new tree or root also forgets
    // the opened folders.
    bool setStore(std::shared_ptr<const NodeStore> store, NodeID root);
    bool setVisibleIDs(std::shared_ptr<const NodeIDSet> visibleIDs, SizeMode mode);
    // The host's key: ignored while it equals the last key exchanged with the host, so a direction
    // chosen in a header survives the host catching up.
    bool applySortKey(OutlineSortKey key);
    // A header click (none: no sortable column). Answers the key to write into the host's binding on
    // the next turn of the main loop, when the host should learn of it.
    std::optional<OutlineSortKey> headerSortChanged(std::optional<OutlineSort> sort,
                                                    std::optional<OutlineSortKey> hostKey);

    // Rows: the top level holds the root alone (none without a tree or root).
    bool hasRootRow() const;
    const std::vector<NodeID>& children(NodeID parent);
    // Position among its parent's listed children (0 for the root); -1 when not listed.
    int row(NodeID id);
    // A folder (packages too) with at least one child in the tree.
    bool isExpandable(NodeID id) const;
    // Stable: equal entries keep the order they had.
    void sortChildren(std::vector<NodeID>& ids) const;

    // Folders the user or the filter opened.
    void setExpanded(NodeID id, bool expanded);
    bool isExpanded(NodeID id) const { return expanded_.count(id) != 0; }
    // Opened folders whose ancestors up to the root are open too, parents first: what a reload opens
    // again without listing the contents of any closed folder.
    std::vector<NodeID> expandedToRestore() const;
    // The listed folders a filter opens: its folders in ascending id order, at most 2000 ids in all.
    std::vector<NodeID> filterFoldersToExpand() const;
    // To show `node`: its ancestors from the one below the root down to its parent, the root first;
    // none when the node lies outside the folder shown.
    std::optional<std::vector<NodeID>> ancestorsToReveal(NodeID node) const;

    // The node outline and session last agreed on; -1 makes the next sync select again.
    NodeID lastSyncedSelection = invalidNodeID;

private:
    void resortCachedChildren();
    bool validID(NodeID id) const;

    KindLabel kindLabel_;
    std::shared_ptr<const NodeStore> store_;
    NodeID scanRoot_ = invalidNodeID;
    std::unordered_map<NodeID, std::vector<NodeID>> childrenCache_;
    // Only for the children listed so far: an outline shows a few thousand rows of a tree of millions.
    std::unordered_map<NodeID, std::int32_t> rowInParent_;
    std::unordered_set<NodeID> expanded_;
    std::optional<OutlineSort> currentSort_;
    std::optional<OutlineSortKey> lastExternalSort_;
    std::shared_ptr<const NodeIDSet> visibleIDs_;
    SizeMode mode_ = SizeMode::physical;
};

}  // namespace sorvel
