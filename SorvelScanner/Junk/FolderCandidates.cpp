#include "FolderCandidates.h"

#include "SorvelScanner/ReviewedDeletion/ReviewPlan.h"
#include "platform/CancellationError.h"

#include <algorithm>

namespace sorvel::JunkMeasuring {

std::optional<std::string> runningText(const std::set<std::string>& owners, const std::set<std::string>& tools) {
    if (!owners.empty() && !tools.empty()) return "Quit the owning apps and close build or package tools, then rescan.";
    if (!owners.empty()) return "Quit the owning application and rescan before cleanup.";
    if (!tools.empty()) return "Close build or package tools and rescan before cleanup.";
    return std::nullopt;
}

void applyReviewState(JunkCandidate& candidate, bool complete, std::optional<std::string> blockText,
                      const LocationFacts& facts) {
    candidate.appsToQuit.clear();
    candidate.toolsToClose.clear();
    if (!complete) {
        candidate.canReview = false;
        candidate.blockReason = blockText ? std::move(blockText) : std::optional<std::string>(partialText);
    } else if (blockText) {
        candidate.canReview = false;
        candidate.blockReason = std::move(blockText);
    } else {
        candidate.blockReason = runningText(facts.runningOwners, facts.runningTools);
        candidate.canReview = !candidate.blockReason;
        candidate.appsToQuit = facts.runningOwners;
        candidate.toolsToClose = facts.runningTools;
    }
}

JunkCandidate measuredCandidate(const FileURL& url, const FileIdentity& identity, std::int64_t bytes,
                                std::int64_t logicalBytes, bool complete, const LocationFacts& facts) {
    const JunkScanTarget& target = *facts.target;
    JunkCandidate candidate;
    candidate.url = url;
    candidate.identity = identity;
    candidate.bytes = bytes;
    candidate.category = target.category();
    candidate.owner = target.owner();
    if (!target.ownerBundleIDs().empty()) candidate.ownerBundleID = *target.ownerBundleIDs().begin();
    candidate.evidence = target.evidence();
    candidate.runningOwnerBundleIDs = facts.runningOwners;
    candidate.ownerBundleIDs = target.ownerBundleIDs();
    candidate.cacheCleanup = target.cacheDomain();
    candidate.developerLocation = target.developerLocation;
    candidate.scanPartial = !complete;
    candidate.logicalBytes = logicalBytes;
    candidate.recheckTarget = target.repointed(url);
    candidate.scanVolumeID = facts.scanVolumeID;
    return candidate;
}

JunkCandidate makeFolderCandidate(const FileURL& url, const FileIdentity& identity, std::int64_t bytes,
                                  std::int64_t logicalBytes, bool complete, std::optional<std::string> reason,
                                  bool recognizable, const LocationFacts& facts) {
    const JunkScanTarget& target = *facts.target;
    JunkCandidate candidate = measuredCandidate(url, identity, bytes, logicalBytes, complete, facts);
    std::optional<std::string> blockText = target.guidance() ? target.guidance() : std::move(reason);
    if (!blockText && facts.toolChecksIncomplete) blockText = toolsIncompleteText;
    applyReviewState(candidate, complete, std::move(blockText), facts);
    candidate.recognizedJunk = recognizable && !target.guidance();
    return candidate;
}

ReviewedItem storedManifest(NodeID node, const NodeStore& store, const std::string& reason, VolumeIDs& volumes,
                            std::stop_token stop) {
    ReviewInventory inventory;
    ReviewPlan::storeInventory(node, "", store, inventory, stop);
    const FileURL url = store.url(node);
    std::string volume = volumes.of(url);
    return ReviewedItem(url, reason, std::move(volume), std::move(inventory));
}

namespace {

size_t at(NodeID node) { return static_cast<size_t>(node); }

std::vector<NodeID> childrenInOrder(const NodeStore& store, NodeID node) {
    std::vector<NodeID> children = store.childIDs(node);
    std::sort(children.begin(), children.end());
    return children;
}

}  // namespace

void appendSubtreeCandidates(NodeID node, const NodeStore& store, const FolderFacts& folder, bool splitAllowed,
                             const LocationFacts& facts, std::vector<JunkCandidate>& candidates, VolumeIDs& volumes,
                             std::stop_token stop) {
    checkCancellation(stop);
    const std::optional<FileIdentity> identity = store.identity(node);
    if (!identity) return;
    const JunkScanTarget& target = *facts.target;
    const size_t i = at(node);
    const FileURL url = store.url(node);
    const std::optional<std::string>& ownText = folder.blockText[i];

    auto append = [&](bool complete, std::optional<std::string> blockText, bool recognized, bool withManifest) {
        JunkCandidate candidate =
            measuredCandidate(url, *identity, folder.allocated[i], folder.logical[i], complete, facts);
        applyReviewState(candidate, complete, std::move(blockText), facts);
        candidate.recognizedJunk = recognized;
        candidate.sharedBytes = folder.shared[i];
        if (withManifest && candidate.canReview)
            candidate.reviewedItem = storedManifest(node, store, target.evidence(), volumes, stop);
        candidates.push_back(std::move(candidate));
    };
    auto toolsText = [&]() -> std::optional<std::string> {
        if (facts.toolChecksIncomplete) return toolsIncompleteText;
        return std::nullopt;
    };
    auto split = [&] {
        for (NodeID child : childrenInOrder(store, node))
            appendSubtreeCandidates(child, store, folder, true, facts, candidates, volumes, stop);
    };

    if (!splitAllowed || target.guidance()) {
        std::optional<std::string> blockText = target.guidance() ? target.guidance() : ownText;
        if (!blockText) blockText = toolsText();
        append(splitAllowed && !folder.incomplete[i], std::move(blockText), false, true);
        return;
    }
    const bool hasChildren = store.firstChildID(node) != invalidNodeID;
    if (folder.blocked[i]) {
        if (hasChildren) return split();
        append(!folder.incomplete[i], ownText ? ownText : toolsText(), !ownText, false);
        return;
    }
    if (folder.incomplete[i] && facts.runningOwners.empty() && hasChildren) return split();
    append(!folder.incomplete[i], toolsText(), true, true);
}

}  // namespace sorvel::JunkMeasuring
