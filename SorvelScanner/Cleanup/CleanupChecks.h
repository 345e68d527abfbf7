// The per-request checks of a cleanup run: running owners and tools, the request's own policy, its move record and
// its reviewed manifest.
#pragma once

#include "CleanupCoordinator.h"
#include "CleanupRequest.h"
#include "SorvelScanner/ReviewedDeletion/CleanupWork.h"
#include "ObservedOwnerApp.h"
#include "SorvelScanner/Developer/DeveloperProcessSnapshot.h"
#include "SorvelScanner/Policy/FilePolicy.h"
#include "SorvelScanner/Policy/PathMatcher.h"
#include "SorvelScanner/Relocation/RelocationJournal.h"
#include "SorvelScanner/ReviewedDeletion/ReviewedItem.h"
#include "SorvelScanner/RunningApps/RunningApplication.h"
#include "SorvelScanner/RunningApps/RunningProcessSnapshot.h"
#include "platform/FileURL.h"

#include <functional>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace sorvel::CleanupChecks {

// The process listings of one pass of checks, each read once, when a check first needs it.
struct SnapshotSlots {
    std::optional<RunningProcessSnapshot> processes;
    std::optional<DeveloperProcessSnapshot> developer;
};

// What the running-tool and owner checks read besides the location.
struct Sources {
    const FileURL& home;
    // Owner bundle identifier to the paths of the run's requests that name it.
    const std::map<std::string, PathMatcher>& requiredOwnerPaths;
    const std::function<RunningProcessSnapshot()>& runningProcesses;
    const std::function<DeveloperProcessSnapshot()>& developerProcesses;
};

std::vector<ObservedOwnerApp> observedOwners(const std::vector<RunningApplication>& running,
                                             ObservedOwnerApp::IdentifierCache& cache);
// Throws ReviewFailure with the first refusing check's text.
void preflight(const Sources& sources, const FileURL& url, const std::vector<ObservedOwnerApp>& owners,
               SnapshotSlots& slots, const std::optional<FileURL>& projectRoot);
// The policy under which this one request is checked and deleted; `helper`: the administrator helper's removals,
// if any. Throws ReviewFailure or the move record's failures.
FilePolicy requestPolicy(const CleanupRequest& request, const FilePolicy& base,
                         const std::optional<std::string>& bundleID,
                         const std::optional<CleanupCoordinator::PrivilegedRemoval>& helper,
                         const FileURL& journalsDirectory);
RelocationJournal verifyMoveRecord(const CleanupRequest& request, const FileURL& directory);
// The manifest to delete for one checked request (off the main thread). Throws the refusal.
ReviewedItem reviewedManifest(const CleanupRequest& request, const FilePolicy& policy, CleanupWork* work,
                              std::stop_token stop = {});

}  // namespace sorvel::CleanupChecks
