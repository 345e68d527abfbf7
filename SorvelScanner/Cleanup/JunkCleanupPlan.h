// The Home screen's way into the engine: selected junk candidates become requests, stale ones are refused.
#pragma once

#include "CleanupEntryOutcome.h"
#include "CleanupOutcome.h"
#include "CleanupRequest.h"
#include "SorvelScanner/Junk/JunkCandidate.h"

#include <optional>
#include <vector>

namespace sorvel {

// What the engine does with a hand-over of junk candidates: the outcome it settles with and announces without a
// run, or the requests it runs with the entries it refused before the run.
struct JunkCleanupPlan {
    std::optional<CleanupOutcome> settled;
    std::vector<CleanupRequest> requests;
    std::vector<CleanupEntryOutcome> refused;
};

// Refuses everything unless every candidate is ready; reads again the identity of each candidate that cannot be
// reviewed, refusing one whose location was replaced. `including` joins the requests as it stands.
JunkCleanupPlan planJunkCleanup(const std::vector<JunkCandidate>& candidates, bool quitToCleanAllowed,
                                std::vector<CleanupRequest> including);

}  // namespace sorvel
