/*
 * Searches for folders and files whose owning application is not installed, running or otherwise
 * known, measures them, and offers those that are ready for cleanup. scan() runs the search in the
 * background; found() publishes the list, then measureFrom() and measured() take turns until it is
 * measured, and finishScan() ends the run. Background jobs work on copies and post their results
 * back, so the published state changes only on the main thread. One run is active at a time: a
 * scan asked for meanwhile stops it and starts when it ends. Cleanup outcomes come back through
 * followCleanups() and update the same state.
 */
#include "AppLeftoversController.h"
#include "platform/SaturatingMath.h"

#include "SorvelScanner/Applications/ApplicationInventory.h"
#include "SorvelScanner/Cleanup/CleanupCoordinator.h"
#include "SorvelScanner/Junk/RunningOwners.h"
#include "SorvelScanner/Policy/PathMatcher.h"
#include "SorvelScanner/Scanning/VolumeScanner.h"
#include "model/FileFlags.h"

#include <algorithm>
#include <utility>

namespace sorvel {

// The state of one run, shared by task_ and the jobs in flight, so a late job still has its stop
// source and results after task_ has let go.
struct AppLeftoversController::Search : MeasuredRun {};

// One refresh() caller waiting for the run to end. The stop callback sits in an optional because
// it can be neither copied nor moved: it is built in place and reset before the answer.
struct AppLeftoversController::Waiter {
    std::function<void(bool cancelled)> done;
    bool cancelled = false;
    std::optional<std::stop_callback<std::function<void()>>> onStop;
};

AppLeftoversController::AppLeftoversController(FileURL home, std::vector<FileURL> applicationRoots,
                                               MainThreadExecutor& executor, Environment environment)
    : home_(std::move(home)),
      applicationRoots_(std::move(applicationRoots)),
      environment_(std::move(environment)),
      executor_(executor) {
    // Fills in the parts the environment leaves out, so the rest of the code can call them without
    // checking.
    if (!environment_.exclusions) environment_.exclusions = [] { return std::vector<std::string>{}; };
    if (!environment_.runningOwners) environment_.runningOwners = RunningOwners::identifiers;
    // isRegistered is copied into the function, which runs off the main thread and so never reads
    // the controller's members.
    if (!environment_.find)
        environment_.find = [isRegistered = environment_.isRegistered](const SearchInputs& inputs,
                                                                       std::stop_token stop) {
            return findLeftovers(inputs, isRegistered, std::move(stop));
        };
    if (!environment_.measure) environment_.measure = measureDirectory;
}

AppLeftoversController::~AppLeftoversController() {
    // Ends the posted calls first, so that nothing reaches the object while it goes away. The
    // running job is then asked to stop, and resetting each stop callback waits for one that is
    // just running on another thread. Waiting callers get no answer.
    lifetime_.end();
    if (task_) task_->stop.request_stop();
    for (const auto& waiter : waiters_) waiter->onStop.reset();
}

void AppLeftoversController::scan(std::set<std::string> knownIdentifiers) {
    // Only the latest request is kept: with a run active, scan({a}) and then scan({b}) lead to one
    // further run, with {b}. finishScan() starts it once the stopped run has come back.
    if (loading.get() || measuring.get()) {
        pendingScan_ = std::move(knownIdentifiers);
        if (task_) task_->stop.request_stop();
        return;
    }
    // The new generation sets this run apart from earlier ones; results that carry another one are
    // not applied.
    generation_ = Uuid::random();
    searchFailure.set(std::nullopt);
    loading.set(true);
    measuring.set(false);
    checked.set(false);
    SearchInputs inputs{home_, applicationRoots_, environment_.exclusions(), {}, std::move(knownIdentifiers)};
    auto search = std::make_shared<Search>(Search{MeasuredRun(generation_)});
    // The job uses `this` only inside the posted call; what it needs before that travels with it
    // as copies.
    task_ = search;
    // The running apps are listed with the search: listing them reads every process of the user, which waits
    // while a busy one holds its memory map.
    environment_.background([this, post = lifetime_.poster(executor_), find = environment_.find,
                             running = environment_.runningOwners, inputs = std::move(inputs), search]() mutable {
        std::optional<std::vector<AppLeftover>> list;
        try {
            inputs.runningIdentifiers = running();
            list = find(inputs, search->stop.get_token());
        } catch (...) {
            // A failed search publishes an empty list and says that it failed; the error itself is dropped.
        }
        post([this, search, list = std::move(list)]() mutable { found(search, std::move(list)); });
    });
}

void AppLeftoversController::found(const std::shared_ptr<Search>& search,
                                   std::optional<std::vector<AppLeftover>> list) {
    // A stopped search leaves the earlier items in place, since they are first replaced further
    // down.
    if (!search->current(generation_)) return finishScan(search, End::cancelled);
    // No list means the search threw, while an empty list means it found nothing. Both show no
    // items, but only the second ends as checked.
    search->failed = !list.has_value();
    std::vector<AppLeftover> leftovers = std::move(list).value_or(std::vector<AppLeftover>{});
    std::set<std::string> paths;
    for (const auto& leftover : leftovers) paths.insert(leftover.url.path);
    // Failure reasons and the selection survive a new search for paths that are found again. With
    // a, b and c selected, a, c and d found and c excluded, only a stays selected.
    auto reasons = failureReasons.get();
    std::erase_if(reasons, [&](const auto& entry) { return !paths.count(entry.first); });
    auto keptSelection = selected.get();
    std::erase_if(keptSelection, [&](const std::string& path) { return !paths.count(path); });
    // The exclusions are read again because they may have changed while the search ran.
    const PathMatcher skipped(environment_.exclusions());
    std::set<std::string> inSkipped;
    for (const auto& path : paths)
        if (skipped.contains(path)) inSkipped.insert(path);
    for (const auto& path : inSkipped) keptSelection.erase(path);

    items.set(std::move(leftovers));
    failureReasons.set(std::move(reasons));
    excluded.set(std::move(inSkipped));
    // Old sizes are dropped, so nothing is ready for cleanup until this run has measured it.
    sizes.set({});
    partial.set({});
    selected.set(std::move(keptSelection));
    loading.set(false);
    measuring.set(true);
    measureFrom(search, 0);
}

// Measures the items from `position` on, one job at a time. If the first job returns 4 of 10
// results, measured() calls this again with 4; at 10 the run ends. The positions count into items,
// which must therefore not shrink under a run that goes on.
void AppLeftoversController::measureFrom(const std::shared_ptr<Search>& search, std::size_t position) {
    if (!search->current(generation_)) return finishScan(search, End::cancelled);
    if (position >= items.get().size()) {
        publishMeasurements(*search, sizes, partial, selected);
        measuring.set(false);
        // A failed search gets here with an empty list and must not pass as a finished check.
        checked.set(!search->failed);
        return finishScan(search, search->failed ? End::failed : End::complete);
    }
    // One job measures folder after folder for up to a publication's interval: thousands of small folders cost no
    // round trip each through a main thread busy drawing.
    std::vector<AppLeftover> rest(items.get().begin() + static_cast<std::ptrdiff_t>(position), items.get().end());
    environment_.background([post = lifetime_.poster(executor_), measure = environment_.measure,
                             exclusions = environment_.exclusions(), rest = std::move(rest), search, position, this] {
        std::vector<std::pair<std::string, std::optional<Measurement>>> results;
        const auto started = MeasuredRun::Clock::now();
        for (const AppLeftover& leftover : rest) {
            if (search->stop.stop_requested()) break;
            std::optional<Measurement> result;
            if (!leftover.identity.isDirectory()) {
                // A file or a link: the size the finder read, nothing opened.
                result = Measurement{leftover.identity.size, false};
            } else {
                try {
                    result = measure(leftover.url, exclusions, search->stop.get_token());
                } catch (...) {
                    // Not measured: shown, but never ready.
                }
            }
            results.emplace_back(leftover.url.path, result);
            // Looked at after a result is stored, so unless it was stopped a job brings back at
            // least one, and the position moves on even when a single folder takes longer than the
            // interval.
            if (MeasuredRun::Clock::now() - started >= MeasuredRun::publishInterval) break;
        }
        post([this, search, position, results = std::move(results)] { measured(search, position, results); });
    });
}

void AppLeftoversController::measured(const std::shared_ptr<Search>& search, std::size_t position,
                                      const std::vector<std::pair<std::string, std::optional<Measurement>>>& results) {
    // Only the generation is compared here, not the stop: results of another run are dropped,
    // while those of this run are kept even if it was stopped.
    if (search->generation != generation_) return;
    // Measured before a stop, they still stand.
    for (const auto& [path, result] : results) search->keep(path, result);
    if (!search->current(generation_)) return finishScan(search, End::cancelled);
    publishMeasurements(*search, sizes, partial, selected);
    measureFrom(search, position + results.size());
}

// The one way out of a run, whether complete, failed or cancelled. The order matters: both flags
// and task_ are cleared before a waiting scan starts, because scan() would otherwise only queue it
// again.
void AppLeftoversController::finishScan(const std::shared_ptr<Search>& search, End end) {
    if (search->generation != generation_) return;
    // What was measured before a stop stays shown.
    publishMeasurements(*search, sizes, partial, selected);
    loading.set(false);
    measuring.set(false);
    task_.reset();
    // The callers in waiters_ are not answered yet, and no failure is shown: the run that starts
    // now will end here too and answer them.
    if (pendingScan_) {
        auto known = std::move(*pendingScan_);
        pendingScan_.reset();
        return scan(std::move(known));
    }
    if (end == End::failed) searchFailure.set(SearchFailure::failed);
    if (end == End::cancelled) searchFailure.set(SearchFailure::cancelled);
    answerWaiters();
}

// Joins the active run or starts one, and calls `done` once when it is over. A caller that has
// already stopped is answered at once and starts nothing.
void AppLeftoversController::refresh(std::stop_token caller, std::function<void(bool cancelled)> done) {
    if (caller.stop_requested()) return done(true);
    if (!loading.get() && !measuring.get()) scan({});
    auto waiter = std::make_shared<Waiter>();
    waiter->done = std::move(done);
    waiters_.push_back(waiter);
    // The caller may stop from any thread; the controller hears of it on the main thread.
    waiter->onStop.emplace(
        caller, std::function<void()>([this, post = lifetime_.poster(executor_), weak = std::weak_ptr(waiter)] {
            post([this, weak] {
                if (auto stopped = weak.lock()) callerStopped(stopped);
            });
        }));
    // The run may already be over by now if its jobs were carried out within scan(); no later
    // finishScan() would then answer this caller.
    if (!task_) answerWaiters();
}

// Runs on the main thread some time after the stop, so the caller may have been answered
// meanwhile; it is then no longer in waiters_ and nothing happens.
void AppLeftoversController::callerStopped(const std::shared_ptr<Waiter>& waiter) {
    if (std::find(waiters_.begin(), waiters_.end(), waiter) == waiters_.end()) return;
    waiter->cancelled = true;
    // Without this, finishScan() would start the queued scan instead of answering.
    pendingScan_.reset();
    if (task_)
        task_->stop.request_stop();
    else
        answerWaiters();
}

void AppLeftoversController::answerWaiters() {
    // The list is emptied before the calls, so a `done` that calls refresh() again adds to a new
    // list and not to the one being walked.
    auto waiters = std::exchange(waiters_, {});
    for (const auto& waiter : waiters) {
        waiter->onStop.reset();
        waiter->done(waiter->cancelled);
    }
}

// Adds up the known sizes, ready or not; an item without a size adds nothing. With sizes 100 and
// 50 and a failure reason on the second, this gives 150 and availableBytes() gives 100.
std::int64_t AppLeftoversController::totalBytes(const std::vector<AppLeftover>& leftovers) const {
    std::int64_t total = 0;
    for (const auto& leftover : leftovers) {
        const auto size = sizes.get().find(leftover.url.path);
        if (size != sizes.get().end()) total = SaturatingMath::addBytes(total, size->second);
    }
    return total;
}

std::int64_t AppLeftoversController::availableBytes(const std::vector<AppLeftover>& leftovers) const {
    std::int64_t total = 0;
    for (const auto& leftover : leftovers) {
        const auto size = sizes.get().find(leftover.url.path);
        if (size != sizes.get().end() && isReady(leftover)) total = SaturatingMath::addBytes(total, size->second);
    }
    return total;
}

// Ready means fully measured and free to delete: a size is known, nothing in it went unread, and
// it is not protected, not excluded and without a failure reason. Selection, available size and
// cleanup requests all rest on this one test.
bool AppLeftoversController::isReady(const AppLeftover& leftover) const {
    const std::string& path = leftover.url.path;
    return !partial.get().count(path) && sizes.get().count(path) && !isProtected(leftover.url) &&
           !failureReasons.get().count(path) && !excluded.get().count(path);
}

std::set<std::string> AppLeftoversController::readyPaths() const {
    std::set<std::string> paths;
    for (const auto& leftover : items.get())
        if (isReady(leftover)) paths.insert(leftover.url.path);
    return paths;
}

// A selected item that is not ready stays in the selection but is left out here.
std::vector<AppLeftover> AppLeftoversController::selectedItems() const {
    std::vector<AppLeftover> chosen;
    for (const auto& leftover : items.get())
        if (selected.get().count(leftover.url.path) && isReady(leftover)) chosen.push_back(leftover);
    return chosen;
}

// Returns the leftovers that no given path covers. With leftovers Caches/com.a and Logs/com.b, the
// path Caches covers the first, so only the second is returned.
std::vector<AppLeftover> AppLeftoversController::itemsOutside(const std::vector<std::string_view>& paths) const {
    // The few leftovers are matched against the paths, not the other way round: a result of tens of thousands of
    // locations costs one lookup each, and only a path at or above a leftover is compared with them.
    const auto& all = items.get();
    std::vector<std::string> leftoverPaths;
    leftoverPaths.reserve(all.size());
    for (const auto& leftover : all) leftoverPaths.push_back(leftover.url.path);
    const PathMatcher leftovers(leftoverPaths);
    std::vector<bool> covered(all.size(), false);
    for (const std::string_view path : paths) {
        if (!leftovers.isAncestor(path)) continue;
        const PathMatcher listed{path};
        for (std::size_t i = 0; i < all.size(); ++i)
            if (!covered[i] && listed.contains(all[i].url.path)) covered[i] = true;
    }
    std::vector<AppLeftover> outside;
    for (std::size_t i = 0; i < all.size(); ++i)
        if (!covered[i]) outside.push_back(all[i]);
    return outside;
}

// The identity is the one the search recorded, not one read now, so the request names the item
// that was listed. An unmeasured item is sent with 0 bytes.
CleanupRequest AppLeftoversController::cleanupRequest(const AppLeftover& leftover) const {
    CleanupRequest request{leftover.url, leftover.identity,
                           std::string(reasonPrefix) + leftover.bundleID + reasonSuffix};
    request.ownerBundleID = leftover.bundleID;
    request.cacheCleanup = leftover.location == "Caches";
    const auto size = sizes.get().find(leftover.url.path);
    request.bytes = size == sizes.get().end() ? 0 : size->second;
    return request;
}

// Tests readiness again, since an item may have been excluded or failed after the caller made its
// choice.
std::vector<CleanupRequest> AppLeftoversController::cleanupRequests(const std::vector<AppLeftover>& leftovers) const {
    std::vector<CleanupRequest> requests;
    for (const auto& leftover : leftovers)
        if (isReady(leftover)) requests.push_back(cleanupRequest(leftover));
    return requests;
}

// Must be called before clean() or cancelCleanup() can have an effect. The coordinator is held by
// pointer and by reference, so it has to outlive the use of this controller.
void AppLeftoversController::followCleanups(CleanupCoordinator& cleanup) {
    cleanup_ = &cleanup;
    isProtected = [&cleanup](const FileURL& url) { return cleanup.inspectedStorageMatcher().contains(url.path); };
    cleanupObservation_ =
        cleanup.outcomes.subscribe([this](const CleanupOutcome& outcome) { cleanupAnnounced(outcome); });
}

void AppLeftoversController::clean(const std::vector<AppLeftover>& chosen) {
    // The callback is empty because the outcome arrives through the subscription, like those of
    // cleanups started elsewhere.
    if (cleanup_) cleanup_->clean(cleanupRequests(chosen), std::nullopt, [](const CleanupOutcome&) {});
}

void AppLeftoversController::cancelCleanup() {
    if (cleanup_) cleanup_->cancel();
}

void AppLeftoversController::cleanupAnnounced(const CleanupOutcome& outcome) {
    apply(outcome);
    // A removal brings a new search only if one was made or is under way, so a cleanup elsewhere
    // does not start the first one. During a run this also stops it, which is needed because
    // apply() may have shortened the list its positions count into.
    if (outcome.removedSomething() && (checked.get() || loading.get() || measuring.get())) scan({});
}

// Takes an outcome into the published state without a new search: deleted items go with everything
// kept about them, and items left in place get the message as their failure reason and lose their
// selection.
void AppLeftoversController::apply(const CleanupOutcome& outcome) {
    // Only what was deleted at or above one of these leftovers matters; a large cleanup elsewhere is not listed.
    PathMatcher ours;
    for (const auto& leftover : items.get()) ours.insert(leftover.url.path);
    std::vector<std::string> deleted;
    for (const auto& entry : outcome.entries)
        if (entry.status == CleanupStatus::deleted && ours.isAncestor(entry.url.path))
            deleted.push_back(entry.url.path);
    // A deleted parent takes its leftovers along: deleting Caches removes Caches/com.a from the
    // list although the outcome never names it.
    const PathMatcher removed(deleted);

    std::vector<AppLeftover> remaining;
    std::set<std::string> gone;
    for (const auto& leftover : items.get()) {
        if (!deleted.empty() && removed.contains(leftover.url.path))
            gone.insert(leftover.url.path);
        else
            remaining.push_back(leftover);
    }
    auto keptSelection = selected.get();
    auto keptSizes = sizes.get();
    auto keptPartial = partial.get();
    auto reasons = failureReasons.get();
    for (const auto& path : gone) {
        keptSelection.erase(path);
        keptSizes.erase(path);
        keptPartial.erase(path);
        reasons.erase(path);
    }
    std::set<std::string> remainingPaths;
    for (const auto& leftover : remaining) remainingPaths.insert(leftover.url.path);
    for (const auto& entry : outcome.entries) {
        const bool leftInPlace = entry.status == CleanupStatus::blocked || entry.status == CleanupStatus::failed ||
                                 entry.status == CleanupStatus::unconfirmed;
        // Entries for other locations are passed over, so reasons holds only paths that are
        // listed.
        if (!leftInPlace || !remainingPaths.count(entry.url.path)) continue;
        reasons[entry.url.path] = entry.message;
        keptSelection.erase(entry.url.path);
    }
    // If nothing was removed, the list, sizes and exclusions are unchanged and are not published
    // again; a failure alone touches only the reasons and the selection.
    if (!gone.empty()) {
        auto keptExcluded = excluded.get();
        for (const auto& path : gone) keptExcluded.erase(path);
        items.set(std::move(remaining));
        sizes.set(std::move(keptSizes));
        partial.set(std::move(keptPartial));
        excluded.set(std::move(keptExcluded));
    }
    if (keptSelection != selected.get()) selected.set(std::move(keptSelection));
    if (reasons != failureReasons.get()) failureReasons.set(std::move(reasons));
}

// The standard search and measurement: both run off the main thread.
std::vector<AppLeftover> AppLeftoversController::findLeftovers(const SearchInputs& inputs,
                                                               const AppLeftoverFinder::IsRegistered& isRegistered,
                                                               std::stop_token stop) {
    const auto inventory = ApplicationInventory::scan(inputs.applicationRoots, inputs.exclusions, stop);
    // An identifier counts as owned if one of three sources has it: the inventory, the running
    // apps or the caller. With a installed, b running and c known, the finder is given a, b and c.
    std::set<std::string> owned = inventory.bundleIDs();
    owned.insert(inputs.runningIdentifiers.begin(), inputs.runningIdentifiers.end());
    owned.insert(inputs.knownIdentifiers.begin(), inputs.knownIdentifiers.end());
    return AppLeftoverFinder::find(inputs.home, owned, isRegistered, AppLeftoverFinder::Clock::now(), stop);
}

AppLeftoversController::Measurement AppLeftoversController::measureDirectory(const FileURL& folder,
                                                                             const std::vector<std::string>& exclusions,
                                                                             std::stop_token stop) {
    // Sums the logical size of the folder's whole tree. One unreadable entry makes the result
    // partial, since its content is missing from the sum, so the loop ends at the first one found.
    const auto store = VolumeScanner(0).scan(folder, exclusions, {}, stop);
    Measurement measurement{store->aggregatedSize(store->root(), SizeMode::logical), false};
    for (NodeID id = 0; id < store->count(); ++id) {
        if (store->flags(id).contains(FileFlags::unreadable)) {
            measurement.partial = true;
            break;
        }
    }
    return measurement;
}

}  // namespace sorvel
