/*
 * Turns a measured location into the cleanup candidates a user can review, each with its sizes,
 * owner and, if it is blocked, the reason. A folder that is blocked or only partly read is split
 * into its children where that is allowed, so that the parts without a problem can still be
 * offered. appendSubtreeCandidates drives the walk over the stored tree, SubtreeWalk decides for
 * each node between a candidate and a split, and measuredCandidate fills in the common fields.
 * applyReviewState has to run after that, because the stored manifest is added only to a candidate
 * it left reviewable.
 */
#include "FolderCandidates.h"

#include "SorvelScanner/ReviewedDeletion/ReviewPlan.h"
#include "platform/CancellationError.h"

#include <algorithm>

namespace sorvel::JunkMeasuring {

// Gives the one text that fits what is running, or nothing when both sets are empty;
// applyReviewState reads nothing as free to review.
std::optional<std::string> runningText(const std::set<std::string>& owners, const std::set<std::string>& tools) {
    if (!owners.empty() && !tools.empty()) return "Quit the owning apps and close build or package tools, then rescan.";
    if (!owners.empty()) return "Quit the owning application and rescan before cleanup.";
    if (!tools.empty()) return "Close build or package tools and rescan before cleanup.";
    return std::nullopt;
}

// Settles whether the candidate can be reviewed, first match winning: an incomplete measurement,
// then a given block text, then running apps or tools. An incomplete folder with no text of its
// own gets partialText even while its owner is running.
void applyReviewState(JunkCandidate& candidate, bool complete, std::optional<std::string> blockText,
                      const LocationFacts& facts) {
    // Both lists are filled only in the last branch, so they name apps and tools to close only
    // where closing them is what the block reason asks for.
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

// Fills in what every candidate of a location shares and leaves the review state to the caller.
// The url may be a folder below the target, so it is passed apart from the facts.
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
    // Recorded whatever blocks the candidate, unlike appsToQuit, which applyReviewState may leave
    // empty.
    candidate.runningOwnerBundleIDs = facts.runningOwners;
    candidate.ownerBundleIDs = target.ownerBundleIDs();
    candidate.cacheCleanup = target.cacheDomain();
    candidate.developerLocation = target.developerLocation;
    candidate.scanPartial = !complete;
    candidate.logicalBytes = logicalBytes;
    // The target is pointed at this candidate's own url, so a later recheck concerns this folder
    // and not the whole location it was split from.
    candidate.recheckTarget = target.repointed(url);
    candidate.scanVolumeID = facts.scanVolumeID;
    return candidate;
}

JunkCandidate makeFolderCandidate(const FileURL& url, const FileIdentity& identity, std::int64_t bytes,
                                  std::int64_t logicalBytes, bool complete, std::optional<std::string> reason,
                                  bool recognizable, const LocationFacts& facts) {
    const JunkScanTarget& target = *facts.target;
    JunkCandidate candidate = measuredCandidate(url, identity, bytes, logicalBytes, complete, facts);
    // The target's guidance outranks the caller's reason, and the incomplete tool check is named
    // only when neither is there.
    std::optional<std::string> blockText = target.guidance() ? target.guidance() : std::move(reason);
    if (!blockText && facts.toolChecksIncomplete) blockText = toolsIncompleteText;
    applyReviewState(candidate, complete, std::move(blockText), facts);
    candidate.recognizedJunk = recognizable && !target.guidance();
    return candidate;
}

// Lists the node's contents from the scanned tree in `store`, starting from an empty relative
// path, and ties the list to the volume of `url`.
ReviewedItem storedManifest(NodeID node, const FileURL& url, const NodeStore& store, const std::string& reason,
                            VolumeIDs& volumes, std::stop_token stop) {
    ReviewInventory inventory;
    ReviewPlan::storeInventory(node, "", store, inventory, stop);
    std::string volume = volumes.of(url);
    return ReviewedItem(url, reason, std::move(volume), std::move(inventory));
}

namespace {

size_t at(NodeID node) { return static_cast<size_t>(node); }

// Sorted by ID, so the order of candidates does not depend on the order in which the store lists
// children.
std::vector<NodeID> childrenInOrder(const NodeStore& store, NodeID node) {
    std::vector<NodeID> children = store.childIDs(node);
    std::sort(children.begin(), children.end());
    return children;
}

// What one node of the walk becomes: a candidate of its own, or a split into its children.
class SubtreeWalk {
public:
    SubtreeWalk(const NodeStore& store, const FolderFacts& folder, const LocationFacts& facts,
                std::vector<JunkCandidate>& candidates, VolumeIDs& volumes, std::stop_token stop)
        : store_(store), folder_(folder), facts_(facts), candidates_(candidates), volumes_(volumes), stop_(stop) {}

