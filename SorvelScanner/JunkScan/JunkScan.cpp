/*
 * Runs a junk scan in two stages: discovery turns a request into targets and coverage, and
 * measuring turns those into the result. The usual path settles which protected-data gate to use
 * and then runs both stages under it; the storage pass builds a broad request and takes that same
 * path. The full-policy scan runs the two stages directly, with no gate, no callbacks and no
 * application list.
 */
#include "JunkScan.h"

#include "JunkDiscovery.h"
#include "SorvelScanner/Junk/JunkMeasuring.h"
#include "SorvelScanner/ProtectedDataAccess/ProtectedDataGate.h"

namespace sorvel::JunkScan {

JunkScanResult scan(const JunkScanRequest& request, const JunkScanCallbacks& callbacks,
                    const JunkScanContext& context) {
    // A gate already in the context is shared with whoever supplied it; otherwise one is made that
    // lasts for this call only.
    if (context.gate) return scanUnderGate(*context.gate, request, callbacks, context);
    ProtectedDataGate gate(request.home, ProtectedDataGate::defaultTimeout);
    return scanUnderGate(gate, request, callbacks, context);
}

JunkScanResult scanUnderGate(ProtectedDataGate& gate, const JunkScanRequest& request,
                             const JunkScanCallbacks& callbacks, const JunkScanContext& context) {
    // Both stages must be given this copy, not `context`, or their reads would bypass the gate
    // when scan() has just made it.
    const JunkScanContext gated = context.withGate(&gate);
    callbacks.reportTiming(ScanTimingProgress::stageEvent(ScanStage::discovery));
    const double discoveryStart = gated.now();
    // A running application missing from the installed list still counts as a known owner.
    std::set<std::string> installed = request.installedBundleIDs;
    installed.insert(request.runningBundleIDs.begin(), request.runningBundleIDs.end());
    JunkDiscoveryResult discovered =
        JunkDiscovery::discover(request.home, installed, request.applications, request.includeSystemLocations,
                                request.exclusions, request.categories, callbacks.progress, gated);
    const double discoveryEnd = gated.now();
    callbacks.reportTiming(ScanTimingProgress::stageEvent(ScanStage::measuringJunk));

    JunkMeasuringRequest measuring;
    measuring.targets = std::move(discovered.targets);
    measuring.discoveryCoverage = std::move(discovered.coverage);
    measuring.home = request.home;
    measuring.runningBundleIDs = request.runningBundleIDs;
    measuring.exclusions = request.exclusions;
    // Without a snapshot in the request, one is taken now, after discovery, so it is fresh when
    // measuring starts.
    measuring.runningProcesses = request.runningProcesses ? *request.runningProcesses : gated.processSnapshot();
    measuring.categories = request.categories;
    measuring.allowsDescendantShortcut = true;
    JunkScanResult result = JunkMeasuring::measureJunkTargets(measuring, callbacks, gated);

    result.performance.discoverySeconds = discoveryEnd - discoveryStart;
    result.scannedCategories = request.categories;
    result.requestedCategories = request.categories;
    // Comes last, once both stages have used the gate.
    absorbProtectedDataGate(result, gate);
    return result;
}

JunkScanResult storageScanPass(const FileURL& home, const std::set<std::string>& runningBundleIDs,
                               const std::vector<std::string>& exclusions,
                               const std::vector<InstalledApplication>& applications, const DeepScanOptions& options,
                               const JunkScanCallbacks& callbacks, const JunkScanContext& context) {
    JunkScanRequest request;
    request.home = home;
    for (const InstalledApplication& application : applications)
        if (application.bundleID) request.installedBundleIDs.insert(*application.bundleID);
    request.runningBundleIDs = runningBundleIDs;
    request.exclusions = exclusions;
    // Added to the request itself, so device backups are excluded from discovery and measuring
    // alike.
    request.exclusions.push_back(home.appending("Library/Application Support/MobileSync/Backup", true).path);
    request.applications = applications;
    request.includeSystemLocations = options.includeSharedLocations;
    request.categories = std::set<JunkCategory>(JunkCategories::allCases.begin(), JunkCategories::allCases.end());
    // Only the copy's timing callback is replaced; the caller's other callbacks go through
    // unchanged.
    JunkScanCallbacks filtered = callbacks;
    filtered.timing = JunkMeasuring::withoutFinishing(callbacks.timing);
    return scan(request, filtered, context);
}

JunkScanResult scanWithFullPolicy(const FileURL& home, const std::vector<std::string>& exclusions,
                                  const JunkScanContext& context) {
    const std::set<JunkCategory> all(JunkCategories::allCases.begin(), JunkCategories::allCases.end());
    // Drops any gate the context carries.
    const JunkScanContext ungated = context.withGate(nullptr);
    // With no applications given, the Electron pass records nothing, and the false keeps Mac-wide
    // caches out although system is among the categories.
    JunkDiscoveryResult discovered = JunkDiscovery::discover(home, {}, {}, false, exclusions, all, {}, ungated);
    JunkMeasuringRequest measuring;
    measuring.targets = std::move(discovered.targets);
    measuring.discoveryCoverage = std::move(discovered.coverage);
    measuring.home = home;
    measuring.exclusions = exclusions;
    // An empty process list stands in for a live snapshot, so the result does not depend on what
    // is running.
    measuring.runningProcesses = RunningProcessSnapshot{{}, true};
    measuring.categories = all;
    measuring.allowsDescendantShortcut = false;
    return JunkMeasuring::measureJunkTargets(measuring, {}, ungated);
}

}  // namespace sorvel::JunkScan
