// Where the user is in the scan session's tree: the folder the treemap shows, the selection, the highlighted
// kinds, the size mode every view of the tree uses, and whether the Files screen shows. The views change it through
// its calls; the session points it at each new tree and restores a place by path. Main thread only.
#pragma once

#include "SorvelApp/Session/Logic/ScanFocus.h"
#include "file_kinds/FileKind.h"
#include "file_kinds/KindCategory.h"
#include "model/NodeID.h"
#include "model/SizeMode.h"
#include "platform/Published.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace sorvel {

class NodeStore;
class SorvelTelemetry;

class ScanNavigation {
public:
    // The telemetry must outlive the navigation.
    explicit ScanNavigation(SorvelTelemetry& telemetry);
    ScanNavigation(const ScanNavigation&) = delete;
    ScanNavigation& operator=(const ScanNavigation&) = delete;

    // Published members: observers hear of every change.
    // The folder the treemap shows: the scan root or a directory beneath it.
    Published<NodeID> treemapRootID{invalidNodeID};
    Published<NodeID> selection{invalidNodeID};
    Published<std::set<std::int32_t>> highlightedKinds;
    Published<SizeMode> sizeMode{SizeMode::physical};
    // Kept by the frame and the Explore screen; the menus read it.
    Published<bool> exploreActive{false};

    // Ids outside the tree, and zooms into files or empty folders, change nothing.
    void select(NodeID id);
    void zoom(NodeID into);
    void zoomOut();
    bool canZoomOut() const;
    bool isAncestor(NodeID ancestor, NodeID of) const;
    // The treemap shows `folder` with nothing selected (the folder path's steps).
    void goTo(NodeID folder);
    // The treemap shows `treemapRoot` with `selected` selected: a place another screen found in this tree.
    void jump(NodeID treemapRoot, NodeID selected);
    void clearSelection() { selection = invalidNodeID; }
    void clearHighlight() { highlightedKinds = std::set<std::int32_t>{}; }
    void setSizeMode(SizeMode mode) { sizeMode = mode; }
    // Kept by the frame and the Explore screen.
    void setExploreActive(bool active) { exploreActive = active; }
    // The kinds of that category among `kinds`, or none when exactly those are highlighted already.
    void toggleHighlight(KindCategory category, const std::vector<FileKind>& kinds);
    void toggleHighlight(std::int32_t kindID);
    // The treemap folder and the selection as paths of `in`; none when the treemap folder is not in it.
    std::optional<ScanFocus> currentFocus(const NodeStore& in) const;

    // The session's side. The tree to navigate (none: no tree), its treemap showing `treemapRoot`, nothing
    // selected.
    void show(std::shared_ptr<const NodeStore> tree, NodeID treemapRoot);
    // The place `focus` names, as far as the tree shown still has it: the deepest of its folders still there,
    // and its selection when that is still there and is not the scanned folder.
    void restore(const ScanFocus& focus);

private:
    bool contains(NodeID id) const;

    SorvelTelemetry& telemetry_;
    std::shared_ptr<const NodeStore> tree_;
    NodeID scanRoot_ = invalidNodeID;
};

}  // namespace sorvel
