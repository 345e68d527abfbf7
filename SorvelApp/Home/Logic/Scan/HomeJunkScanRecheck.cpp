// Rechecking one location, stopping a scan or recheck, and applying a cleanup's outcome.
#include "SorvelApp/Home/Logic/Scan/HomeJunkScanController.h"

#include "SorvelApp/Home/Logic/Scan/HomeJunkScanControllerParts.h"
#include "SorvelScanner/Cleanup/CleanupCoordinator.h"
#include "SorvelScanner/Policy/FilePolicy.h"
#include "SorvelScanner/Policy/PathMatcher.h"
#include "platform/CancellationError.h"
#include "platform/FailureText.h"
#include "platform/MainThreadExecutor.h"
#include "platform/SaturatingMath.h"

#include <algorithm>
#include <numeric>

namespace sorvel {

namespace {

// Adds with SaturatingMath::addBytes, so a huge total does not wrap around; an empty list gives 0.
std::int64_t candidateBytes(const std::vector<JunkCandidate>& candidates) {
    // The start value is spelled std::int64_t because accumulate keeps its running sum in that
    // type; a plain 0 would cut the sum to int at each step.
    return std::accumulate(candidates.begin(), candidates.end(), std::int64_t{0},
                           [](std::int64_t sum, const JunkCandidate& candidate) {
                               return SaturatingMath::addBytes(sum, candidate.bytes);
                           });
}

}  // namespace

// Measures one location again on a worker and leaves the merge to recheckFinished. A call is
// ignored while a task is held, when a guard that is set answers no, or when the result has no
// entry with this path and a recheckTarget. An unset guard counts as a yes.
void HomeJunkScanController::recheck(const JunkCandidate& candidate) {
    if (task_ || (resultCurrent_ && !resultCurrent_()) || (canStartScan_ && !canStartScan_())) return;
    if (!result->has_value()) return;
    const auto& candidates = (*result)->candidates;
    const auto found = std::find_if(candidates.begin(), candidates.end(),
                                    [&](const JunkCandidate& each) { return each.url.path == candidate.url.path; });
    if (found == candidates.end() || !found->recheckTarget) return;
    // A copy, because the modify below overwrites the very element `found` points at, while the
    // worker still needs the candidate as it was.
    const JunkCandidate location = *found;
    // Taken before any state changes, so a refusal leaves the screen as it was. From here on each
    // way out must reach finishRecheck, which hands the token back.
    const auto token = cleanup_.beginExternalOperation("Rechecking " + location.url.lastPathComponent() + "…");
    if (!token) return;

    generation_ = Uuid::random();
    const Uuid generation = generation_;
    recheckingID = location.url.path;
    cancellationRequested = false;
    message = "Rechecking this location. Other scan results are retained. No files are changed.";

    // Nothing of it can be cleaned while it is measured again.
    if (preparedSelection_) preparedSelection_->figures.reset();  // they would no longer match
    result.modify([&](std::optional<JunkScanResult>& guarded) {
        for (auto& each : guarded->candidates) {
            if (each.url.path == location.url.path) {
                each = each.invalidated("Recheck in progress. Review the new result before cleaning.");
            }
        }
    });

    const std::vector<std::string> excluded = exclusions();
    const std::set<std::string> running =
        operations_.runningBundleIDs ? operations_.runningBundleIDs() : std::set<std::string>{};
    auto task = std::make_shared<Task>();
    task_ = task;
    // The worker gets copies of its inputs and uses `this` only inside the posted callback, so it
    // reads no controller member while measuring.
    task->stop = startWorker([this, post = lifetime_.poster(executor_), measure = operations_.recheck, location,
                              home = home_, running, excluded, generation, task, token = *token](std::stop_token stop) {
        std::optional<JunkScanResult> fresh;
        std::exception_ptr error;
        // A failure travels on as a value. If it escaped instead, the post below would be skipped,
        // leaving task_ set and the token unreturned.
        try {
            fresh = measure(location, home, running, excluded, stop);
        } catch (...) {
            error = std::current_exception();
        }
        post([this, generation, task, path = location.url.path, fresh = std::move(fresh), error, token] {
            recheckFinished(generation, task, path, fresh, error, token);
        });
    });
}

void HomeJunkScanController::recheckFinished(const Uuid& generation, const std::shared_ptr<Task>& task,
                                             const std::string& location, const std::optional<JunkScanResult>& fresh,
                                             std::exception_ptr error, OperationLock::Token token) {
    // A stop wins over a measurement that completed anyway: its fresh result is dropped and the
    // location keeps its invalidated entry.
    if (task->cancelled && !error) error = std::make_exception_ptr(CancellationError());
    if (error) {
        if (generation_ == generation) {
            if (task->cancelled || isCancellationError(error)) {
                message = "Recheck stopped. This location stays unavailable until checked again. Other results are "
                          "retained.";
            } else {
                message =
                    "This location could not be rechecked: " + failureText(error) + ". Other results are retained.";
            }
        }
        finishRecheck(generation, token);
        return;
    }
    // The result was replaced or cleared meanwhile, so there is nothing to merge into, but the
    // token still has to go back.
    if (generation_ != generation || !result->has_value()) {
        finishRecheck(generation, token);
        return;
    }
    if (preparedSelection_) preparedSelection_->figures.reset();  // they would no longer match
    result.modify([&](std::optional<JunkScanResult>& current) {
        JunkScanResult& merged = *current;
        std::int64_t removedBytes = 0;
        // Drops each old candidate the location contains, not just the one with its exact path,
        // since the fresh candidates stand for the whole location. The bytes are summed in the
        // same pass for the total below.
        std::erase_if(merged.candidates, [&](const JunkCandidate& candidate) {
            const bool beneath = FilePolicy::contains(location, candidate.url.path);
            if (beneath) removedBytes = SaturatingMath::addBytes(removedBytes, candidate.bytes);
            return beneath;
        });
        merged.candidates.insert(merged.candidates.end(), fresh->candidates.begin(), fresh->candidates.end());
        // Puts the list back in order, largest first, after the append. With equal bytes, retained
        // candidates stay ahead of fresh ones.
        std::stable_sort(merged.candidates.begin(), merged.candidates.end(),
                         [](const JunkCandidate& a, const JunkCandidate& b) { return a.bytes > b.bytes; });
        // Swaps the old share of the total for the new one: 1000 measured, 300 removed and 120
        // fresh give 820. A result without a total stays without one.
        if (merged.measuredBytes) {
            merged.measuredBytes = SaturatingMath::addBytes(
                SaturatingMath::subtract(*merged.measuredBytes, removedBytes), candidateBytes(fresh->candidates));
        }
        // Old coverage entries for the location go too, or they would stand beside the fresh ones
        // and contradict them.
        std::erase_if(merged.coverage,
                      [&](const ScanCoverage& entry) { return FilePolicy::contains(location, entry.url.path); });
        merged.coverage.insert(merged.coverage.end(), fresh->coverage.begin(), fresh->coverage.end());
    });
    message = fresh->candidates.empty()
                  ? "This location no longer contains measured files. Other results are retained."
                  : "Location rechecked. Review and select its fresh result before cleaning. Other results are "
                    "retained.";
    finishRecheck(generation, token);
}

void HomeJunkScanController::finishRecheck(const Uuid& generation, OperationLock::Token token) {
    // The engine is never left busy, whichever run this was.
    cleanup_.endExternalOperation(token);
    // A newer run owns these fields by now; clearing them would drop its task and let another
    // start beside it.
    if (generation_ != generation) return;
    task_.reset();
    recheckingID = std::nullopt;
    cancellationRequested = false;
}

// Asks the running scan or recheck to stop and returns at once. task_ stays set, so recheck keeps
// refusing until the worker has reported back. A second call does nothing.
void HomeJunkScanController::cancel() {
    if (!task_ || cancellationRequested.get()) return;
    cancellationRequested = true;
    if (recheckingID->has_value()) {
        message = "Stopping this recheck. Waiting for the current file access to return.";
    } else {
        progress = "Waiting for macOS file access…";
        message = "Cancellation requested. Waiting for macOS file access to return before another scan can start. No "
                  "files were changed.";
    }
    task_->cancel();
}

// Brings the result in line with a cleanup without scanning again: deleted locations leave the
// list, other touched ones stay but are invalidated, and the rest are kept as they are.
void HomeJunkScanController::applyCleanupOutcome(const CleanupOutcome& outcome) {
    if (!result->has_value()) return;
    PathMatcher deleted;
    PathMatcher touched;
    for (const auto& entry : outcome.entries) {
        if (entry.status == CleanupStatus::deleted) deleted.insert(entry.url.path);
        // Failed or skipped entries count as touched as well; a cancelled entry alone does not
        // invalidate its location.
        if (entry.status != CleanupStatus::cancelled) touched.insert(entry.url.path);
    }
    std::vector<JunkCandidate> dropped;
    if (preparedSelection_) preparedSelection_->figures.reset();  // they would no longer match
    result.modify([&](std::optional<JunkScanResult>& current) {
        JunkScanResult& updated = *current;
        // Summed before the loop, which moves the candidates out of this list.
        const std::int64_t before = candidateBytes(updated.candidates);
        std::vector<JunkCandidate> kept;
        kept.reserve(updated.candidates.size());
        for (auto& candidate : updated.candidates) {
            // Asked first, because deleted paths are in `touched` too and would otherwise be kept
            // as invalidated.
            if (deleted.contains(candidate.url.path)) {
                dropped.push_back(std::move(candidate));
            } else if (touched.overlaps(candidate.url.path)) {
                kept.push_back(candidate.invalidated("This location changed or needs attention. Review it again "
                                                     "before cleaning; unchanged locations remain available."));
            } else {
                kept.push_back(std::move(candidate));
            }
        }
        updated.candidates = std::move(kept);
        if (updated.measuredBytes) {
            // Takes off only what the list lost: with 1000 before, 700 after and 5000 measured,
            // 4700 remains. The sum after must be read once `kept` is in place, and the total
            // stops at 0.
            updated.measuredBytes =
                std::max<std::int64_t>(0, *updated.measuredBytes - (before - candidateBytes(updated.candidates)));
        }
    });
    letGo(std::move(dropped));
}

}  // namespace sorvel
