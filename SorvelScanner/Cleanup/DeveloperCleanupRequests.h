// The developer storage screen's way into the engine: every removable part of the selected findings becomes
// one request; a finding that is no longer ready refuses the whole hand-over.
#pragma once

#include "CleanupRequest.h"
#include "SorvelScanner/Developer/DeveloperFinding.h"

#include <vector>

namespace sorvel {

// Whether the findings may be handed over at all: some, and every one ready to clean.
bool developerFindingsReady(const std::vector<DeveloperFinding>& findings);
// One request for each removable part of each finding, in order.
std::vector<CleanupRequest> developerCleanupRequests(const std::vector<DeveloperFinding>& findings);

}  // namespace sorvel
