/*
 * Admits a candidate to quick cleanup only if it passes its own state checks and agrees with the
 * junk rule found for its exact path.
 */
#include "QuickCacheSelection.h"

#include "JunkRules.h"

namespace sorvel::QuickCacheSelection {

namespace {

// Absolute paths only: anything else does not name a file.
bool isFileLocation(const FileURL& url) { return url.path.starts_with("/"); }

}  // namespace

bool eligible(const JunkCandidate& candidate, const FileURL& home) {
    if (!isFileLocation(candidate.url) || !isFileLocation(home)) return false;
    if (!candidate.canReview || candidate.blockReason || candidate.bytes <= 0) return false;
    const JunkRule* match = nullptr;
    for (const JunkRule& rule : JunkRules::all()) {
        // The first rule with this path decides alone; if it refuses, no later rule for the same
        // path is tried.
        if (home.appending(rule.path).path == candidate.url.path) {
            match = &rule;
            break;
        }
    }
    if (!match || match->guidance || candidate.category != match->category) return false;
    if (candidate.ownerBundleID != match->bundleID) return false;
    return match->quickCleanupAllowed && !candidate.details;
}

}  // namespace sorvel::QuickCacheSelection
