// The developer storage scan: the catalogue's locations, installed Claude Code versions and the build output
// of the user's projects, measured, judged and returned as findings; the recheck of one finding; and the
// pieces the scan's stages share. Stateless.
#pragma once

// Call order and threads. scan() and recheck() block their calling thread (the screen calls them off the main
// thread) and may run concurrently with each other. A scan locates (catalogue, Claude Code, project walk),
// hands its cleanable places to the junk measuring (which measures in parallel on threads of its own), then
// measures its look-only places and Python environments one at a time, and assembles the findings. The
// progress function may be called from the measuring's threads, also at once. A stop request ends either call
// with CancellationError; a failed step passes its error on; nothing partial is returned.
//
// Protected data. A scan makes its own gate (explicit kinds for the code folders the user chose inside a
// protected place) and hands it to every guarded read it makes or asks for; what the gate gave up on becomes
// coverage entries and issue lines of the result.

#include "DeveloperCommandAvailability.h"
#include "DeveloperFinding.h"
#include "DeveloperGuards.h"
#include "DeveloperJunkMeasuring.h"
#include "DeveloperLocated.h"
#include "DeveloperProcessSnapshot.h"
#include "DeveloperProject.h"
#include "DeveloperScanProgress.h"
#include "DeveloperScanResult.h"
#include "SorvelScanner/DeveloperCatalog/DeveloperTool.h"
#include "SorvelScanner/Junk/JunkCandidate.h"
#include "SorvelScanner/Junk/JunkScanTarget.h"
#include "SorvelScanner/Policy/PathMatcher.h"
#include "SorvelScanner/ProtectedDataAccess/ProtectedDataKind.h"
#include "SorvelScanner/RunningApps/RunningProcessSnapshot.h"
#include "SorvelScanner/Scanning/StatInfo.h"
#include "platform/FileURL.h"

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace sorvel::DeveloperScan {

inline constexpr std::string_view mustStayText = "Some files here must stay.";
inline constexpr std::string_view quitAppText = "Quit the app that uses it, then scan again.";
inline constexpr std::string_view changedText = "This location changed. Review it again before cleanup.";
inline constexpr std::string_view newScanText = "This item requires a new Developer scan.";

using Progress = std::function<void(const DeveloperScanProgress&)>;

// What a scan and a recheck work with besides their arguments.
struct Services {
    DeveloperJunkMeasuring junk = DeveloperJunkMeasuring::junkScanning();
    // The tool commands that can run here; the trusted tools found in the home by default.
    std::function<std::vector<DeveloperCommandAvailability>(const FileURL& home)> commands;
    std::stop_token stop;
};

// A whole developer storage scan. `processes` absent: a snapshot is taken; `developerProcesses` absent: the
// guards' own snapshot, taken at most once.
DeveloperScanResult scan(const FileURL& home, const std::vector<FileURL>& projectRoots,
                         const std::vector<std::string>& exclusions, const std::set<std::string>& runningBundleIDs,
                         const std::optional<RunningProcessSnapshot>& processes,
                         const std::function<DeveloperProcessSnapshot()>& developerProcesses, const Progress& progress,
                         const Services& services);

// The finding measured again; nothing when none of it is left. Throws ReviewFailure newScanText for a managed
// finding or one without a recheck candidate.
std::optional<DeveloperFinding>
recheck(const DeveloperFinding& finding, const FileURL& home, const std::vector<std::string>& exclusions,
        const std::set<std::string>& runningBundleIDs, const std::optional<RunningProcessSnapshot>& processes,
        const std::function<DeveloperProcessSnapshot()>& developerProcesses, const Services& services);

// The protected kinds the user reached by choosing a code folder inside them; read with the longer time-out.
std::set<ProtectedDataKind> explicitKinds(const FileURL& home, const std::vector<FileURL>& projectRoots);

// The code folders proposed until the user chooses some: the existing folders of these names, one per folder.
inline constexpr std::array<std::string_view, 25> suggestedProjectFolderNames = {"Developer",
                                                                                 "Projects",
                                                                                 "projects",
                                                                                 "Code",
                                                                                 "code",
                                                                                 "src",
                                                                                 "dev",
                                                                                 "Dev",
                                                                                 "workspace",
                                                                                 "Workspace",
                                                                                 "repos",
                                                                                 "Repos",
                                                                                 "git",
                                                                                 "GitHub",
                                                                                 "Github",
                                                                                 "Sites",
                                                                                 "AndroidStudioProjects",
                                                                                 "StudioProjects",
                                                                                 "IdeaProjects",
                                                                                 "PycharmProjects",
                                                                                 "WebstormProjects",
                                                                                 "GolandProjects",
                                                                                 "XcodeProjects",
                                                                                 "go/src",
                                                                                 "flutter_projects"};
std::vector<FileURL> suggestedProjectRoots(const FileURL& home);

// Readiness of a finding from its parts.
// Reviewable, measured in full, with bytes and no storage details: the engine may delete it by itself.
bool isRemovable(const JunkCandidate& part);
// Never lookOnly: the finding assembly decides that.
DeveloperFinding::Readiness readiness(const std::vector<JunkCandidate>& parts);
// What the user must quit or close before `part` can go.
std::string waitingReason(const JunkCandidate& part);

// Finding builders and orders.
JunkScanTarget junkTarget(const Located& place, const FileURL& home);
// Tool position (no tool last), larger first, then path; stable.
void sortFindings(std::vector<DeveloperFinding>& findings, const std::map<DeveloperTool, int>& toolOrder);
// Each tool at its position in declaration order.
std::map<DeveloperTool, int> declarationToolOrder();
// Ascending path order; stable.
void sortTargets(std::vector<JunkScanTarget>& targets);
// One measuring event of the junk measuring as a developer scan report; `current` names the next target.
void measuringProgress(int completed, const std::vector<JunkScanTarget>& targets, int total, const Progress& report);
// The projects whose folder path is one of `paths`, in their order.
std::vector<DeveloperProject> projects(const std::vector<DeveloperProject>& all, const std::set<std::string>& paths);

// Location helpers.
// One place per installed Claude Code version; `exclusions` are normalised excluded paths.
std::vector<Located> claudeVersionPlaces(const FileURL& home, const PathMatcher::PathSet& exclusions);
std::optional<Located> claudeVersionPlace(std::string_view name, const StatInfo& status, const FileURL& folder,
                                          const DeveloperGuards::ClaudeLauncher& launcher);
// The display name of a child folder of an expanding catalogue rule.
std::string childName(std::string_view ruleID, std::string_view folderName);
std::string browserTitle(std::string_view name);
// For a build-data folder, the project it belongs to, read from its info.plist.
std::optional<std::string> childNote(std::string_view ruleID, const FileURL& folder);

}  // namespace sorvel::DeveloperScan
