// The developer storage screen's way into the engine: every removable part of the selected findings becomes
// one request; a finding that is no longer ready refuses the whole hand-over.
#include "CleanupCoordinator.h"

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
    request.chosenItem = finding.id();
    return request;
}

}  // namespace

void CleanupCoordinator::cleanDeveloperFindings(std::vector<DeveloperFinding> findings, Deselect deselect,
                                                Completion completion) {
    std::vector<std::string> handedIn;
    handedIn.reserve(findings.size());
    for (const auto& finding : findings) handedIn.push_back(finding.id());
    // Every handed-in finding leaves the selection, whatever its entry says.
    auto handOff = [deselect = std::move(deselect), handedIn = std::move(handedIn),
                    completion = std::move(completion)](const CleanupOutcome& outcome) {
        if (deselect) deselect(handedIn);
        if (completion) completion(outcome);
    };

    const bool ready =
        !findings.empty() && std::all_of(findings.begin(), findings.end(),
                                         [](const DeveloperFinding& finding) { return finding.canClean(); });
    if (!ready) {
        const CleanupOutcome outcome = CleanupOutcome::refusingAll(findings, CleanupOutcome::notReadyText);
        announce(outcome);
        handOff(outcome);
        return;
    }

    std::vector<CleanupRequest> requests;
    for (const auto& finding : findings)
        for (const auto& part : finding.removableParts()) requests.push_back(partRequest(finding, part));
    clean(std::move(requests), std::nullopt, std::move(handOff));
}

}  // namespace sorvel
