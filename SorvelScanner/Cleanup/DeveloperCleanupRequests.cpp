/*
 * Checks that selected developer findings are ready, then flattens them into cleanup requests, one
 * per removable part. The two steps are separate: building the requests does not test readiness,
 * so developerFindingsReady() has to be asked first.
 */
#include "DeveloperCleanupRequests.h"

#include "SorvelScanner/Policy/FilePolicy.h"

#include <algorithm>

namespace sorvel {

namespace {

CleanupRequest partRequest(const DeveloperFinding& finding, const JunkCandidate& part) {
    CleanupRequest request{part.url, part.identity, part.evidence};
    request.ownerBundleID = part.ownerBundleID;
    request.ownerBundleIDs = part.ownerBundleIDs;
    request.cacheCleanup = part.cacheCleanup;
    request.bytes = part.reclaimableEstimate();
    // A tool cache reported with the finding but lying elsewhere gets no developer root.
    if (part.developerLocation && FilePolicy::contains(finding.url.path, part.url.path))
        request.developerRoot = finding.url;
    if (finding.projectID) request.projectRoot = FileURL(*finding.projectID, true);
    request.reviewedItem = part.reviewedItem;
    // Parts split from one finding all carry its id, which ties their requests together.
    request.chosenItem = finding.id();
    return request;
}

}  // namespace

bool developerFindingsReady(const std::vector<DeveloperFinding>& findings) {
    // The emptiness test is needed because all_of answers true for an empty list.
    return !findings.empty() && std::all_of(findings.begin(), findings.end(),
                                            [](const DeveloperFinding& finding) { return finding.canClean(); });
}

std::vector<CleanupRequest> developerCleanupRequests(const std::vector<DeveloperFinding>& findings) {
    std::vector<CleanupRequest> requests;
    // A finding without removable parts adds no request, so the result can be empty.
    for (const auto& finding : findings)
        for (const auto& part : finding.removableParts()) requests.push_back(partRequest(finding, part));
    return requests;
}

}  // namespace sorvel