    // True when the node's children are to be walked instead.
    bool visit(NodeID node, const FileURL& url, const FileIdentity& identity, bool splitAllowed) {
        const JunkScanTarget& target = *facts_.target;
        const size_t i = at(node);
        const std::optional<std::string>& ownText = folder_.blockText[i];
        // Here the node stays whole and is never reviewable: without permission to split it counts
        // as incomplete, and with guidance it always has a block text.
        if (!splitAllowed || target.guidance()) {
            std::optional<std::string> blockText = target.guidance() ? target.guidance() : ownText;
            if (!blockText) blockText = toolsText();
            append(node, url, identity, splitAllowed && !folder_.incomplete[i], std::move(blockText), false, true);
            return false;
        }
        const bool hasChildren = store_.firstChildID(node) != invalidNodeID;
        // A blocked folder is opened up to reach the parts that are not blocked. One without
        // children becomes a candidate itself, without a manifest, and counts as recognized junk
        // only if it has no block text of its own.
        if (folder_.blocked[i]) {
            if (hasChildren) return true;
            append(node, url, identity, !folder_.incomplete[i], ownText ? ownText : toolsText(), !ownText, false);
            return false;
        }
        // Splitting a partly read folder lets its fully read children be offered. While an owner
        // is running they would be blocked anyway, so the folder then stays one partial candidate.
        if (folder_.incomplete[i] && facts_.runningOwners.empty() && hasChildren) return true;
        append(node, url, identity, !folder_.incomplete[i], toolsText(), true, true);
        return false;
    }

private:
    std::optional<std::string> toolsText() const {
        if (facts_.toolChecksIncomplete) return std::string(toolsIncompleteText);
        return std::nullopt;
    }

    void append(NodeID node, const FileURL& url, const FileIdentity& identity, bool complete,
                std::optional<std::string> blockText, bool recognized, bool withManifest) {
        const size_t i = at(node);
        JunkCandidate candidate =
            measuredCandidate(url, identity, folder_.allocated[i], folder_.logical[i], complete, facts_);
        applyReviewState(candidate, complete, std::move(blockText), facts_);
        candidate.recognizedJunk = recognized;
        candidate.sharedBytes = folder_.shared[i];
        // The inventory covers the node's contents, so it is built only for a candidate that can
        // be reviewed.
        if (withManifest && candidate.canReview)
            candidate.reviewedItem = storedManifest(node, url, store_, facts_.target->evidence(), volumes_, stop_);
        candidates_.push_back(std::move(candidate));
    }

    const NodeStore& store_;
    const FolderFacts& folder_;
    const LocationFacts& facts_;
    std::vector<JunkCandidate>& candidates_;
    VolumeIDs& volumes_;
    std::stop_token stop_;
};

}  // namespace

void appendSubtreeCandidates(NodeID node, const NodeStore& store, const FolderFacts& folder, bool splitAllowed,
                             const LocationFacts& facts, std::vector<JunkCandidate>& candidates, VolumeIDs& volumes,
                             std::stop_token stop) {
    // Depth first with a stack of its own, so a chain of any depth cannot exhaust the thread's stack. Each waiting
    // node keeps the length of its parent's path: the one path string is cut back to it and extended by the
    // node's name, so no level's path is rebuilt from the root.
    struct Waiting {
        NodeID node;
        size_t parentLength;
    };
    // Marks the start node, whose path is already complete and has no parent length to cut back
    // to.
    constexpr size_t isStart = std::string::npos;
    SubtreeWalk walk(store, folder, facts, candidates, volumes, stop);
    std::string path = store.url(node).path;
    std::vector<Waiting> waiting{{node, isStart}};
    while (!waiting.empty()) {
        const Waiting next = waiting.back();
        waiting.pop_back();
        checkCancellation(stop);
        // With "/a/b" as parent, length 4, child "c" gives "/a/b/c"; its sibling "d" later cuts
        // back to 4 and gives "/a/b/d". Below "/" the slash is already there and is not doubled.
        if (next.parentLength != isStart) {
            path.resize(next.parentLength);
            if (path.empty() || path.back() != '/') path.push_back('/');
            path.append(store.nameBytes(next.node));
        }
        const std::optional<FileIdentity> identity = store.identity(next.node);
        // A node without a stored identity yields no candidate, and its children are not walked
        // either.
        if (!identity) continue;
        const FileURL url(path, store.isDirectory(next.node));
        // The caller's splitAllowed matters for the start node only: nodes below it are reached
        // because a split was already made.
        if (!walk.visit(next.node, url, *identity, next.parentLength != isStart || splitAllowed)) continue;
        const std::vector<NodeID> children = childrenInOrder(store, next.node);
        // Pushed in reverse because the last one in comes out first: children 5, 6, 7 are visited
        // in that order, each with its subtree finished before the next. The path still ends at
        // their parent here, so its size is the length to cut back to.
        for (auto child = children.rbegin(); child != children.rend(); ++child)
            waiting.push_back({*child, path.size()});
    }
}

}  // namespace sorvel::JunkMeasuring
