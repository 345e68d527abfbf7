/*
 * Answers from a candidate's stored fields whether it can be cleaned, counts as found junk or only
 * waits for apps to quit, and makes the copy that demands a new scan.
 */
#include "JunkCandidate.h"

#include <algorithm>

namespace sorvel {

namespace {

bool cleanableWhenMeasured(const JunkCandidate& candidate) {
    return !candidate.scanPartial &&
           (candidate.canReview || !candidate.appsToQuit.empty() || !candidate.toolsToClose.empty());
}

}  // namespace

bool JunkCandidate::isCleanupCandidate() const { return bytes > 0 && !details && cleanableWhenMeasured(*this); }

bool JunkCandidate::isDiscoveredJunk() const {
    return bytes > 0 && !details && (recognizedJunk || cleanableWhenMeasured(*this));
}

bool JunkCandidate::isQuitToClean() const {
    return !canReview && bytes > 0 && !details && !scanPartial && !appsToQuit.empty() && toolsToClose.empty();
}

std::int64_t JunkCandidate::reclaimableEstimate() const {
    const std::int64_t shared = std::max<std::int64_t>(sharedBytes, 0);
    // Compared first so that no negative size or huge shared count can overflow.
    if (bytes <= shared) return 0;
    // 100 bytes with 30 shared give 70, and with -5 shared give 100.
    return bytes - shared;
}

JunkCandidate JunkCandidate::invalidated(std::string reason) const {
    JunkCandidate copy = *this;
    copy.canReview = false;
    copy.blockReason = std::move(reason);
    // This alone ends cleanability, but recognizedJunk is kept, so the copy can still count as
    // discovered junk.
    copy.scanPartial = true;
    copy.reviewedItem.reset();
    copy.appsToQuit.clear();
    copy.toolsToClose.clear();
    return copy;
}

}  // namespace sorvel
