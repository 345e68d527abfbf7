/*
 * Moves the treemap folder and the selection through the tree that show() was last given. select
 * and zoom check an id against that tree, while goTo and jump store the ids they are handed, so
 * their callers must take them from the tree shown. An id means something in one tree alone:
 * currentFocus turns ids into paths before a tree is replaced, and restore looks those paths up
 * once show has put the next tree in place.
 */
#include "SorvelApp/Session/Logic/ScanNavigation.h"

#include "SorvelApp/Telemetry/Logic/SorvelTelemetry.h"
#include "SorvelScanner/Policy/FilePolicy.h"
#include "SorvelScanner/Scanning/NodeLookup.h"
#include "model/NodeStore.h"

#include <utility>

namespace sorvel {

ScanNavigation::ScanNavigation(SorvelTelemetry& telemetry) : telemetry_(telemetry) {}

bool ScanNavigation::contains(NodeID id) const { return tree_ && id >= 0 && id < tree_->count(); }

void ScanNavigation::select(NodeID id) {
    if (!contains(id)) return;
    selection = id;
}

void ScanNavigation::zoom(NodeID into) {
    if (!contains(into)) return;
    // The size is taken in the current size mode, so a folder can refuse the zoom in one mode and
    // allow it in the other.
    if (!tree_->isDirectory(into) || tree_->aggregatedSize(into, sizeMode.get()) <= 0) return;
    telemetry_.trackFeatureAction(SorvelFeature::explore, TelemetryAction::zoomIn);
    treemapRootID = into;
    selection = into;
}

void ScanNavigation::goTo(NodeID folder) {
    treemapRootID = folder;
    selection = invalidNodeID;
}

void ScanNavigation::jump(NodeID treemapRoot, NodeID selected) {
    selection = selected;
    treemapRootID = treemapRoot;
}

void ScanNavigation::zoomOut() {
    if (!tree_ || !canZoomOut()) return;
    telemetry_.trackFeatureAction(SorvelFeature::explore, TelemetryAction::zoomOut);
    const NodeID parent = tree_->parentID(treemapRootID.get());
    // The scan root is the fallback when the treemap folder has no parent or its parent lies
    // outside the scanned folder.
    NodeID newRoot = scanRoot_;
    if (parent != invalidNodeID && isAncestor(scanRoot_, parent)) newRoot = parent;
    treemapRootID = newRoot;
}

bool ScanNavigation::canZoomOut() const {
    return treemapRootID.get() != scanRoot_ && treemapRootID.get() != invalidNodeID;
}

bool ScanNavigation::isAncestor(NodeID ancestor, NodeID of) const {
    if (!tree_) return false;
    // The walk starts at the node itself, so a node counts as its own ancestor; zoomOut needs this
    // when the parent is the scan root.
    for (NodeID node = of; node != invalidNodeID; node = tree_->parentID(node)) {
        if (!contains(node)) return false;
        if (node == ancestor) return true;
    }
    return false;
}

void ScanNavigation::toggleHighlight(KindCategory category, const std::vector<FileKind>& kinds) {
    std::set<std::int32_t> ids;
    for (const FileKind& kind : kinds) {
        if (kind.category == category) ids.insert(kind.id);
    }
    highlightedKinds = highlightedKinds.get() == ids ? std::set<std::int32_t>{} : std::move(ids);
}

void ScanNavigation::toggleHighlight(std::int32_t kindID) {
    const std::set<std::int32_t> only{kindID};
    highlightedKinds = highlightedKinds.get() == only ? std::set<std::int32_t>{} : only;
}

std::optional<ScanFocus> ScanNavigation::currentFocus(const NodeStore& in) const {
    const NodeID root = treemapRootID.get();
    // The ids are checked against `in`, the tree that turns them into paths, not against tree_.
    if (root < 0 || root >= in.count()) return std::nullopt;
    ScanFocus focus{.treemap = in.url(root).path, .selection = std::nullopt};
    const NodeID selected = selection.get();
    if (selected >= 0 && selected < in.count()) focus.selection = in.url(selected).path;
    return focus;
}

void ScanNavigation::show(std::shared_ptr<const NodeStore> tree, NodeID treemapRoot) {
    tree_ = std::move(tree);
    scanRoot_ = tree_ ? tree_->root() : invalidNodeID;
    treemapRootID = treemapRoot;
    selection = invalidNodeID;
}

void ScanNavigation::restore(const ScanFocus& focus) {
    if (!tree_) return;
    const std::string rootPath = tree_->url(scanRoot_).path;
    FileURL candidate(focus.treemap, true);
    // Climbs from the wanted folder to the nearest one still in the tree: with /a/b/c gone and
    // /a/b present, the treemap shows /a/b. Leaving the scanned folder ends the climb and keeps
    // the treemap where show put it.
    while (FilePolicy::contains(rootPath, candidate.path)) {
        const std::optional<NodeID> node = NodeLookup::nodeID(candidate.path, *tree_);
        if (node && tree_->isDirectory(*node)) {
            treemapRootID = *node;
            break;
        }
        const FileURL parent = candidate.deletingLastPathComponent();
        // A path that is its own parent would otherwise loop forever.
        if (parent.path == candidate.path) break;
        candidate = parent;
    }
    if (focus.selection) {
        const std::optional<NodeID> node = NodeLookup::nodeID(*focus.selection, *tree_);
        if (node && *node != scanRoot_) selection = *node;
    }
}

}  // namespace sorvel
