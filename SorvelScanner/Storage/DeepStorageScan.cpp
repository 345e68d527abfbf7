/*
 * Runs the quick junk pass, then measures the storage roots beyond it, and merges both into one
 * deep-mode result. What the quick pass listed becomes an exclusion for the storage stage, which
 * keeps an object from being counted twice, so the quick part must finish before any root is
 * walked. Roots are sorted, accepted and checked for refusal before they are measured, and one
 * tally collects coverage, candidates and counts along the way. A refused or unreadable root
 * becomes a coverage entry, while cancellation ends the whole scan.
 */
#include "DeepStorageScan.h"
#include "platform/SaturatingMath.h"

#include "StorageRootMeasuring.h"
#include "SorvelScanner/JunkScan/JunkScan.h"
#include "SorvelScanner/ProtectedDataAccess/ProtectedDataGate.h"
#include "model/AppStorageLocation.h"
#include "platform/CancellationError.h"
#include "platform/PathComponents.h"

#include <algorithm>
#include <chrono>
#include <set>
#include <unordered_set>

namespace sorvel::DeepStorageScan {

namespace {

using StorageRootMeasuring::liesInside;

constexpr const char* refusedText = "Choose a specific storage or project folder, not the entire home or volume.";
constexpr const char* excludedText = "Excluded or already listed by the quick scan.";
constexpr const char* notTraversedText = "Linked, special or cloud-placeholder root was not traversed.";

// The standard folders, the shared ones when asked and the user's, shallowest first; a stable order, so a
// folder always comes before any folder inside it.
std::vector<FileURL> candidateRoots(const FileURL& home, const DeepScanOptions& options) {
    std::vector<FileURL> roots;
    for (std::string_view folder : storageRootFolders) roots.push_back(home.appending(folder, true));
    if (options.includeSharedLocations)
        for (std::string_view folder : sharedStorageRoots) roots.emplace_back(std::string(folder), true);
    roots.insert(roots.end(), options.additionalRoots.begin(), options.additionalRoots.end());
    // Roots of equal depth keep the order in which they were added: standard folders, then shared
    // ones, then the user's.
    std::stable_sort(roots.begin(), roots.end(), [](const FileURL& a, const FileURL& b) {
        return PathComponents::of(a.path).size() < PathComponents::of(b.path).size();
    });
    return roots;
}

// The whole home or volume is refused; a root inside one accepted before it is measured as part of that one.
std::vector<FileURL> acceptedRoots(const FileURL& home, const DeepScanOptions& options,
                                   std::vector<ScanCoverage>& coverage) {
    const std::string_view homePath = PathComponents::trimmed(home.path);
    std::vector<FileURL> accepted;
    for (FileURL& root : candidateRoots(home, options)) {
        const std::string_view path = PathComponents::trimmed(root.path);
        // The entry's state is not measured, so issueTexts later turns it into an issue and the
        // refused choice is reported.
        if (path.empty() || path == "/" || path == homePath) {
            coverage.emplace_back(root, CoverageState::unsupported, refusedText);
            continue;
        }
        // Sorting by depth makes this one-way check enough: with Library/Developer accepted, a
        // chosen folder below it is dropped here without a coverage entry, because the outer root
        // accounts for it.
        if (std::any_of(accepted.begin(), accepted.end(),
                        [&](const FileURL& outer) { return liesInside(path, outer.path); }))
            continue;
        // path is a view into root.path, so the move has to come after its last use.
        accepted.push_back(std::move(root));
    }
    return accepted;
}

// What the quick part leaves to the storage stage: its candidates (the device backup aside), the paths it
// listed or walked, and its counts.
struct QuickPart {
    JunkScanResult result;
    std::string backupPath;
    // Unique paths in the order first seen; they become exclusions of the storage stage.
    std::vector<std::string> paths;
    std::int64_t bytes = 0;
};

QuickPart quickPart(const FileURL& home, const ApplicationInventoryResult& inventory,
                    const std::set<std::string>& runningBundleIDs, const std::vector<std::string>& exclusions,
                    const DeepScanOptions& options, const JunkScanCallbacks& callbacks, const JunkScanContext& gated) {
    QuickPart quick;
    quick.result = JunkScan::storageScanPass(home, runningBundleIDs, exclusions, inventory.applications, options,
                                             callbacks, gated);
    quick.backupPath = home.appending("Library/Application Support/MobileSync/Backup", true).path;
    // If the backup candidate stayed, its path would enter quick.paths and the storage stage would
    // exclude it as already listed.
    std::erase_if(quick.result.candidates,
                  [&](const JunkCandidate& candidate) { return candidate.url.path == quick.backupPath; });
    // The pass left the device backups out itself, for the storage stage to list: unless the user excluded them
    // too, that is no gap in what was checked.
    if (std::none_of(exclusions.begin(), exclusions.end(),
                     [&](const std::string& exclusion) { return liesInside(quick.backupPath, exclusion); })) {
        std::set<std::string> ownIssues;
        std::erase_if(quick.result.coverage, [&](const ScanCoverage& entry) {
            // State and path must both match, so other gaps stay in the coverage.
            if (entry.state != CoverageState::excluded || entry.url.path != quick.backupPath) return false;
            // Built exactly as the issue list holds it, path, dash and detail, because the
            // matching issue is then removed by comparing strings.
            ownIssues.insert(entry.url.path + " \u2014 " + entry.detail);
            return true;
        });
        std::erase_if(quick.result.issues, [&](const std::string& issue) { return ownIssues.count(issue) != 0; });
    }
    std::set<std::string> seen;
    const auto add = [&](const std::string& path) {
        if (seen.insert(path).second) quick.paths.push_back(path);
    };
    for (const JunkCandidate& candidate : quick.result.candidates) add(candidate.url.path);
    for (const FileURL& root : quick.result.discoveredRoots) add(root.path);
    // The pass's own total is used when it has one; otherwise the remaining candidates are summed,
    // with saturation instead of overflow.
    if (quick.result.measuredBytes) {
        quick.bytes = *quick.result.measuredBytes;
    } else {
        for (const JunkCandidate& candidate : quick.result.candidates)
            quick.bytes = SaturatingMath::addBytes(quick.bytes, candidate.bytes);
    }
    return quick;
}

// The checks before a root is walked; the reason it is not walked, or nothing.
std::optional<ScanCoverage> refusal(const FileURL& root, const std::vector<std::string>& storageExclusions,
                                    const JunkScanCallbacks& callbacks, const JunkScanContext& context,
                                    FileIdentity& identity) {
    // Exclusions come first, so an excluded root is neither announced as progress nor looked up.
    if (std::any_of(storageExclusions.begin(), storageExclusions.end(),
                    [&](const std::string& exclusion) { return liesInside(root.path, exclusion); }))
        return ScanCoverage(root, CoverageState::excluded, excludedText);
    callbacks.reportProgress("Measuring storage: " + root.path);
    try {
        // Fills the caller's identity, which goes on to the measuring step when no refusal is
        // returned.
        identity = context.identity(root);
    } catch (const CancellationError&) {
        throw;
    } catch (const std::exception&) {
        return ScanCoverage(root, CoverageState::unavailable, StorageRootMeasuring::unavailableText);
    }
    if (!identity.isDirectory() && !identity.isRegular())
        return ScanCoverage(root, CoverageState::unsupported, notTraversedText);
    // A dataless item has no content on this disk, and reading it could make the system fetch it.
    if ((identity.flags & FileIdentity::datalessFlag) != 0)
        return ScanCoverage(root, CoverageState::unsupported, notTraversedText);
    return std::nullopt;
}

std::vector<std::string> issueTexts(const std::vector<ScanCoverage>& inventoryCoverage,
                                    const std::vector<ScanCoverage>& coverage, std::size_t baseCount,
                                    const QuickPart& quick) {
    // The set drops repeated texts and gives the list a sorted order.
    std::set<std::string> issues;
    const auto add = [&](const ScanCoverage& entry) {
        if (entry.state != CoverageState::measured) issues.insert(entry.url.path + " \u2014 " + entry.detail);
    };
    for (const ScanCoverage& entry : inventoryCoverage) add(entry);
    // Earlier entries are skipped because the inventory's were added above and the quick pass
    // brings its own issue list. With 3 inventory and 5 quick entries, baseCount is 8 and the loop
    // starts at the storage stage's first entry.
    for (std::size_t i = baseCount; i < coverage.size(); ++i) add(coverage[i]);
    issues.insert(quick.result.issues.begin(), quick.result.issues.end());
    return {issues.begin(), issues.end()};
}

std::vector<ScanCoverage> withoutRepeats(std::vector<ScanCoverage> coverage) {
    std::unordered_set<std::string> seen;
    // insert reports false for an id already seen, so the earliest entry stays. Inventory entries
    // come first in the list, then the quick pass's, then the storage stage's.
    std::erase_if(coverage, [&](const ScanCoverage& entry) { return !seen.insert(entry.id()).second; });
    return coverage;
}

JunkScanResult scanBody(const FileURL& home, const ApplicationInventoryResult& inventory,
                        const std::set<std::string>& runningBundleIDs, const std::vector<std::string>& exclusions,
                        const DeepScanOptions& options, const JunkScanCallbacks& callbacks,
                        const JunkScanContext& gated) {
    QuickPart quick = quickPart(home, inventory, runningBundleIDs, exclusions, options, callbacks, gated);

    StorageRootMeasuring::ScanInputs inputs;
    inputs.home = home;
    inputs.exclusions = exclusions;
    // Two lists are kept: exclusions holds what the caller passed in, and storageExclusions adds
    // what the storage stage must not measure again.
    inputs.storageExclusions = exclusions;
    inputs.storageExclusions.insert(inputs.storageExclusions.end(), quick.paths.begin(), quick.paths.end());
    // The app's own data folder is left out under either of its directory names.
    for (std::string_view name : {AppStorageLocation::legacyDirectoryName, AppStorageLocation::directoryName})
        inputs.storageExclusions.push_back(home.appending("Library/Application Support", true).appending(name).path);
    for (const std::string& path : quick.paths) inputs.quickScanPaths.emplace_back(PathComponents::trimmed(path));
    inputs.applications = inventory.applications;
    inputs.inventoryCoverage = inventory.coverage;
    inputs.runningBundleIDs = runningBundleIDs;
    inputs.additionalRoots = options.additionalRoots;
    inputs.configuredLocations = options.configuredLocations;

    StorageRootMeasuring::Tally tally;
    tally.coverage = inventory.coverage;
    tally.coverage.insert(tally.coverage.end(), quick.result.coverage.begin(), quick.result.coverage.end());
    // Marks where the storage stage's entries begin. It has to be taken after both earlier lists
    // are in and before acceptedRoots adds refusals, or issueTexts would start at the wrong entry.
    const std::size_t baseCount = tally.coverage.size();
    // Can be moved because quick.paths and quick.bytes were already derived from the candidates;
    // the issues and location count in quick.result are still needed below.
    tally.candidates = std::move(quick.result.candidates);
    tally.countedObjects = std::move(quick.result.countedObjects);
    tally.performance = quick.result.performance.locations;
    for (const ScanPerformance::Location& location : tally.performance) tally.entryCount += location.entries;

    const std::vector<FileURL> roots = acceptedRoots(home, options, tally.coverage);
    const auto total = static_cast<std::int64_t>(roots.size());
    const double stageStart = gated.now();
    callbacks.reportTiming(ScanTimingProgress::stageEvent(ScanStage::measuringStorage));
    // Sent even when there are no roots. Three roots give (0, 3), then (1, 3), (2, 3) and (3, 3).
    callbacks.reportTiming(ScanTimingProgress::measuring(0, total, 0));
    for (std::int64_t i = 0; i < total; ++i) {
        gated.checkCancellation();
        const FileURL& root = roots[static_cast<std::size_t>(i)];
        const auto reportStep = [&] {
            if (!gated.cancelled())
                callbacks.reportTiming(ScanTimingProgress::measuring(i + 1, total, gated.now() - stageStart));
        };
        try {
            FileIdentity identity;
            if (auto refused = refusal(root, inputs.storageExclusions, callbacks, gated, identity)) {
                tally.coverage.push_back(std::move(*refused));
            } else {
                StorageRootMeasuring::measure(root, identity, inputs, tally, callbacks, gated);
            }
        } catch (...) {
            // The step is reported before the exception goes on, so the failed root is counted
            // too; after a cancellation reportStep stays silent.
            reportStep();
            throw;
        }
        reportStep();
    }

    // Notices a cancellation that arrived during the last root, when the loop makes no further
    // check.
    gated.checkCancellation();
    callbacks.reportTiming(ScanTimingProgress::finishing());
    JunkScanResult result;
    // Reads tally.coverage, so it must run before the next line moves that list away.
    result.issues = issueTexts(inventory.coverage, tally.coverage, baseCount, quick);
    result.coverage = withoutRepeats(std::move(tally.coverage));
    result.candidates = std::move(tally.candidates);
    // Largest first; candidates of equal size keep their order in the tally.
    std::stable_sort(result.candidates.begin(), result.candidates.end(),
                     [](const JunkCandidate& a, const JunkCandidate& b) { return a.bytes > b.bytes; });
    result.scannedLocations = quick.result.scannedLocations + tally.measuredRoots;
    result.date = std::chrono::system_clock::now();
    result.mode = JunkScanMode::deep;
    // The two sums can be added because the quick paths were excluded from the storage stage.
    result.measuredBytes = SaturatingMath::addBytes(quick.bytes, tally.storageBytes);
    result.configuredLocations = options.configuredLocations;
    result.discoveredRoots = quick.result.discoveredRoots;
    result.performance = {quick.result.performance.applicationSeconds, quick.result.performance.discoverySeconds,
                          std::move(tally.performance)};
    // A deep scan covers all categories, so the scanned and the requested ones are the same.
    result.scannedCategories = {JunkCategories::allCases.begin(), JunkCategories::allCases.end()};
    result.requestedCategories = result.scannedCategories;
    result.unfinished = false;
    return result;
}

}  // namespace

JunkScanResult scan(const FileURL& home, const ApplicationInventoryResult& inventory,
                    const std::set<std::string>& runningBundleIDs, const std::vector<std::string>& exclusions,
                    const DeepScanOptions& options, const JunkScanCallbacks& callbacks,
                    const JunkScanContext& context) {
    // With a gate from the caller no second one is created, and that gate's records go into the
    // result.
    if (context.gate) {
        JunkScanResult result = scanBody(home, inventory, runningBundleIDs, exclusions, options, callbacks, context);
        absorbProtectedDataGate(result, *context.gate);
        return result;
    }
    // gated holds a pointer to this local gate, so the gate has to live until the body has
    // returned and its records are absorbed.
    ProtectedDataGate gate(home, ProtectedDataGate::defaultTimeout);
    const JunkScanContext gated = context.withGate(&gate);
    JunkScanResult result = scanBody(home, inventory, runningBundleIDs, exclusions, options, callbacks, gated);
    // Comes after the body, when the gate has seen all of its accesses; if the body throws, there
    // is no result to add them to.
    absorbProtectedDataGate(result, gate);
    return result;
}

}  // namespace sorvel::DeepStorageScan
