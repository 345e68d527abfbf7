/*
 * Derives everything the inspector draws for one node from the tree and an InspectorContext,
 * without changing either. The make function fills the texts first and settles last whether
 * deletion is offered, from the session's state, the scan root and the file policy. It uses
 * shareOfScanRoot for the percentage, while largestChildren stands apart so that the child list
 * can be computed separately.
 */
#include "SorvelApp/Explore/Logic/InspectorFacts.h"

#include "SorvelApp/Explore/Logic/ExploreText.h"
#include "SorvelScanner/Policy/FilePolicy.h"

#include <algorithm>

namespace sorvel {

namespace {

std::string contentsText(const NodeStore& store, NodeID nodeID, bool isDirectory) {
    if (!isDirectory) return "Single file";
    const std::int64_t files = store.fileCount(nodeID);
    // Only exactly one file takes the singular; zero goes through the plural text below.
    if (files == 1) return "1 file";
    return ExploreText::count(files) + " files";
}

}  // namespace

InspectorFacts InspectorFacts::make(const NodeStore& store, NodeID nodeID, const InspectorContext& context) {
    InspectorFacts facts;
    const FileURL url = store.url(nodeID);
    // Only the directory bit counts: packages are folders here, links are files.
    facts.isDirectory = store.flags(nodeID).contains(FileFlags::directory);
    facts.iconSymbol = facts.isDirectory ? "folder.fill" : "doc.fill";
    facts.name = ExploreText::displayName(url);
    facts.kind = facts.isDirectory ? "Folder" : (context.kindLabel ? context.kindLabel(store.kind(nodeID)) : "");
    facts.size = ExploreText::bytes(store.aggregatedSize(nodeID, context.sizeMode));
    facts.share = ExploreText::percent(shareOfScanRoot(store, nodeID, context.scanRootID, context.sizeMode)) +
                  " of the scanned folder";

    facts.facts.push_back({"Size on disk", ExploreText::bytes(store.aggregatedSize(nodeID, SizeMode::physical))});
    facts.facts.push_back({"File size", ExploreText::bytes(store.aggregatedSize(nodeID, SizeMode::logical))});
    if (const auto identity = store.identity(nodeID))
        facts.facts.push_back({"Last changed", ExploreText::abbreviatedDate(ExploreText::modificationDate(*identity))});
    facts.facts.push_back({"Contents", contentsText(store, nodeID, facts.isDirectory)});

    facts.path = ExploreText::displayPath(url);
    facts.openTitle = facts.isDirectory ? "Open folder" : "Open file";
    facts.openSymbol = facts.isDirectory ? "folder" : "doc";

    facts.protectionNote = FilePolicy::personalProtectionReason(url, context.home);
    const bool isScanRoot = nodeID == context.scanRootID;
    // Any one of the four conditions disables deletion. The help text below tests the scan root
    // before the protection note, so a protected scan root gets the advice to select something
    // inside it.
    facts.deleteDisabled = context.isScanning || context.cleanupBusy || isScanRoot || facts.protectionNote.has_value();
    if (isScanRoot)
        facts.deleteHelp = "Select a file or folder inside the scanned folder.";
    else if (facts.protectionNote)
        facts.deleteHelp = *facts.protectionNote;
    else
        facts.deleteHelp = "Asks before permanently deleting this item.";
    return facts;
}

double InspectorFacts::shareOfScanRoot(const NodeStore& store, NodeID nodeID, NodeID scanRootID, SizeMode mode) {
    // Rejects a missing or foreign root before its size is read; the check on whole below then
    // rules out a division by zero.
    if (scanRootID < 0 || scanRootID >= store.count()) return 0;
    const std::int64_t whole = store.aggregatedSize(scanRootID, mode);
    if (whole <= 0) return 0;
    // Converted before dividing, because integer division would give 0 for any node smaller than
    // the root: 250 of 2000 bytes gives 12.5.
    return static_cast<double>(store.aggregatedSize(nodeID, mode)) / static_cast<double>(whole) * 100.0;
}

std::vector<NodeID> InspectorFacts::largestChildren(const NodeStore& store, NodeID nodeID, SizeMode mode) {
    std::vector<NodeID> ids = store.childIDs(nodeID);
    // The strict comparison leaves equal sizes unordered, and the stable sort then keeps them as
    // childIDs listed them.
    std::stable_sort(ids.begin(), ids.end(),
                     [&](NodeID a, NodeID b) { return store.aggregatedSize(a, mode) > store.aggregatedSize(b, mode); });
    // The test matters because resize also grows: two children would otherwise be padded to four
    // with default ids.
    if (ids.size() > largestChildrenLimit) ids.resize(largestChildrenLimit);
    return ids;
}

}  // namespace sorvel
