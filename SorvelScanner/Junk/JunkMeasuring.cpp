#include "JunkMeasuring.h"
#include "platform/SaturatingMath.h"

#include "MeasuringRun.h"
#include "MeasuringUtilities.h"
#include "platform/PathComponents.h"
#include "SorvelScanner/ReviewedDeletion/ReviewPlan.h"
#include "SorvelScanner/Scanning/ScanError.h"
#include "platform/CancellationError.h"

#include <chrono>
#include <exception>
#include <string>
#include <utility>
#include <vector>

namespace sorvel::JunkMeasuring {

namespace {

constexpr const char* uvCachePath = "Library/Caches/uv";

bool isCancellation(const std::exception& error) {
    if (dynamic_cast<const CancellationError*>(&error)) return true;
    const auto* scan = dynamic_cast<const ScanError*>(&error);
    return scan && scan->code() == ScanError::Code::cancelled;
}

std::vector<JunkCategory> orderedCategories(const std::set<JunkCategory>& requested) {
    std::vector<JunkCategory> ordered;
    for (JunkCategory category : JunkCategories::scanOrder)
        if (requested.contains(category)) ordered.push_back(category);
    return ordered;
}

LocationMeasure prepared(MeasuringRun& run, const JunkScanTarget& target, std::size_t index) {
    // The run's policy differs from one location to the next only in these roots: a copy of the whole policy for
    // each location cost more than measuring a single file.
    FilePolicy& policy = run.policy;
    const auto only = [&](bool applies) {
        return applies ? std::vector<std::string>{target.url().path} : std::vector<std::string>{};
    };
    if (std::vector<std::string> roots = only(target.cacheDomain()); policy.cleanupCacheRoots() != roots)
        policy.setCleanupCacheRoots(std::move(roots));
    if (std::vector<std::string> roots = only(target.developerLocation); policy.developerRoots() != roots)
        policy.setDeveloperRoots(std::move(roots));
    return LocationMeasure{target, index, run.context.now(), 0, 0, {}, nullptr, std::nullopt, policy, {}};
}

void prepareOwnersAndTools(const MeasuringRun& run, LocationMeasure& location) {
    const JunkScanTarget& target = location.target;
    LocationFacts& facts = location.facts;
    facts.target = &target;
    for (const std::string& id : target.ownerBundleIDs())
        if (run.request.runningBundleIDs.contains(id)) facts.runningOwners.insert(id);
    std::set<std::string> required = run.processRequirements.requiredProcesses(target.url());
    required.insert(target.processes().begin(), target.processes().end());
    facts.runningTools = runningTools(run.request.runningProcesses.names, required);
    facts.toolChecksIncomplete = !required.empty() && !run.request.runningProcesses.complete;
    facts.scanVolumeID = location.volumeID;

    const NormalizedPath path(PathComponents::trimmed(target.url().path));
    location.insideUV = run.uvCache.key() == path.key() || run.uvCache.covers(path.key());
    location.holdsUV = !location.insideUV && path.covers(run.uvCache.key());
}

void measureFile(MeasuringRun& run, LocationMeasure& location) {
    const JunkScanTarget& target = location.target;
    const FileURL& url = target.url();
    location.entries = 1;
    // The status the identity was made from was read relative to the parent without following links: its blocks
    // are the allocated size of that very identity, with no second read to compare.
    const std::int64_t allocated = location.status
                                       ? allocatedBytes(*location.status)
                                       : run.folders.withParent(url, [&](int parent, const std::string& name) {
                                             return allocatedSizeIfUnchanged(parent, name, location.identity);
                                         });
    const bool counted = run.count(location.identity.device, location.identity.inode);
    const std::int64_t bytes = counted ? allocated : 0;
    run.measuredBytes = SaturatingMath::addBytes(run.measuredBytes, bytes);
    const std::optional<FileIdentity> again = run.readAgain(url);
    const bool unchanged = again && *again == location.identity;

    std::optional<std::string> refusal;
    try {
        location.policy.validate(url, location.identity);
    } catch (const std::exception& failure) {
        refusal = failure.what();  // every error of the policy is a refusal of this file
    }
    if (!refusal && (location.insideUV || location.holdsUV) && location.identity.links >= 2) refusal = hardLinkText;

    JunkCandidate candidate = measuredCandidate(url, location.identity, bytes, counted ? location.identity.size : 0,
                                                unchanged, location.facts);
    candidate.recognizedJunk = !refusal && !target.guidance();
    candidate.sharedBytes = location.identity.links >= 2 ? bytes : 0;
    std::optional<std::string> blockText = target.guidance() ? target.guidance() : refusal;
    if (!blockText && location.facts.toolChecksIncomplete) blockText = toolsIncompleteText;
    applyReviewState(candidate, unchanged, std::move(blockText), location.facts);
    if (candidate.canReview)
        candidate.reviewedItem =
            ReviewedItem(url, target.evidence(), location.volumeID ? *location.volumeID : run.volumes.of(url),
                         ReviewInventory{{"", location.identity}});

    run.candidates.push_back(std::move(candidate));
    if (unchanged)
        run.coverage.emplace_back(url, CoverageState::measured, "File measured.");
    else
        run.coverage.emplace_back(url, CoverageState::partial,
                                  "File changed during measurement; retained for a fresh scan.");
    run.scannedLocations += 1;
}

void measureLocation(MeasuringRun& run, LocationMeasure& location) {
    const FileURL& url = location.target.url();
    location.identity = run.walks->identity(location.index);
    try {
        const std::optional<StatxRecord>& status = run.walks->status(location.index);
        if (status) location.status = &*status;
        location.volumeID = status ? run.volumes.of(url, *status) : run.volumes.of(url);
    } catch (const std::exception&) {
        location.volumeID.reset();
    }
    if (!location.identity.isDirectory() && !location.identity.isRegular()) {
        run.coverage.emplace_back(url, CoverageState::unsupported,
                                  "Linked or special entry retained without following its target.");
        run.issues.push_back("Skipped linked or special item: " + url.path);
        return;
    }
    prepareOwnersAndTools(run, location);
    if (location.identity.isRegular())
        measureFile(run, location);
    else
        measureFolder(run, location);
}

void recordTiming(MeasuringRun& run, const LocationMeasure& location) {
    recordLocationTiming(location.target.category(), location.entries, location.enumerationSeconds, location.start,
                         run.context.now(), run.performance, run.filesChecked);
}

// A location that could not be measured: its coverage entry and issue, unless the run is being cancelled.
void recordFailure(MeasuringRun& run, LocationMeasure& location, const std::exception& error) {
    if (isCancellation(error) || run.context.cancelled()) {
        recordTiming(run, location);
        throw CancellationError();
    }
    const std::string& path = location.target.url().path;
    run.coverage.emplace_back(location.target.url(), CoverageState::unavailable, notReadText);
    run.issues.push_back("Not measured: " + path + " \u2014 " + error.what());
}

}  // namespace

MeasuringRun::MeasuringRun(const JunkMeasuringRequest& request, const JunkScanCallbacks& callbacks,
                           const JunkScanContext& context)
    : request(request),
      callbacks(callbacks),
      context(context),
      coverage(request.discoveryCoverage),
      startTime(context.now()),
      policy(request.exclusions, {}, request.home),
      processRequirements(request.home),
      uvCache(PathComponents::trimmed(request.home.appending(uvCachePath, true).path)) {
    for (const ScanCoverage& entry : request.discoveryCoverage)
        if (entry.state != CoverageState::measured) issues.push_back(entry.url.path + " \u2014 " + entry.detail);
    publish.lastPublishTime = startTime;
    policy.allowSafariCacheHardLinks = true;
}

JunkScanResult measureJunkTargets(const JunkMeasuringRequest& request, const JunkScanCallbacks& callbacks,
                                  const JunkScanContext& context) {
    MeasuringRun run(request, callbacks, context);
    const std::vector<JunkCategory> categories = orderedCategories(request.categories);
    std::vector<const JunkScanTarget*> ordered;
    for (JunkCategory category : categories)
        for (const JunkScanTarget& target : request.targets)
            if (target.category() == category) ordered.push_back(&target);
    std::vector<FileURL> roots;
    for (const JunkScanTarget* target : ordered) roots.push_back(target->url());
    run.candidates.reserve(ordered.size());
    run.coverage.reserve(run.coverage.size() + ordered.size());
    run.performance.locations.reserve(ordered.size());
    // The processors are asked once for the run, not again for each location's walk.
    JunkScanContext walking = context.withFolders(&run.folders);
    walking.activeProcessors = context.processors();
    run.walks.emplace(std::move(roots), request.exclusions, walking, walking.activeProcessors);

    auto publishAt = [&](std::int64_t index) {
        const PublishInputs inputs{ordered,        categories, request.categories, run.coverage,
                                   run.candidates, run.issues, run.filesChecked,   run.startTime};
        publishMeasuringProgress(index, inputs, run.publish, context.now(), callbacks);
    };

    for (size_t i = 0; i < ordered.size(); ++i) {
        const auto index = static_cast<std::int64_t>(i);
        publishAt(index);
        context.checkCancellation();
        run.walks->reach(i);
        LocationMeasure location = prepared(run, *ordered[i], i);
        if (run.publish.lastPublishedIndex == index)
            callbacks.reportProgress("Measuring junk: " + ordered[i]->url().path);
        try {
            measureLocation(run, location);
        } catch (const std::exception& error) {
            recordFailure(run, location, error);
        }
        recordTiming(run, location);
    }
    publishAt(static_cast<std::int64_t>(ordered.size()));

    context.checkCancellation();
    callbacks.reportTiming(ScanTimingProgress::finishing());
    sortCandidatesBySize(run.candidates);

    JunkScanResult result{std::move(run.candidates), std::move(run.issues), run.scannedLocations,
                          std::chrono::system_clock::now()};
    result.coverage = std::move(run.coverage);
    result.measuredBytes = run.measuredBytes;
    for (const JunkScanTarget& target : request.targets) result.discoveredRoots.push_back(target.url());
    result.countedObjects = std::move(run.countedObjects);
    result.performance = std::move(run.performance);
    return result;
}

std::function<void(const ScanTimingProgress&)> withoutFinishing(std::function<void(const ScanTimingProgress&)> timing) {
    return [timing = std::move(timing)](const ScanTimingProgress& event) {
        if (event.kind != ScanTimingProgress::Case::finishing && timing) timing(event);
    };
}

JunkScanResult measureJunkTargetsForStorageScan(const JunkMeasuringRequest& request, const JunkScanCallbacks& callbacks,
                                                const JunkScanContext& context) {
    JunkScanCallbacks filtered = callbacks;
    filtered.timing = withoutFinishing(callbacks.timing);
    return measureJunkTargets(request, filtered, context);
}

}  // namespace sorvel::JunkMeasuring
