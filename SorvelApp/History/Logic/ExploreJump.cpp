/*
 * Decides whether a folder named in a scan summary can be opened in the loaded tree, and where
 * Explore then lands. drillInTarget() returns nothing at the first check that fails and looks for
 * the name last; jump() turns a node into a selection and a treemap root.
 */
#include "SorvelApp/History/Logic/ExploreJump.h"

#include "model/NodeStore.h"
#include "platform/UnicodeText.h"

namespace sorvel::ExploreJumps {

std::optional<NodeID> drillInTarget(std::string_view folderName, const ScanSummary& latest, const LoadedScan& scan) {
    if (scan.isScanning) return std::nullopt;
    if (!scan.currentSummaryID || *scan.currentSummaryID != latest.id) return std::nullopt;
    const NodeStore* store = scan.store.get();
    if (!store || store->root() == invalidNodeID) return std::nullopt;
    const NodeID root = store->root();
    if (!UnicodeText::canonicallyEqual(store->url(root).path, latest.root)) return std::nullopt;
    // The same path can come to hold a different folder, so the inode has to match as well.
    const std::optional<FileIdentity> identity = store->identity(root);
    if (!identity || identity->inode != latest.rootInode) return std::nullopt;
    if (scan.unreadableCount != 0) return std::nullopt;
    if (ScanSummary::modeName(scan.sizeMode) != latest.mode) return std::nullopt;
    // Comparable only because the size mode was matched just before; a different total means the
    // tree no longer agrees with the summary.
    if (store->aggregatedSize(root, scan.sizeMode) != latest.bytes) return std::nullopt;
    for (const NodeID child : store->childIDs(root)) {
        if (UnicodeText::canonicallyEqual(store->name(child), folderName)) return child;
    }
    return std::nullopt;
}

std::optional<ExploreJump> jump(std::optional<NodeID> target, const LoadedScan& scan) {
    if (!target) return std::nullopt;
    const NodeStore* store = scan.store.get();
    // The bounds are tested before isDirectory(), so an id outside the store is never looked up
    // and counts as no directory.
    const bool directory = store && *target >= 0 && *target < store->count() && store->isDirectory(*target);
    return ExploreJump{*target, directory ? *target : scan.scanRootID};
}

}  // namespace sorvel::ExploreJumps
