#include "SorvelApp/Home/Logic/Scan/HomeJunkScanController.h"

#include "SorvelApp/Controllers/SkippedFolders.h"
#include "SorvelApp/Home/Logic/Common/HomePresenter.h"
#include "SorvelApp/Home/Logic/Common/HomeTexts.h"
#include "SorvelApp/Home/Logic/Scan/HomeResultChanges.h"
#include "SorvelScanner/Applications/ApplicationInventory.h"
#include "SorvelScanner/Cleanup/CleanupCoordinator.h"
#include "SorvelScanner/Policy/FilePolicy.h"
#include "SorvelScanner/Policy/PathMatcher.h"
#include "SorvelScanner/Storage/StorageScanHistory.h"
#include "platform/AtomicFile.h"
#include "platform/CancellationError.h"
#include "platform/FailureText.h"
#include "platform/HeapGrowth.h"
#include "platform/MainThreadExecutor.h"
#include "platform/SaturatingMath.h"

#include <algorithm>
#include <numeric>
#include <tuple>

namespace sorvel {

namespace {

std::int64_t candidateBytes(const std::vector<JunkCandidate>& candidates) {
    return std::accumulate(candidates.begin(), candidates.end(), std::int64_t{0},
                           [](std::int64_t sum, const JunkCandidate& candidate) {
                               return SaturatingMath::addBytes(sum, candidate.bytes);
                           });
}

// Drops the deleted locations and invalidates the changed ones; answers the old list, to be let go of whole.
std::vector<JunkCandidate> applyChangesTo(JunkScanResult& result, const HomeResultChanges& changes,
                                          std::vector<HomeResultChanges::Verdict> verdicts) {
    using Verdict = HomeResultChanges::Verdict;
    const std::int64_t before = candidateBytes(result.candidates);
    // Only what stays is moved, so a large cleanup does not make a second list of what it deleted.
    std::vector<JunkCandidate> previous = std::move(result.candidates);
    if (verdicts.size() != previous.size()) verdicts = changes.verdicts(previous);
    const auto staying = static_cast<std::size_t>(
        std::count_if(verdicts.begin(), verdicts.end(), [](Verdict verdict) { return verdict != Verdict::leaves; }));
    std::vector<JunkCandidate> kept;
    kept.reserve(staying);
    for (std::size_t index = 0; index < previous.size(); ++index) {
        JunkCandidate& candidate = previous[index];
        switch (verdicts[index]) {
        case Verdict::leaves: break;
        case Verdict::changed: kept.push_back(candidate.invalidated(std::string(changedLocationText))); break;
        case Verdict::stays: kept.push_back(std::move(candidate)); break;
        }
    }
    result.candidates = std::move(kept);
    if (result.measuredBytes) {
        result.measuredBytes =
            std::max<std::int64_t>(0, *result.measuredBytes - (before - candidateBytes(result.candidates)));
    }
    return previous;
}

// What a running scan was told of, as changes to apply to what it keeps or publishes.
HomeResultChanges changesOf(const PathMatcher& deleted, const PathMatcher& touched) {
    HomeResultChanges changes;
    changes.deleted.assign(deleted.paths().begin(), deleted.paths().end());
    changes.touched.assign(touched.paths().begin(), touched.paths().end());
    return changes;
}

}  // namespace

HomeJunkScanController::HomeJunkScanController(Services services)
    : executor_(services.executor),
      clock_(services.clock),
      cleanup_(services.cleanup),
      skippedFolders_(services.skippedFolders),
      home_(std::move(services.home)),
      operations_(std::move(services.operations)),
      canStartScan_(std::move(services.canStartScan)),
      resultCurrent_(std::move(services.resultCurrent)),
      scanLeftovers_(std::move(services.scanLeftovers)),
      background_(std::move(services.background)),
      applicationRoots_(ApplicationInventory::defaultRoots(home_)),
      historyDirectory_(std::move(services.historyDirectory)),
      historySaves_(std::make_shared<HomeHistorySaves>()) {
    // Any cleanup, this screen's or another's, brings the result up to date; one that removed something also stops a
    // running scan, which would count what is gone.
    outcomeObservation_ = cleanup_.outcomes.subscribe([this](const CleanupOutcome& outcome) {
        if (outcome.removedSomething() && scanning.get()) cancel();
        applyCleanupOutcome(outcome);
    });
    // A tool's own command names nothing it removed: what it may have changed is touched, as by a cleanup that
    // could not say.
    toolCommandObservation_ = cleanup_.toolCommandChanges.subscribe([this](const std::vector<FileURL>& folders) {
        if (scanning.get()) cancel();
        HomeResultChanges changes;
        for (const FileURL& folder : folders) changes.touched.push_back(folder.path);
        applyChanges(changes);
    });
    // Asked only while the controller lives: the engine may outlive it.
    cleanup_.prepareAnnouncement =
        lifetime_.guard([this] { return verdictsOfOutcome(); }, CleanupEngine::OutcomeWork{});
    if (!historyDirectory_) return;
    try {
        storageHistory_ =
            std::make_shared<const std::vector<StorageScanSnapshot>>(StorageScanHistory::load(*historyDirectory_));
    } catch (const std::exception&) {
        // Unreadable: kept as it is on disk for the life of the controller, never overwritten.
        historyWritable_ = false;
    }
}

HomeJunkScanController::~HomeJunkScanController() {
    lifetime_.end();
    if (task_) task_->cancel();
    // The workers are stopped and joined before anything they report to goes.
    workers_.reset();
    settleLoans();
}

std::shared_ptr<HomeLentLocations> HomeJunkScanController::lend(std::vector<const JunkCandidate*> chosen) {
    std::erase_if(loans_, [](const std::weak_ptr<HomeLentLocations>& loan) { return loan.expired(); });
    auto loan = std::make_shared<HomeLentLocations>(std::move(chosen));
    loans_.push_back(loan);
    return loan;
}

void HomeJunkScanController::settleLoans() {
    for (const auto& each : std::exchange(loans_, {})) {
        if (const auto loan = each.lock()) loan->settle();
    }
    for (const auto& each : std::exchange(readings_, {})) {
        if (const auto reading = each.lock()) reading->end();
    }
}

CleanupEngine::OutcomeWork HomeJunkScanController::verdictsOfOutcome() {
    // Tens of thousands of deleted locations take the window far longer than a frame to match against the result.
    if (!result->has_value() || (*result)->candidates.empty()) return nullptr;
    std::erase_if(readings_, [](const std::weak_ptr<HomeResultReading>& reading) { return reading.expired(); });
    auto reading = std::make_shared<HomeResultReading>((*result)->candidates);
    readings_.push_back(reading);
    auto keep = lifetime_.guard([this](PreparedVerdicts& prepared) { preparedVerdicts_ = std::move(prepared); });
    return [reading, keep](const std::vector<CleanupEntryOutcome>& entries) -> std::function<void()> {
        HomeResultChanges changes = HomeResultChanges::of(entries);
        std::vector<HomeResultChanges::Verdict> verdicts;
        // A result let go of meanwhile reads nothing: its verdicts are not used, the changes still are.
        reading->read([&](const std::vector<JunkCandidate>& candidates) { verdicts = changes.verdicts(candidates); });
        return [keep, prepared = PreparedVerdicts{reading, entries.size(), std::move(changes),
                                                  std::move(verdicts)}]() mutable { keep(prepared); };
    };
}

std::optional<std::int64_t> HomeJunkScanController::resultCandidateCount() const {
    if (!result->has_value()) return std::nullopt;
    return static_cast<std::int64_t>((*result)->candidates.size());
}

std::vector<CleanupRunningApp> HomeJunkScanController::runningApps() const {
    return operations_.runningApps ? operations_.runningApps() : std::vector<CleanupRunningApp>{};
}

std::vector<std::string> HomeJunkScanController::exclusions() const { return skippedFolders_.current(); }

std::stop_source HomeJunkScanController::startWorker(std::function<void(std::stop_token)> work) {
    if (operations_.startWorker) return operations_.startWorker(std::move(work));
    if (!workers_) workers_ = std::make_unique<WorkerThreads>();
    return workers_->start(std::move(work));
}

// Starting and clearing

void HomeJunkScanController::startScan(std::optional<JunkCategory> category) {
    if (task_ || (canStartScan_ && !canStartScan_())) return;

    generation_ = Uuid::random();
    auto run = std::make_shared<HomeScanRun>();
    // Freed at a scan's start on its background thread, the last result's blocks held the heap the window
    // allocates from while that thread waited behind the new scan's workers: the click that started the scan froze
    // for a hundred milliseconds and more.
    releasingIntoRun_ = &run->released;
    const std::unique_ptr<HomeJunkScanController, void (*)(HomeJunkScanController*)> releasing(
        this, [](HomeJunkScanController* controller) { controller->releasingIntoRun_ = nullptr; });
    run->generation = generation_;
    run->category = category;
    // Without a deep storage scan plugged in, a Full scan measures what the quick one does, and says so.
    run->deep = !category && scanMode.get() == JunkScanMode::deep && operations_.deepScan;

    scanningCategory = category;
    scanning = true;
    cancellationRequested = false;
    forgetPrepared();
    settleLoans();
    letGo(result.exchange(std::nullopt));
    message = std::nullopt;
    terminal = TerminalState{};
    letGo(preview.exchange(std::nullopt));
    resultsSetAside = resultsSetAside.get() + 1;
    progress = "Identifying installed applications…";
    scanStartedAt_ = clock_.uptime();
    timeEstimate = ScanTimeEstimate{};
    ScanStageProgress stages(run->deep);
    stages.apply(ScanTimingProgress::stageEvent(ScanStage::applications));
    stageProgress = stages;
    storageChanges = std::vector<StorageSizeChange>{};

    run->exclusions = exclusions();
    run->additionalRoots = additionalRoots.get();

    run->history = storageHistory_;
    run->inspectedRoots = cleanup_.inspectedStorageRoots();
    task_ = std::make_shared<HomeScanTask>();
    run->task = task_;
    releasingIntoRun_ = nullptr;
    runScan(run);
}

void HomeJunkScanController::clearResult() {
    if (task_ || scanning.get()) return;
    forgetPrepared();
    settleLoans();
    letGo(result.exchange(std::nullopt));
    letGo(preview.exchange(std::nullopt));
    message = std::nullopt;
    resultsSetAside = resultsSetAside.get() + 1;
    terminal = TerminalState{};
}

void HomeJunkScanController::clearResultIfEmpty() {
    if (task_ || scanning.get()) return;
    if (!result->has_value() || (*result)->candidates.empty()) clearResult();
}

// The scan run

void HomeJunkScanController::runScan(std::shared_ptr<HomeScanRun> run) {
    const JunkScanCallbacks reports = callbacks(run->generation);
    auto work = [this, post = lifetime_.poster(executor_), &clock = clock_, operations = operations_,
                 roots = applicationRoots_, home = home_, history = historyDirectory_, run,
                 reports](std::stop_token stop) {
        run->released.clear();
        try {
            // Listing the running apps and reading the storage configuration take the worker's time, not the
            // screen's.
            if (operations.runningBundleIDs) run->runningBundleIDs = operations.runningBundleIDs();
            if (operations.configuredLocations) run->configuredLocations = operations.configuredLocations(home);
            // The history's folder stands before the first Full scan looks, not only after it saved: otherwise
            // the second scan would meet a new folder in the user's Library and compare with nothing.
            if (run->deep && history) {
                try {
                    createDirectories(*history);
                } catch (const std::exception&) {
                    // Saving says so later.
                }
            }
            const double inventoryStart = clock.uptime();
            run->inventory = operations.inventory(roots, run->exclusions, stop);
            run->inventorySeconds = clock.uptime() - inventoryStart;
            checkCancellation(stop);
            if (run->deep) {
                run->result = operations.deepScan(
                    DeepScanRequest{home, run->inventory, run->runningBundleIDs, run->exclusions,
                                    DeepScanOptions{run->additionalRoots, true, run->configuredLocations}},
                    reports, stop);
            } else {
                JunkScanRequest request;
                request.home = home;
                request.installedBundleIDs = run->inventory.bundleIDs();
                request.runningBundleIDs = run->runningBundleIDs;
                request.exclusions = run->exclusions;
                request.applications = run->inventory.applications;
                request.includeSystemLocations = false;
                if (run->category) {
                    request.categories = {*run->category};
                } else {
                    request.categories = {JunkCategories::allCases.begin(), JunkCategories::allCases.end()};
                }
                run->result = operations.junkScan(request, reports, stop);
            }
            // What the main thread hands on once it publishes, made here: for tens of thousands of locations it
            // takes a while.
            if (run->result) {
                run->inspected = inspectedStorageScan(*run->result);
                // The engine passes over every other entry: tens of thousands of them took the window 60 ms.
                const PathMatcher roots(
                    std::vector<std::string>(run->inspectedRoots.begin(), run->inspectedRoots.end()));
                std::erase_if(run->inspected.coverage,
                              [&](const ScanCoverage& entry) { return !roots.isAncestor(entry.url.path); });
                if (run->deep) {
                    run->snapshot.emplace(*run->result, home, run->additionalRoots, run->exclusions);
                    std::tie(run->nextHistory, run->changes) = nextStorageHistory(*run->history, *run->snapshot);
                }
                run->selection = HomePresenter::defaultSelection(*run->result);
                HomeResultFigures figures = HomeResultFigures::of(*run->result);
                figures.defaultFlags = figures.flags(*run->result, run->selection);
                auto& copies = run->reviewCopies.emplace();
                copies.reserve(figures.discovered.size());
                for (const std::size_t index : figures.discovered) copies.push_back(run->result->candidates[index]);
                run->figures = std::make_shared<const HomeResultFigures>(std::move(figures));
            }
        } catch (...) {
            run->error = std::current_exception();
        }
        post([this, run] { scannerFinished(run); });
    };
    // The scan's workers take every core: they start once the window has drawn the scan's start, so that the
    // click is answered first. A cancel meanwhile stops them as they start.
    executor_.afterFrame(lifetime_.guard([this, run, work = std::move(work)] {
        run->task->stop = startWorker(work);
        if (run->task->cancelled) run->task->stop.request_stop();
    }));
}

JunkScanCallbacks HomeJunkScanController::callbacks(const Uuid& generation) {
    const auto post = lifetime_.poster(executor_);
    // Each report hops to the main thread and counts only while its scan is still the current one.
    const auto current = [this, generation](bool whileStopping) -> HomeJunkScanController* {
        if (generation_ != generation || !scanning.get()) return nullptr;
        if (!whileStopping && cancellationRequested.get()) return nullptr;
        return this;
    };
    JunkScanCallbacks reports;
    reports.progress = [post, current](const std::string& text) {
        post([current, text] {
            if (auto* controller = current(false)) controller->progress = text;
        });
    };
    reports.timing = [post, current](const ScanTimingProgress& event) {
        post([current, event] {
            if (auto* controller = current(false)) controller->applyTiming(event);
        });
    };
    reports.preview = [post, current](const JunkScanPreview& value) {
        post([current, value] {
            if (auto* controller = current(true)) controller->letGo(controller->preview.exchange(value));
        });
    };
    return reports;
}

void HomeJunkScanController::applyTiming(const ScanTimingProgress& event) {
    ScanStageProgress stages = stageProgress.get();
    stages.apply(event);
    stageProgress = stages;
    if (event.kind == ScanTimingProgress::Case::entries || event.kind == ScanTimingProgress::Case::files) return;
    ScanTimeEstimate estimate = timeEstimate.get();
    estimate.apply(event, clock_.uptime());
    if (!(estimate == timeEstimate.get())) timeEstimate = estimate;
}

void HomeJunkScanController::scannerFinished(std::shared_ptr<HomeScanRun> run) {
    if (run->error) {
        scanFailed(run->generation, run->task->cancelled, run->error);
        return;
    }
    if (run->task->cancelled) {
        scanFailed(run->generation, true, std::make_exception_ptr(CancellationError()));
        return;
    }
    if (generation_ != run->generation) return;
    run->result->performance.applicationSeconds = run->inventorySeconds;
    if (!run->category && scanLeftovers_) {
        checkingLeftovers = true;
        scanLeftovers_(run->task->stop.get_token(),
                       lifetime_.guard([this, run](std::exception_ptr failure) { leftoversFinished(run, failure); }));
        return;
    }
    publish(*run);
}

void HomeJunkScanController::leftoversFinished(std::shared_ptr<HomeScanRun> run, std::exception_ptr failure) {
    if (run->task->cancelled || (failure && isCancellationError(failure))) {
        scanFailed(run->generation, true, std::make_exception_ptr(CancellationError()));
        return;
    }
    if (generation_ != run->generation) return;
    publish(*run);
    // The scan itself completed: its result stands, and the leftovers say why they are missing.
    if (failure) {
        message = "The scan finished, but leftovers from removed apps could not be checked: " + failureText(failure);
    }
}

void HomeJunkScanController::publish(HomeScanRun& run) {
    // Narrowed for the places the engine had at the start: they rarely change meanwhile.
    if (run.inspectedRoots != cleanup_.inspectedStorageRoots()) run.inspected = inspectedStorageScan(*run.result);
    cleanup_.recordInspectedStorage(run.inspected);
    letGo(std::move(run.inspected));
    PreparedSelection prepared{run.result->date, std::move(run.selection), std::move(run.figures),
                               std::move(run.reviewCopies)};
    if (changedDuringScan()) {
        letGo(applyChangesTo(*run.result, changesOf(deletedDuringScan_, touchedDuringScan_), {}));
        // What the worker made of the result no longer matches it: the screen makes its own.
        letGo(std::exchange(prepared, PreparedSelection{run.result->date, std::nullopt, nullptr, std::nullopt}));
    }
    letGo(std::exchange(preparedSelection_, std::move(prepared)));
    settleLoans();
    letGo(result.exchange(std::move(run.result)));
    letGo(preview.exchange(std::nullopt));
    installedApplications = run.inventory.applications;
    configuredLocations = run.configuredLocations;
    if (run.deep) updateStorageHistory(run);
    terminal = TerminalState{};
    // Told while the scan still counts as running: whoever waits for the result hears of it before the end.
    completedScans = completedScans.get() + 1;
    const Uuid generation = run.generation;
    // What the run still holds is freed off this thread, not wherever its last owner lets go of it; then the pages
    // the scan's threads freed go back, or each heap would keep its share resident from scan to scan.
    if (background_) {
        background_(
            [held = std::make_shared<HomeScanRun>(std::move(run)), post = lifetime_.poster(executor_)]() mutable {
                held.reset();
                post([] { HeapGrowth::giveBackFreePages(); });
            });
    }
    finishRun(generation);
}

std::optional<std::set<std::string>> HomeJunkScanController::takeDefaultSelection() {
    if (!result->has_value() || !preparedSelection_ || preparedSelection_->date != (*result)->date) return std::nullopt;
    return std::exchange(preparedSelection_->paths, std::nullopt);
}

std::optional<std::vector<JunkCandidate>> HomeJunkScanController::takeReviewCopies() {
    if (!result->has_value() || !preparedSelection_ || preparedSelection_->date != (*result)->date) return std::nullopt;
    return std::exchange(preparedSelection_->reviewCopies, std::nullopt);
}

std::shared_ptr<const HomeResultFigures> HomeJunkScanController::takeResultFigures() {
    if (!result->has_value() || !preparedSelection_ || preparedSelection_->date != (*result)->date) return nullptr;
    return std::exchange(preparedSelection_->figures, nullptr);
}

void HomeJunkScanController::forgetPrepared() {
    if (!preparedSelection_) return;
    letGo(std::exchange(preparedSelection_->figures, nullptr));
    letGo(std::exchange(preparedSelection_->reviewCopies, std::nullopt));
}

const HomeResultFigures* HomeJunkScanController::preparedFigures() const {
    if (!result->has_value() || !preparedSelection_ || preparedSelection_->date != (*result)->date) return nullptr;
    return preparedSelection_->figures.get();
}

void HomeJunkScanController::setScanMode(JunkScanMode mode) {
    if (!scanning.get()) scanMode = mode;
}

void HomeJunkScanController::setAdditionalRoots(std::vector<FileURL> roots) {
    if (!scanning.get()) additionalRoots = std::move(roots);
}

void HomeJunkScanController::showMessage(std::string text) { message = std::move(text); }

void HomeJunkScanController::updateStorageHistory(HomeScanRun& run) {
    // The worker's, unless the history changed while it ran.
    if (!run.nextHistory || run.history != storageHistory_) {
        const StorageScanSnapshot snapshot =
            run.snapshot ? std::move(*run.snapshot)
                         : StorageScanSnapshot(*result.get(), home_, run.additionalRoots, run.exclusions);
        std::tie(run.nextHistory, run.changes) = nextStorageHistory(*storageHistory_, snapshot);
    }
    storageChanges = std::move(run.changes);
    // The history in memory goes on in every case, so later scans of this run still compare.
    letGo(std::exchange(storageHistory_, std::move(run.nextHistory)));
    if (!historyDirectory_) return;
    if (!historyWritable_) {
        message = "Storage scan completed. Existing comparison history could not be read or written and has been "
                  "preserved.";
        return;
    }
    saveStorageHistory();
}

void HomeJunkScanController::saveStorageHistory() {
    const std::uint64_t number = ++historySaves_->asked;
    auto save = [saves = historySaves_, number, history = storageHistory_, directory = *historyDirectory_] {
        const std::lock_guard lock(saves->mutex);
        if (saves->written > number) return true;
        saves->written = number;
        try {
            StorageScanHistory::save(*history, directory);
            return true;
        } catch (const std::exception&) {
            return false;
        }
    };
    const auto failed = [this, generation = generation_] {
        historyWritable_ = false;
        if (generation_ == generation)
            message = "Storage scan completed, but its local comparison history could not be saved.";
    };
    if (!background_) {
        if (!save()) failed();
        return;
    }
    background_([save = std::move(save), failed, post = lifetime_.poster(executor_)]() mutable {
        if (!save()) post(failed);
    });
}

void HomeJunkScanController::scanFailed(const Uuid& generation, bool taskCancelled, std::exception_ptr error) {
    if (generation_ == generation) {
        if (preview->has_value() && (*preview)->completedResult &&
            !(*preview)->completedResult->scannedCategories.empty()) {
            JunkScanResult kept = *(*preview)->completedResult;
            if (changedDuringScan()) letGo(applyChangesTo(kept, changesOf(deletedDuringScan_, touchedDuringScan_), {}));
            cleanup_.recordInspectedStorage(inspectedStorageScan(kept));
            settleLoans();
            result = std::move(kept);
        }
        if (taskCancelled || isCancellationError(error)) {
            terminal = TerminalState::cancelled();
            message = "Scan stopped. Completed categories are retained; the requested scan did not finish. No files "
                      "were changed.";
        } else {
            const std::string description = failureText(error);
            terminal = TerminalState::failed(description);
            message = "Scan stopped: " + description;
        }
    }
    finishRun(generation);
}

void HomeJunkScanController::finishRun(const Uuid& generation) {
    if (generation_ != generation) return;
    letGo(std::exchange(deletedDuringScan_, {}));
    letGo(std::exchange(touchedDuringScan_, {}));
    task_.reset();
    scanning = false;
    cancellationRequested = false;
    checkingLeftovers = false;
}

std::pair<HomeStorageHistory, std::vector<StorageSizeChange>>
HomeJunkScanController::nextStorageHistory(const std::vector<StorageScanSnapshot>& history,
                                           const StorageScanSnapshot& snapshot) {
    std::vector<StorageSizeChange> changes =
        history.empty() ? std::vector<StorageSizeChange>{} : snapshot.changes(history.front());
    std::vector<StorageScanSnapshot> next;
    next.reserve(StorageScanHistory::limit);
    next.push_back(snapshot);
    for (const auto& older : history) {
        if (next.size() >= StorageScanHistory::limit) break;
        next.push_back(older);
    }
    return {std::make_shared<const std::vector<StorageScanSnapshot>>(std::move(next)), std::move(changes)};
}

InspectedStorageScan inspectedStorageScan(const JunkScanResult& result) {
    // A quick scan says nothing about it.
    if (result.mode != JunkScanMode::deep) return InspectedStorageScan{};
    InspectedStorageScan scan{true, result.coverage, {}};
    for (const auto& candidate : result.candidates) {
        if (candidate.details && !candidate.canReview) scan.inspectionOnly.push_back(candidate.url);
    }
    return scan;
}

// Rechecking one location, stopping a scan or recheck, and applying a cleanup's outcome.
void HomeJunkScanController::recheck(const JunkCandidate& candidate) {
    if (task_ || (resultCurrent_ && !resultCurrent_()) || (canStartScan_ && !canStartScan_())) return;
    if (!result->has_value()) return;
    const auto& candidates = (*result)->candidates;
    const auto found = std::find_if(candidates.begin(), candidates.end(),
                                    [&](const JunkCandidate& each) { return each.url.path == candidate.url.path; });
    if (found == candidates.end() || !found->recheckTarget) return;
    const JunkCandidate location = *found;
    const auto token = cleanup_.beginExternalOperation("Rechecking " + location.url.lastPathComponent() + "…");
    if (!token) return;

    generation_ = Uuid::random();
    const Uuid generation = generation_;
    recheckingID = location.url.path;
    cancellationRequested = false;
    message = "Rechecking this location. Other scan results are retained. No files are changed.";

    // Nothing of it can be cleaned while it is measured again.
    forgetPrepared();
    settleLoans();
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
    auto task = std::make_shared<HomeScanTask>();
    task_ = task;
    task->stop = startWorker([this, post = lifetime_.poster(executor_), measure = operations_.recheck, location,
                              home = home_, running, excluded, generation, task, token = *token](std::stop_token stop) {
        std::optional<JunkScanResult> fresh;
        std::exception_ptr error;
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

void HomeJunkScanController::recheckFinished(const Uuid& generation, const std::shared_ptr<HomeScanTask>& task,
                                             const std::string& location, const std::optional<JunkScanResult>& fresh,
                                             std::exception_ptr error, OperationLock::Token token) {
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
    if (generation_ != generation || !result->has_value()) {
        finishRecheck(generation, token);
        return;
    }
    forgetPrepared();
    settleLoans();
    result.modify([&](std::optional<JunkScanResult>& current) {
        JunkScanResult& merged = *current;
        std::int64_t removedBytes = 0;
        std::erase_if(merged.candidates, [&](const JunkCandidate& candidate) {
            const bool beneath = FilePolicy::contains(location, candidate.url.path);
            if (beneath) removedBytes = SaturatingMath::addBytes(removedBytes, candidate.bytes);
            return beneath;
        });
        merged.candidates.insert(merged.candidates.end(), fresh->candidates.begin(), fresh->candidates.end());
        std::stable_sort(merged.candidates.begin(), merged.candidates.end(),
                         [](const JunkCandidate& a, const JunkCandidate& b) { return a.bytes > b.bytes; });
        if (merged.measuredBytes) {
            merged.measuredBytes = SaturatingMath::addBytes(
                SaturatingMath::subtract(*merged.measuredBytes, removedBytes), candidateBytes(fresh->candidates));
        }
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
    if (generation_ != generation) return;
    task_.reset();
    recheckingID = std::nullopt;
    cancellationRequested = false;
}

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

void HomeJunkScanController::applyCleanupOutcome(const CleanupOutcome& outcome) {
    std::optional<PreparedVerdicts> prepared = std::exchange(preparedVerdicts_, std::nullopt);
    if (!result->has_value() && !scanning.get()) return;
    if (prepared && prepared->entries != outcome.entries.size()) prepared.reset();
    // What was deleted, and what else the cleanup touched: a location inside or around either changed. Tens of
    // thousands of entries take a while to sort: the engine's worker worked them out before the announcement.
    const HomeResultChanges changes = prepared ? std::move(prepared->changes) : HomeResultChanges::of(outcome.entries);
    // The verdicts it worked out hold while the result it read stands.
    std::vector<HomeResultChanges::Verdict> verdicts;
    if (prepared && !prepared->reading->ended()) verdicts = std::move(prepared->verdicts);
    applyChanges(changes, std::move(verdicts));
}

void HomeJunkScanController::applyChanges(const HomeResultChanges& changes,
                                          std::vector<HomeResultChanges::Verdict> verdicts) {
    // The categories a running scan finished were measured before: whatever it keeps or publishes takes the change.
    if (scanning.get()) {
        for (const auto path : changes.deleted) deletedDuringScan_.insert(path);
        for (const auto path : changes.touched) touchedDuringScan_.insert(path);
    }
    if (!result->has_value()) return;
    // An operation elsewhere (Files, Developer, a move) often touches nothing of the result: it is published as it
    // is, its figures, review copies and lent locations stay good, and nothing is made again in the window's turn.
    if (verdicts.size() != (*result)->candidates.size()) verdicts = changes.verdicts((*result)->candidates);
    if (std::all_of(verdicts.begin(), verdicts.end(),
                    [](HomeResultChanges::Verdict verdict) { return verdict == HomeResultChanges::Verdict::stays; })) {
        result.modify([](std::optional<JunkScanResult>&) {});
        return;
    }
    std::vector<JunkCandidate> previous;
    forgetPrepared();
    settleLoans();
    result.modify([&](std::optional<JunkScanResult>& current) {
        previous = applyChangesTo(*current, changes, std::move(verdicts));
    });
    letGo(std::move(previous));
}

bool HomeJunkScanController::changedDuringScan() const {
    return !deletedDuringScan_.empty() || !touchedDuringScan_.empty();
}

}  // namespace sorvel
