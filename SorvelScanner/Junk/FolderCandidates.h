// Turning a measured location into candidates: one for a whole folder, or its largest offerable subtrees,
// each with the one block reason its state calls for and, when it may be reviewed, its manifest.
#pragma once

#include "JunkCandidate.h"
#include "JunkScanTarget.h"
#include "VolumeIDs.h"
#include "model/FileIdentity.h"
#include "model/NodeStore.h"
#include "platform/FileURL.h"

#include <cstdint>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

namespace sorvel::JunkMeasuring {

inline constexpr const char* toolsIncompleteText =
    "Running-tool checks are incomplete. Close build and package tools, then rescan.";
inline constexpr const char* partialText =
    "Partial scan: some files changed or could not be read. Rescan to finish checking this location.";

// What the measuring knows about the location it makes candidates for.
struct LocationFacts {
    const JunkScanTarget* target = nullptr;
    bool rootStable = true;
    std::set<std::string> runningOwners;  // the target's owners that run now
    std::set<std::string> runningTools;  // running processes the location requires closed
    bool toolChecksIncomplete = false;  // processes are required but the process list is incomplete
    std::optional<std::string> scanVolumeID;
};

// The per-node facts of one folder's scan tree, each node's values summed into its parent.
struct FolderFacts {
    std::vector<std::int64_t> allocated;
    std::vector<std::int64_t> logical;
    std::vector<std::int64_t> shared;
    std::vector<char> incomplete;
    std::vector<char> blocked;
    std::vector<std::optional<std::string>> blockText;  // the node's own refusal, not summed

    explicit FolderFacts(size_t count)
        : allocated(count), logical(count), shared(count), incomplete(count), blocked(count), blockText(count) {}
};

// "Quit the owning apps and close build or package tools, then rescan." and its two shorter forms; nothing
// when neither runs.
std::optional<std::string> runningText(const std::set<std::string>& owners, const std::set<std::string>& tools);

// Sets canReview, blockReason, appsToQuit and toolsToClose by the one rule every candidate follows.
void applyReviewState(JunkCandidate& candidate, bool complete, std::optional<std::string> blockText,
                      const LocationFacts& facts);

// The fields every measured candidate takes from its location and target.
JunkCandidate measuredCandidate(const FileURL& url, const FileIdentity& identity, std::int64_t bytes,
                                std::int64_t logicalBytes, bool complete, const LocationFacts& facts);

// One candidate for a whole location from its totals; its sharedBytes and manifest are the caller's.
JunkCandidate makeFolderCandidate(const FileURL& url, const FileIdentity& identity, std::int64_t bytes,
                                  std::int64_t logicalBytes, bool complete, std::optional<std::string> reason,
                                  bool recognizable, const LocationFacts& facts);

// The manifest of `node`'s subtree (at `url`) from the scan tree, bound to the node's volume. Throws ReviewFailure
// ("Incomplete scan. Review this location again." or the volume's text), IdentityError or CancellationError.
ReviewedItem storedManifest(NodeID node, const FileURL& url, const NodeStore& store, const std::string& reason,
                            VolumeIDs& volumes, std::stop_token stop);

// Appends, depth first, one candidate for every largest subtree of `node` that can be offered whole, splitting
// around refused and incomplete content. Throws CancellationError or the manifest's error; candidates appended
// before stay.
void appendSubtreeCandidates(NodeID node, const NodeStore& store, const FolderFacts& folder, bool splitAllowed,
                             const LocationFacts& facts, std::vector<JunkCandidate>& candidates, VolumeIDs& volumes,
                             std::stop_token stop);

}  // namespace sorvel::JunkMeasuring
