// Measuring one found location again on its own, after proving it still lies on the volume it was found on.
#pragma once

#include "JunkCandidate.h"
#include "JunkScanContext.h"
#include "JunkScanResult.h"
#include "SorvelScanner/RunningApps/RunningProcessSnapshot.h"
#include "platform/FileURL.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace sorvel::JunkScan {

// A small result about the candidate's location now: gone ("This location no longer exists."), measured
// again with the target that found it and only its category, or the old candidate invalidated with the reason
// it could not be measured. Throws ReviewFailure for a candidate from no scan or a replaced volume,
// IdentityError for a path through a link, ProtectedDataAccessError or CancellationError; changes nothing.
// Uses the context's gate, else one of its own with a 5-second time-out.
JunkScanResult recheck(const JunkCandidate& candidate, const FileURL& home,
                       const std::set<std::string>& runningBundleIDs, const std::vector<std::string>& exclusions,
                       const std::optional<RunningProcessSnapshot>& runningProcesses, const JunkScanContext& context);

// True when the location is gone and its nearest existing folder is still on the scanned volume; false when it
// exists there. Walks from "/" through folder descriptors without following links. Throws IdentityError
// (invalid path, a link, an unreadable step) or ReviewFailure (another volume, no volume identity).
bool missingOnScanVolume(const JunkCandidate& candidate, const std::string& scanVolumeID);

}  // namespace sorvel::JunkScan
