/*
 * Turns selected junk candidates into a plan that is either settled at once or holds requests to
 * run. Readiness is decided for the whole selection first, and one unready candidate refuses
 * everything, the `including` requests too. After that, candidates are handled one by one, and a
 * replaced location refuses only its own entry. A caller should look at `settled` before the other
 * two lists.
 */
#include "JunkCleanupPlan.h"

#include <algorithm>
#include <exception>
#include <string>
#include <string_view>
#include <utility>

namespace sorvel {

namespace {

const std::string replacedText = "Not deleted: this location was replaced after the scan. Scan again.";

bool isReady(const JunkCandidate& candidate, bool quitToCleanAllowed) {
    if (candidate.canReview && candidate.isCleanupCandidate() && !candidate.details) return true;
    return quitToCleanAllowed && candidate.isQuitToClean();
}

// Same object, same kind: anything else means the location was swapped since it was measured.
std::optional<FileIdentity> unchangedIdentity(const JunkCandidate& candidate) {
    FileIdentity fresh;
    try {
        // A location that can't be read, for instance because it is gone, is treated like a
        // replaced one.
        fresh = FileIdentity::read(candidate.url);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    const FileIdentity& measured = candidate.identity;
    if (fresh.device != measured.device || fresh.inode != measured.inode) return std::nullopt;
    // An inode number can be used again after a deletion, so a match on device and inode alone
    // doesn't prove that a folder is still a folder.
    if (fresh.isDirectory() != measured.isDirectory() || fresh.isRegular() != measured.isRegular()) return std::nullopt;
    return fresh;
}

CleanupEntryOutcome refused(const FileURL& url, std::string_view message) {
    return {url, CleanupStatus::blocked, std::string(message), 0};
}

}  // namespace

JunkCleanupPlan planJunkCleanup(const std::vector<JunkCandidate>& candidates, bool quitToCleanAllowed,
                                std::vector<CleanupRequest> including) {
    JunkCleanupPlan plan;
    // True for an empty selection, so a plan made of `including` alone goes ahead.
    const bool allReady = std::all_of(candidates.begin(), candidates.end(), [&](const JunkCandidate& candidate) {
        return isReady(candidate, quitToCleanAllowed);
    });
    if (!allReady) {
        CleanupOutcome outcome = CleanupOutcome::refusingAll(candidates, CleanupOutcome::notReadyText);
        for (const auto& request : including)
            outcome.entries.push_back(refused(request.url, CleanupOutcome::notReadyText));
        plan.settled = std::move(outcome);
        return plan;
    }

    for (const auto& candidate : candidates) {
        FileIdentity expected = candidate.identity;
        std::optional<ReviewedItem> manifest = candidate.reviewedItem;
        // Having passed isReady(), a candidate that can't be reviewed is here only as
        // quit-to-clean. The request takes the identity read now and carries no reviewed item.
        if (!candidate.canReview) {
            std::optional<FileIdentity> fresh = unchangedIdentity(candidate);
            if (!fresh) {
                plan.refused.push_back(refused(candidate.url, replacedText));
                continue;
            }
            expected = *fresh;
            manifest.reset();
        }
        CleanupRequest request{candidate.url, expected, candidate.evidence};
        request.ownerBundleID = candidate.ownerBundleID;
        request.ownerBundleIDs = candidate.ownerBundleIDs;
        request.cacheCleanup = candidate.cacheCleanup;
        request.bytes = candidate.reclaimableEstimate();
        request.reviewedItem = std::move(manifest);
        plan.requests.push_back(std::move(request));
    }
    for (auto& request : including) plan.requests.push_back(std::move(request));

    // Nothing is left to run, so the refusals become the outcome. With one candidate refused and
    // one request included, `settled` stays unset and both lists are filled.
    if (plan.requests.empty()) {
        CleanupOutcome outcome;
        outcome.entries = std::move(plan.refused);
        plan.settled = std::move(outcome);
    }
    return plan;
}

}  // namespace sorvel
