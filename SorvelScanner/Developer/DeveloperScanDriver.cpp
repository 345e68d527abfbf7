// The developer scan's driver: the protected-data gate of one scan around the scan's body, and the recheck of
// one finding.
#include "DeveloperScanStages.h"

#include "SorvelScanner/Policy/NormalizedPath.h"
#include "platform/PathComponents.h"
#include "SorvelScanner/Policy/ReviewFailure.h"
#include "SorvelScanner/ProtectedDataAccess/ProtectedDataGate.h"
#include "platform/CancellationError.h"
#include "platform/SaturatingMath.h"

#include <chrono>
#include <set>
#include <stdexcept>

namespace sorvel::DeveloperScan {

namespace {

using namespace std::chrono_literals;

// The fallback takes its snapshot when the returned function is called, not here, so a caller that
// never asks causes none.
std::function<DeveloperProcessSnapshot()> snapshotProvider(const std::function<DeveloperProcessSnapshot()>& given) {
    if (given) return given;
    return [] { return DeveloperGuards::processSnapshot(); };
}

// What the gate gave up on, once per place, state and reason, after what the scan already reported.
void addGateSkips(const ProtectedDataGate& gate, DeveloperScanResult& result) {
    std::set<std::string> reported;
    // Seeding with the scan's own entries lets these win over a gate entry with the same id.
    for (const ScanCoverage& entry : result.coverage) reported.insert(entry.id());
    for (ScanCoverage& entry : gate.coverage()) {
        // The insert both tests and records the id, so a repeat within the gate's own list is
        // dropped too.
        if (!reported.insert(entry.id()).second) continue;
        // Built before the entry is moved into the result, since the move may empty its strings.
        result.issues.push_back(entry.url.path + " \u2014 " + entry.detail);
        result.coverage.push_back(std::move(entry));
    }
}

}  // namespace

std::set<ProtectedDataKind> explicitKinds(const FileURL& home, const std::vector<FileURL>& projectRoots) {
    std::set<ProtectedDataKind> kinds;
    // This gate only classifies paths; the one that guards the reads is made in scan(), which
    // needs this function's answer first.
    const ProtectedDataGate probe(home, ProtectedDataGate::defaultTimeout);
    for (const FileURL& root : projectRoots)
        if (auto kind = probe.kind(root)) kinds.insert(*kind);
    std::vector<std::string> roots;
    // Roots and protected places go through the same normalisation, so that covers() compares like
    // with like.
    for (const FileURL& root : projectRoots)
        roots.push_back(NormalizedPath::normalize(PathComponents::trimmed(root.path)));
    for (ProtectedDataKind kind : allProtectedDataKinds) {
        for (std::string_view relative : relativePaths(kind)) {
            const NormalizedPath location(NormalizedPath::normalize(home.appending(relative).path));
            // A code folder at or inside the protected place reaches it.
            if (std::any_of(roots.begin(), roots.end(),
                            [&](const std::string& root) { return location.covers(root); })) {
                kinds.insert(kind);
                // One matching place settles this kind; the outer loop goes on with the next.
                break;
            }
        }
    }
    return kinds;
}

DeveloperScanResult scan(const FileURL& home, const std::vector<FileURL>& projectRoots,
                         const std::vector<std::string>& exclusions, const std::set<std::string>& runningBundleIDs,
                         const std::optional<RunningProcessSnapshot>& processes,
                         const std::function<DeveloperProcessSnapshot()>& developerProcesses, const Progress& progress,
                         const Services& services) {
    // Lives on this stack frame for the whole scan. The input below holds its address and must not
    // outlive this call.
    ProtectedDataGate gate(home, ProtectedDataGate::defaultTimeout, {}, ProtectedDataGate::consentDialogProbe(),
                           ProtectedDataGate::defaultSlowLimit, explicitKinds(home, projectRoots),
                           ProtectedDataGate::defaultExplicitTimeout);
    const ScanInput input{
        home,     projectRoots, exclusions, runningBundleIDs, processes, progress, snapshotProvider(developerProcesses),
        services, &gate};
    DeveloperScanResult result = performScan(input);
    // Runs after the scan's body, because only then is it known what the gate gave up on. When
    // performScan() throws, no result is left to add to.
    addGateSkips(gate, result);
    return result;
}

std::optional<DeveloperFinding>
recheck(const DeveloperFinding& finding, const FileURL& home, const std::vector<std::string>& exclusions,
        const std::set<std::string>& runningBundleIDs, const std::optional<RunningProcessSnapshot>& processes,
        const std::function<DeveloperProcessSnapshot()>& developerProcesses, const Services& services) {
    if (finding.kind == DeveloperStorageKind::managed || !finding.recheckCandidate)
        throw ReviewFailure(std::string(newScanText));
    const JunkScanResult measured =
        services.junk.recheck(*finding.recheckCandidate, home, runningBundleIDs, exclusions, processes, services.stop);
    // Comes before the empty test: a measuring cut short by a stop could otherwise pass for a
    // finding that is gone.
    checkCancellation(services.stop);
    if (measured.candidates.empty()) return std::nullopt;

    // The copy keeps title, project and recheck candidate, so the returned finding can be
    // rechecked again. Parts, bytes and readiness are replaced below.
    DeveloperFinding fresh = finding;
    fresh.parts = measured.candidates;
    fresh.bytes = 0;
    for (const JunkCandidate& part : fresh.parts) fresh.bytes = SaturatingMath::addBytes(fresh.bytes, part.bytes);
    fresh.readiness = readiness(fresh.parts);

    const std::function<DeveloperProcessSnapshot()> provider = snapshotProvider(developerProcesses);
    // The guards come after the parts are judged, so a running program turns even a ready finding
    // into a waiting one. The project ID is the project's folder path, which is why it can become
    // a URL again.
    if (finding.projectID) {
        if (auto reason =
                DeveloperGuards::projectBlockReason(finding.url, FileURL(*finding.projectID, true), provider()))
            fresh.readiness = DeveloperFinding::Readiness::waiting(*reason);
    }
    // Asked last, so its reason replaces one from the project guard. The provider is handed over
    // uncalled, leaving it to the guard whether a snapshot is taken.
    if (auto reason = DeveloperGuards::claudeBlockReason(finding.url, home, provider))
        fresh.readiness = DeveloperFinding::Readiness::waiting(*reason);
    return fresh;
}

}  // namespace sorvel::DeveloperScan
