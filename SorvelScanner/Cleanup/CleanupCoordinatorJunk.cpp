// The Home screen's way into the engine: selected junk candidates become requests, stale ones are refused.
#include "CleanupCoordinator.h"

#include <algorithm>
#include <exception>

namespace sorvel {

namespace {

const std::string replacedText = "Not deleted: this location was replaced after the scan. Scan again.";

// A candidate that passes with `canReview` false can only have come through the quit-to-clean
// branch, and `cleanJunk` relies on that when it rechecks identity for such candidates.
bool isReady(const JunkCandidate& candidate, bool quitToCleanAllowed) {
    if (candidate.canReview && candidate.isCleanupCandidate() && !candidate.details) return true;
    return quitToCleanAllowed && candidate.isQuitToClean();
}

// Same object, same kind: anything else means the location was swapped since it was measured.
std::optional<FileIdentity> unchangedIdentity(const JunkCandidate& candidate) {
    FileIdentity fresh;
    try {
        fresh = FileIdentity::read(candidate.url);
    } catch (const std::exception&) {
        // A location that can't be read, for instance because it is gone, gives the same answer as
        // a swapped one.
        return std::nullopt;
    }
    const FileIdentity& measured = candidate.identity;
    // Inode numbers are unique only within one device, so both must match.
    if (fresh.device != measured.device || fresh.inode != measured.inode) return std::nullopt;
    // A freed inode number can be reused by a new object, so the kind is compared as well.
    if (fresh.isDirectory() != measured.isDirectory() || fresh.isRegular() != measured.isRegular()) return std::nullopt;
    return fresh;
}

CleanupEntryOutcome refused(const FileURL& url, std::string_view message) {
    return {url, CleanupStatus::blocked, std::string(message), 0};
}

}  // namespace

void CleanupCoordinator::cleanJunk(std::vector<JunkCandidate> candidates, bool quitToCleanAllowed,
                                   std::vector<CleanupRequest> including, Completion completion) {
    // `all_of` is true for an empty list, so a call that brings only `including` requests goes on.
    const bool allReady = std::all_of(candidates.begin(), candidates.end(), [&](const JunkCandidate& candidate) {
        return isReady(candidate, quitToCleanAllowed);
    });
    if (!allReady) {
        CleanupOutcome outcome = CleanupOutcome::refusingAll(candidates, CleanupOutcome::notReadyText);
        // One unready candidate also refuses the extra requests; their entries follow those of the
        // candidates.
        for (const auto& request : including)
            outcome.entries.push_back(refused(request.url, CleanupOutcome::notReadyText));
        announce(outcome);
        completion(outcome);
        return;
    }

    std::vector<CleanupRequest> requests;
    std::vector<CleanupEntryOutcome> refusedEntries;
    for (const auto& candidate : candidates) {
        FileIdentity expected = candidate.identity;
        std::optional<ReviewedItem> manifest = candidate.reviewedItem;
        // Quit-to-clean items may have changed since the scan, so they are held to the same object
        // rather than to the measured identity.
        if (!candidate.canReview) {
            std::optional<FileIdentity> fresh = unchangedIdentity(candidate);
            if (!fresh) {
                // Unlike an unready candidate, a replaced one drops out alone and the others still
                // go on.
                refusedEntries.push_back(refused(candidate.url, replacedText));
                continue;
            }
            expected = *fresh;
            // The manifest belongs to the earlier state; without one the engine captures its own
            // against the fresh identity.
            manifest.reset();
        }
        CleanupRequest request{candidate.url, expected, candidate.evidence};
        request.ownerBundleID = candidate.ownerBundleID;
        request.ownerBundleIDs = candidate.ownerBundleIDs;
        request.cacheCleanup = candidate.cacheCleanup;
        request.bytes = candidate.reclaimableEstimate();
        request.reviewedItem = std::move(manifest);
        requests.push_back(std::move(request));
    }
    for (auto& request : including) requests.push_back(std::move(request));

    // With every candidate replaced and nothing included no run starts, so the announcement and
    // completion that a run would give are made here.
    if (requests.empty()) {
        CleanupOutcome outcome;
        outcome.entries = std::move(refusedEntries);
        announce(outcome);
        completion(outcome);
        return;
    }
    // The refused entries travel with the run, so its outcome reports them too.
    cleanWith(std::move(requests), std::nullopt, std::move(refusedEntries), std::move(completion));
}

}  // namespace sorvel
