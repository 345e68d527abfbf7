/*
 * Decides, as measuring moves along its targets, whether the caller hears about progress, and
 * builds what it hears. The category of the target at the index is taken as active, and the
 * categories ordered before it count as finished, which holds only while targets are measured in
 * that same category order. The state kept between calls carries the last publish's position, time
 * and finished set, plus the result built for that set, so previews share one result until the set
 * changes.
 */
#include "MeasuringPublisher.h"
#include "platform/SaturatingMath.h"

#include <algorithm>
#include <chrono>
#include <unordered_set>

namespace sorvel::JunkMeasuring {

namespace {

// With order A, B, C and active B this gives {A}; with none active, or one missing from the order,
// it gives all three.
std::set<JunkCategory> finishedCategories(const std::vector<JunkCategory>& ordered,
                                          std::optional<JunkCategory> active) {
    const auto end = active ? std::find(ordered.begin(), ordered.end(), *active) : ordered.end();
    return {ordered.begin(), end};
}

JunkScanResult completedResult(std::int64_t index, const PublishInputs& run, const std::set<JunkCategory>& finished) {
    std::vector<FileURL> finishedURLs;
    std::unordered_set<std::string> finishedPaths;
    for (std::int64_t i = 0; i < index; ++i) {
        const JunkScanTarget& target = *run.targets[static_cast<size_t>(i)];
        if (!finished.contains(target.category())) continue;
        finishedURLs.push_back(target.url());
        finishedPaths.insert(target.url().path);
    }
    const auto scanned = std::count_if(run.coverage.begin(), run.coverage.end(), [&](const ScanCoverage& entry) {
        return (entry.state == CoverageState::measured || entry.state == CoverageState::partial) &&
               finishedPaths.contains(entry.url.path);
    });
    std::vector<JunkCandidate> candidates;
    for (const JunkCandidate& candidate : run.candidates)
        if (finished.contains(candidate.category)) candidates.push_back(candidate);

    // Candidates and roots are limited to finished categories, but coverage and issues go in
    // whole, so they can also mention the category still being measured.
    JunkScanResult result{std::move(candidates), run.issues, scanned, std::chrono::system_clock::now()};
    result.coverage = run.coverage;
    result.discoveredRoots = std::move(finishedURLs);
    result.scannedCategories = finished;
    result.requestedCategories = run.requestedCategories;
    result.unfinished = true;
    return result;
}

}  // namespace

void publishMeasuringProgress(std::int64_t index, const PublishInputs& run, PublishState& state, double now,
                              const JunkScanCallbacks& callbacks) {
    const auto total = static_cast<std::int64_t>(run.targets.size());
    std::optional<JunkCategory> active;
    if (index < total) active = run.targets[static_cast<size_t>(index)]->category();
    // Either half holds a publish back: after one at 128, index 191 waits however long it took,
    // and 192 still waits if only 0.05 seconds passed.
    const bool throttled = index - state.lastPublishedIndex < 64 || now - state.lastPublishTime < 0.1;
    // Most calls publish nothing: they need not build the finished set to learn that.
    if (throttled && index != total && state.lastCompletedSet && active == state.lastActive) return;
    const std::set<JunkCategory> finished = finishedCategories(run.orderedCategories, active);

    const bool sameFinished = state.lastCompletedSet && *state.lastCompletedSet == finished;
    if (sameFinished && index != total && throttled) return;

    state.lastPublishedIndex = index;
    state.lastPublishTime = now;
    state.lastActive = active;
    // The set is stored even when no preview is wanted, since the throttle checks above compare
    // with it.
    if (!sameFinished) {
        if (callbacks.preview)
            state.lastCompletedResult = std::make_shared<const JunkScanResult>(completedResult(index, run, finished));
        state.lastCompletedSet = finished;
    }
    callbacks.reportTiming(ScanTimingProgress::files(run.filesChecked));
    callbacks.reportTiming(ScanTimingProgress::measuring(index, total, now - run.startTime));
    if (!callbacks.preview) return;

    JunkScanPreview preview;
    // Takes the active category's candidates too, so these bytes can run ahead of completedResult.
    for (const JunkCandidate& candidate : run.candidates)
        if (candidate.isDiscoveredJunk()) {
            std::int64_t& total = preview.categoryBytes[candidate.category];
            total = SaturatingMath::addBytes(total, candidate.bytes);
        }
    preview.completedResult = state.lastCompletedResult;
    preview.requestedCategories = run.requestedCategories;
    preview.completedLocations = index;
    preview.totalLocations = total;
    preview.activeCategory = active;
    callbacks.reportPreview(preview);
}

}  // namespace sorvel::JunkMeasuring
