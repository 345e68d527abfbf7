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
    const auto* failure = dynamic_cast<const SorvelError*>(&error);
    return failure && failure->isCancellation();
}

std::vector<JunkCategory> orderedCategories(const std::set<JunkCategory>& requested) {
    std::vector<JunkCategory> ordered;
    for (JunkCategory category : JunkCategories::scanOrder)
        if (requested.contains(category)) ordered.push_back(category);
    return ordered;
}

LocationMeasure prepared(MeasuringRun& run, const JunkScanTarget& target, std::size_t index) {
    setUpPolicy(run.policy, target);
    return LocationMeasure{target, index, run.context.now(), 0, 0, {}, nullptr, std::nullopt, run.policy, {}};
}

void prepareOwnersAndTools(const MeasuringRun& run, LocationMeasure& location) {
    location.facts = locationFacts(run.inputs(), location.target);
    location.facts.scanVolumeID = location.volumeID;
    const UVPlacement uv = uvPlacement(run.inputs(), location.target);
    location.insideUV = uv.inside;
    location.holdsUV = uv.holds;
}

// The file's reading merged into the run: its object counted, its candidate with its volume and manifest, coverage.
void measureFile(MeasuringRun& run, LocationMeasure& location, FileReading reading) {
    location.entries = 1;
    if (reading.sizeError) std::rethrow_exception(reading.sizeError);
    const JunkScanTarget& target = location.target;
    const FileURL& url = target.url();
    const FileIdentity& identity = location.identity;
    const bool counted = run.count(identity.device, identity.inode);
    const std::int64_t bytes = counted ? reading.allocated : 0;
    run.measuredBytes = SaturatingMath::addBytes(run.measuredBytes, bytes);

    LocationFacts& facts = reading.facts;
    facts.scanVolumeID = std::move(location.volumeID);
    JunkCandidate candidate =
        measuredCandidate(url, identity, bytes, counted ? identity.size : 0, reading.unchanged, facts);
    candidate.recognizedJunk = !reading.refusal && !target.guidance();
    candidate.sharedBytes = identity.links >= 2 ? bytes : 0;
    std::optional<std::string> blockText = target.guidance() ? target.guidance() : std::move(reading.refusal);
    if (!blockText && facts.toolChecksIncomplete) blockText = toolsIncompleteText;
    applyReviewState(candidate, reading.unchanged, std::move(blockText), facts);
    if (candidate.canReview)
        candidate.reviewedItem =
            ReviewedItem(url, target.evidence(), facts.scanVolumeID ? *facts.scanVolumeID : run.volumes.of(url),
                         ReviewInventory{{"", identity}});

    run.candidates.push_back(std::move(candidate));
    if (reading.unchanged)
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
    if (run.files)
        if (std::optional<FileReading> ahead = run.files->take(location.index)) {
            // Its time was spent before the run reached it.
            location.start -= run.files->seconds(location.index);
            measureFile(run, location, std::move(*ahead));
            return;
        }
    prepareOwnersAndTools(run, location);
    if (location.identity.isRegular()) {
        measureFile(run, location,
                    readFile(location.target, location.identity, location.status, location.policy, run.folders,
                             location.facts, {location.insideUV, location.holdsUV}));
    } else {
        measureFolder(run, location);
    }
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
    ordered.reserve(request.targets.size());
    for (JunkCategory category : categories)
        for (const JunkScanTarget& target : request.targets)
            if (target.category() == category) ordered.push_back(&target);
    std::vector<const FileURL*> roots;
    roots.reserve(ordered.size());
    for (const JunkScanTarget* target : ordered) roots.push_back(&target->url());
    run.candidates.reserve(ordered.size());
    run.coverage.reserve(run.coverage.size() + ordered.size());
    run.performance.locations.reserve(ordered.size());
    // The processors are asked once for the run, not again for each location's walk.
    JunkScanContext walking = context.withFolders(&run.folders);
    walking.activeProcessors = context.processors();
    run.walks.emplace(std::move(roots), request.exclusions, walking, walking.activeProcessors);
    // Single files are read and checked side by side unless a test stands in for the identity reads or the clock,
    // which then see one call at a time.
    if (!context.readIdentity && !context.uptime && walking.activeProcessors > 1)
        run.files.emplace(ordered, run.inputs(), run.policy, context,
                          static_cast<std::size_t>(walking.activeProcessors - 1));

    auto publishAt = [&](std::int64_t index) {
        const PublishInputs inputs{ordered,        categories, request.categories, run.coverage,
                                   run.candidates, run.issues, run.filesChecked,   run.startTime};
        publishMeasuringProgress(index, inputs, run.publish, context.now(), callbacks);
    };

    for (size_t i = 0; i < ordered.size(); ++i) {
        const auto index = static_cast<std::int64_t>(i);
        publishAt(index);
        context.checkCancellation();
        if (run.files) run.files->reach(i, *run.walks);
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
    result.discoveredRoots.reserve(request.targets.size());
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
