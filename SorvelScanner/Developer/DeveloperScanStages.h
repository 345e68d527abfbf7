// The developer scan's body in its stages: locating, measuring and the finding assembly, and what each hands
// to the next. For the scan driver and its tests.
#pragma once

#include "DeveloperProjectScanner.h"
#include "DeveloperScan.h"
#include "SorvelScanner/Junk/JunkScanResult.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace sorvel {

class ProtectedDataGate;

namespace DeveloperScan {

// The scan's arguments, as every stage sees them.
struct ScanInput {
    FileURL home;
    std::vector<FileURL> projectRoots;
    std::vector<std::string> exclusions;
    std::set<std::string> runningBundleIDs;
    std::optional<RunningProcessSnapshot> processes;
    Progress progress;
    std::function<DeveloperProcessSnapshot()> developerProcesses;  // never empty here
    Services services;
    ProtectedDataGate* gate = nullptr;
};

// What locating found and handed to the measuring.
struct Locating {
    DeveloperScanResult result;
    std::vector<Located> places;  // catalogue places, Claude Code versions, project build output
    std::vector<Located> lookOnly;
    std::vector<JunkScanTarget> targets;  // of the cleanable places, in path order
    DeveloperProjectScanner::Result walk;
    int total = 0;  // units to measure
    RunningProcessSnapshot processes;
    JunkScanResult junk;  // the junk measuring's answer for the targets
};

// The sizes the measuring found, keyed by each place's own path.
struct Measurement {
    std::map<std::string, std::vector<JunkCandidate>> parts;
    std::map<std::string, std::int64_t> lookOnlySizes;
    std::map<std::string, std::int64_t> environmentSizes;
};

DeveloperScanResult performScan(const ScanInput& input);

Locating locate(const ScanInput& input);
Measurement measure(Locating& located, const ScanInput& input);
DeveloperScanResult assemble(Locating located, const Measurement& measurement, const ScanInput& input);

// Each candidate under the innermost target that holds it; candidates outside every target are dropped.
std::map<std::string, std::vector<JunkCandidate>> partsByTarget(const std::vector<JunkScanTarget>& targets,
                                                                const std::vector<JunkCandidate>& candidates);

}  // namespace DeveloperScan

}  // namespace sorvel
