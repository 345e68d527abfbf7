#include "CleanupCoordinator.h"

#include "CleanupRun.h"
#include "DeveloperCleanupRequests.h"
#include "JunkCleanupPlan.h"
#include "ProcessObservation.h"
#include "SorvelScanner/DeveloperCatalog/DeveloperCatalog.h"
#include "SorvelScanner/Developer/DeveloperGuards.h"
#include "SorvelScanner/Applications/ApplicationInventory.h"
#include "SorvelScanner/Applications/SystemJunk.h"
#include "model/CleanupHistory.h"
#include "platform/HeapGrowth.h"
#include "platform/PathComponents.h"
#include "platform/SaturatingMath.h"
#include "platform/UnicodeText.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>

namespace sorvel {

namespace {

std::int64_t positive(std::int64_t bytes) { return std::max<std::int64_t>(bytes, 0); }

}  // namespace

struct CleanupCoordinator::PreparedRun {
    std::optional<std::string> refusal;  // every request refused with this, announced
    std::vector<FileURL> handedIn;  // every request's location in the order given: what a refusal names
    std::shared_ptr<CleanupRun> run;
    std::map<std::string, PathMatcher> ownerPaths;
};

CleanupCoordinator::CleanupCoordinator(FileURL home, FileURL journalsDirectory, std::optional<FileURL> historyDirectory,
                                       Providers providers, OperationLock& lock, MainThreadExecutor& executor,
                                       Post post)
    : home_(std::move(home)),
      journalsDirectory_(std::move(journalsDirectory)),
      historyDirectory_(std::move(historyDirectory)),
      providers_(std::move(providers)),
      lock_(lock),
      executor_(executor),
      post_(std::move(post)),
      workers_(std::in_place) {
    // The checks before each item read the processes through one observation that serves while it holds.
    auto observation = std::make_shared<ProcessObservation>();
    if (!providers_.runningApplications)
        providers_.runningApplications = [observation] { return observation->applications(); };
    if (!providers_.runningProcesses) providers_.runningProcesses = [observation] { return observation->processes(); };
    if (!providers_.developerProcesses)
        providers_.developerProcesses = [observation] { return observation->developer(); };
    if (!providers_.forgetProcesses) providers_.forgetProcesses = [observation] { observation->forget(); };
    if (!providers_.exclusions) providers_.exclusions = [] { return std::vector<std::string>{}; };
    if (!providers_.installedApplications)
        providers_.installedApplications = [](const FileURL& root) {
            return ApplicationInventory::scan({root}, {}).applications;
        };
    if (!providers_.developerRecognizer) providers_.developerRecognizer = DeveloperCatalog::recognition;
    if (!providers_.now) providers_.now = [] { return Clock::now(); };
    cleanupStartedAt_ = lastProgressAt_ = now();
    if (historyDirectory_) {
        auto loaded = CleanupHistory::tryLoad(*historyDirectory_);
        history.set(std::move(loaded.records));
        if (loaded.damage) keepDamagedHistory(*loaded.damage);
    }
    busy.set(lock_.busy());
    externalLabel.set(lock_.label());
}

CleanupCoordinator::~CleanupCoordinator() {
    lifetime_.end();
    if (work_) work_->cancel();
    if (run_) run_->children.request_stop();
    workers_.reset();  // stops the watcher and joins every step
}

CleanupCoordinator::Clock::time_point CleanupCoordinator::now() const { return providers_.now(); }

void CleanupCoordinator::background(std::function<void()> work, std::function<void()> done, bool stepBack) {
    // A step runs to its end: the coordinator cancels its work, not its threads.
    workers_->start(
        [post = lifetime_.poster(executor_), work = std::move(work), done = std::move(done)](std::stop_token) mutable {
            work();
            post(std::move(done));
        },
        stepBack);
}

// The one-operation lock

std::optional<OperationLock::Token> CleanupCoordinator::beginExternalOperation(std::optional<std::string> label) {
    auto token = lock_.begin(label);
    if (!token) {
        syncWithLock();
        return std::nullopt;
    }
    held_ = *token;
    busy.set(true);
    externalLabel.set(std::move(label));
    return token;
}

void CleanupCoordinator::endExternalOperation(const OperationLock::Token& token) {
    if (giveBack(token) && post_) post_(storageChangedNotification);
}

bool CleanupCoordinator::giveBack(const OperationLock::Token& token) {
    // The lock refuses and logs a token that does not hold it: a stray end never frees another operation.
    if (!lock_.end(token)) return false;
    if (held_ == token) held_.reset();
    // Mirrors the lock: another operation may have begun from the lock's observer meanwhile.
    const auto state = lock_.state();
    busy.set(state.busy);
    externalLabel.set(state.busy ? state.label : std::nullopt);
    return true;
}

CleanupCoordinator::TokenlessOperation CleanupCoordinator::tokenlessOperation() {
    auto held = std::make_shared<std::optional<OperationLock::Token>>();
    return {lifetime_.guard(
                [this, held](std::string label) {
                    *held = beginExternalOperation(std::move(label));
                    return held->has_value();
                },
                false),
            lifetime_.guard([this, held] {
                if (*held) endExternalOperation(*std::exchange(*held, std::nullopt));
            })};
}

void CleanupCoordinator::updateExternalLabel(std::string label) {
    if (!busy.get() || progress.get()) return;
    externalLabel.set(std::move(label));
}

void CleanupCoordinator::syncWithLock() {
    const auto state = lock_.state();
    if (!state.busy) held_.reset();
    if (busy.get() != state.busy) busy.set(state.busy);
    if (!held_ && externalLabel.get() != state.label) externalLabel.set(state.label);
}

// Status and progress

void CleanupCoordinator::report(std::optional<CleanupProgress> value) {
    progress.set(std::move(value));
    lastProgressAt_ = now();
    waitingForSystem.set(false);
}

bool CleanupCoordinator::canCancel() const {
    // A run whose finish has begun is over: a stop then would only say "Stopping" about nothing.
    return busy.get() && progress.get().has_value() && !cancellationRequested.get() && !(run_ && run_->finished);
}

void CleanupCoordinator::cancel() {
    if (!canCancel()) return;
    cancellationRequested.set(true);
    if (work_) work_->cancel();
}

std::string CleanupCoordinator::statusText() const {
    if (externalLabel.get()) return *externalLabel.get();
    if (cancellationRequested.get()) return "Stopping after the current file operation…";
    if (waitingForSystem.get()) return "Still processing the current item. Waiting for macOS…";
    const std::string& location = currentLocation.get();
    if (checkingManifest.get())
        return location.empty() ? "Checking reviewed files…" : "Checking reviewed files · " + location;
    std::string text = progress.get() ? progress.get()->summary() : "Preparing cleanup…";
    if (!location.empty()) text += " · " + location;
    return text;
}

void CleanupCoordinator::sampleProgress() {
    if (!progress.get() || !work_) return;
    const auto snapshot = work_->snapshot();
    currentLocation.set(snapshot.currentName);
    checkingManifest.set(snapshot.phase == CleanupWork::Snapshot::Phase::checking);
    const auto current = now();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(current - cleanupStartedAt_).count();
    fileActivity.set(" · " + std::to_string(snapshot.checked) + " entries checked · " +
                     std::to_string(snapshot.deleted) + " deleted · " +
                     std::to_string(std::max<std::int64_t>(seconds, 0)) + "s");
    const auto reference = std::max(snapshot.lastActivity, lastProgressAt_);
    waitingForSystem.set(current - reference >= std::chrono::seconds(10));
}

void CleanupCoordinator::startWatcher() {
    stopWatcher();
    if (providers_.watchInterval.count() <= 0) return;
    watcher_ = workers_->start(
        [post = lifetime_.poster(executor_), this, interval = providers_.watchInterval](std::stop_token stop) {
            std::mutex mutex;
            std::condition_variable_any wake;
            while (!stop.stop_requested()) {
                std::unique_lock guard(mutex);
                wake.wait_for(guard, stop, interval, [] { return false; });
                if (stop.stop_requested()) return;
                post([this] { sampleProgress(); });
            }
        });
}

void CleanupCoordinator::stopWatcher() { watcher_.request_stop(); }

// The clean entry

std::size_t CleanupCoordinator::depth(std::string_view path) { return PathComponents::of(path).size(); }

void CleanupCoordinator::clean(std::vector<CleanupRequest> requests, std::optional<FileURL> application,
                               Completion completion) {
    cleanWith(std::move(requests), std::move(application), {}, std::move(completion));
}

void CleanupCoordinator::cleanJunk(JunkCandidates candidates, bool quitToCleanAllowed,
                                   std::vector<CleanupRequest> including, Completion completion) {
    // Checking every identity and ordering tens of thousands of requests would hold the window: a worker makes
    // the run. The lock is taken now, so no other operation starts meanwhile; when it is held elsewhere, the run
    // asks for it again once its requests are known and, still held, is refused with each one named.
    std::optional<OperationLock::Token> taken = beginExternalOperation();
    struct Planned {
        std::optional<CleanupOutcome> settled;
        std::shared_ptr<PreparedRun> prepared;
    };
    auto planned = std::make_shared<Planned>();
    background(
        [planned, candidates = std::move(candidates), quitToCleanAllowed, including = std::move(including)]() mutable {
            std::vector<JunkCandidate> made = candidates();
            JunkCleanupPlan plan = planJunkCleanup(made, quitToCleanAllowed, std::move(including));
            // Freed here, not on the main thread.
            std::vector<JunkCandidate>().swap(made);
            candidates = nullptr;
            if (plan.settled) {
                planned->settled = std::move(plan.settled);
                return;
            }
            planned->prepared = std::make_shared<PreparedRun>(
                prepareRun(std::move(plan.requests), std::nullopt, std::move(plan.refused)));
        },
        [this, planned, taken, completion = std::move(completion)]() mutable {
            if (planned->settled) {
                if (taken) giveBack(*taken);
                announce(*planned->settled);
                completion(*planned->settled);
                return;
            }
            beginPrepared(std::move(planned->prepared), std::move(completion), taken);
        });
}

void CleanupCoordinator::cleanDeveloperFindings(std::vector<DeveloperFinding> findings, Deselect deselect,
                                                Completion completion) {
    std::vector<std::string> handedIn;
    handedIn.reserve(findings.size());
    for (const auto& finding : findings) handedIn.push_back(finding.id());
    // Every handed-in finding leaves the selection, whatever its entry says.
    auto handOff = [deselect = std::move(deselect), handedIn = std::move(handedIn),
                    completion = std::move(completion)](const CleanupOutcome& outcome) {
        if (deselect) deselect(handedIn);
        if (completion) completion(outcome);
    };
    if (!developerFindingsReady(findings)) {
        const CleanupOutcome outcome = CleanupOutcome::refusingAll(findings, CleanupOutcome::notReadyText);
        announce(outcome);
        handOff(outcome);
        return;
    }
    clean(developerCleanupRequests(findings), std::nullopt, std::move(handOff));
}

void CleanupCoordinator::announce(const CleanupOutcome& outcome) { announce(outcome, outcome); }

void CleanupCoordinator::announce(const CleanupOutcome& outcome, CleanupOutcome published) {
    if (series_) {
        series_->entries.insert(series_->entries.end(), outcome.entries.begin(), outcome.entries.end());
        return;
    }
    lastOutcome.set(std::move(published));
    outcomes.notify(outcome);
}

void CleanupCoordinator::beginSeries() { series_.emplace(); }

void CleanupCoordinator::addToSeries(const std::vector<CleanupEntryOutcome>& entries) {
    if (series_) series_->entries.insert(series_->entries.end(), entries.begin(), entries.end());
}

CleanupOutcome CleanupCoordinator::endSeries(const std::vector<CleanupEntryOutcome>& entries) {
    addToSeries(entries);
    CleanupOutcome merged = series_ ? std::move(*series_) : CleanupOutcome{.entries = entries};
    series_.reset();
    announce(merged);
    return merged;
}

CleanupCoordinator::PreparedRun CleanupCoordinator::prepareRun(std::vector<CleanupRequest> requests,
                                                               std::optional<FileURL> application,
                                                               std::vector<CleanupEntryOutcome> refused) {
    PreparedRun prepared;
    prepared.run = std::make_shared<CleanupRun>();
    prepared.run->refused = std::move(refused);
    prepared.handedIn.reserve(requests.size());
    for (const auto& request : requests) prepared.handedIn.push_back(request.url);
    auto refuse = [&](std::string message) {
        prepared.refusal = std::move(message);
        return std::move(prepared);
    };

    // Retained keepers agree.
    FilePolicy::Keepers keepers;
    for (const auto& request : requests) {
        for (const auto& [path, identity] : request.requiredKeepers) {
            auto [it, inserted] = keepers.emplace(path, identity);
            if (!inserted && it->second != identity)
                return refuse("Retained comparison photo identities disagree. Analyze again.");
        }
    }
    // No keeper inside the selection.
    if (!keepers.empty()) {
        PathMatcher selected;
        for (const auto& request : requests) selected.insert(request.url.path);
        for (const auto& [path, identity] : keepers) {
            if (selected.contains(path)) return refuse("The selection contains a retained comparison photo.");
        }
    }

    // Owner paths of every request, accepted or not.
    for (const auto& request : requests) {
        if (request.ownerBundleID) prepared.ownerPaths[*request.ownerBundleID].insert(request.url.path);
        for (const auto& owner : request.ownerBundleIDs) prepared.ownerPaths[owner].insert(request.url.path);
    }

    // Shallowest first, screen order within a depth.
    std::vector<std::pair<std::size_t, std::size_t>> ordered;  // depth, request index
    ordered.reserve(requests.size());
    for (std::size_t i = 0; i < requests.size(); ++i) ordered.emplace_back(depth(requests[i].url.path), i);
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

    // Requests with a project folder are matched against the accepted ones below: their locations are kept.
    std::vector<std::pair<FileURL, FileURL>> projects;  // request location, project root
    for (const auto& request : requests)
        if (request.projectRoot) projects.emplace_back(request.url, *request.projectRoot);

    // A request at or inside an accepted one goes with it.
    CleanupRun& run = *prepared.run;
    run.requests.reserve(requests.size());
    PathMatcher accepted;
    for (const auto& [depth, index] : ordered) {
        const std::string& path = requests[index].url.path;
        if (accepted.contains(path)) continue;
        accepted.insert(path);
        run.requests.push_back(std::move(requests[index]));
    }

    // The uninstalled application first.
    if (application) {
        auto it = std::find_if(run.requests.begin(), run.requests.end(), [&](const CleanupRequest& request) {
            return UnicodeText::canonicallyEqual(request.url.path, application->path);
        });
        if (it != run.requests.end()) std::rotate(run.requests.begin(), it, it + 1);
    }

    // Keepers travel with every request.
    if (!keepers.empty())
        for (auto& request : run.requests) request.requiredKeepers = keepers;

    // Requests with a project folder, under the accepted request that holds them.
    if (!projects.empty()) {
        std::map<std::string, std::string> index;
        for (const auto& request : run.requests)
            index.emplace(NormalizedPath::normalize(request.url.path), request.url.path);
        for (const auto& [url, projectRoot] : projects) {
            FileURL location = url;
            while (true) {
                auto hit = index.find(NormalizedPath::normalize(location.path));
                if (hit != index.end()) {
                    if (hit->second != projectRoot.path) run.nestedProjects[hit->second].emplace_back(url, projectRoot);
                    break;
                }
                if (location.path.empty() || location.path == "/") break;
                location = location.deletingLastPathComponent();
            }
        }
    }

    // Totals.
    for (const auto& request : run.requests) {
        const std::int64_t bytes = positive(request.bytes);
        run.bytesTotal = bytes > INT64_MAX - run.bytesTotal ? INT64_MAX : run.bytesTotal + bytes;
    }
    run.application = std::move(application);
    return prepared;
}

void CleanupCoordinator::cleanWith(std::vector<CleanupRequest> requests, std::optional<FileURL> application,
                                   std::vector<CleanupEntryOutcome> refused, Completion completion) {
    // Nothing to do.
    if (requests.empty()) {
        completion(CleanupOutcome{});
        return;
    }
    beginPrepared(
        std::make_shared<PreparedRun>(prepareRun(std::move(requests), std::move(application), std::move(refused))),
        std::move(completion));
}

void CleanupCoordinator::beginPrepared(std::shared_ptr<PreparedRun> prepared, Completion completion,
                                       std::optional<OperationLock::Token> taken) {
    auto refuse = [&](const std::string& message, bool publish) {
        CleanupOutcome outcome;
        outcome.entries.reserve(prepared->handedIn.size() + prepared->run->refused.size());
        for (const auto& url : prepared->handedIn) outcome.entries.push_back({url, CleanupStatus::blocked, message, 0});
        outcome.entries.insert(outcome.entries.end(), prepared->run->refused.begin(), prepared->run->refused.end());
        // A series collects every part, also one turned away at the lock.
        if (publish || series_) announce(outcome);
        completion(outcome);
    };
    if (prepared->refusal) {
        if (taken) giveBack(*taken);
        return refuse(*prepared->refusal, true);
    }
    // The lock, held by the run itself.
    const auto token = taken ? taken : beginExternalOperation();
    if (!token) return refuse("Another operation is still processing files.", false);
    // A new run has no outcome until it ends.
    lastOutcome.set(std::nullopt);
    requiredOwnerPaths_ = std::move(prepared->ownerPaths);

    // Run state.
    std::shared_ptr<Run> run = std::move(prepared->run);
    run->token = token;
    run->completion = std::move(completion);
    run->work = std::make_shared<CleanupWork>();
    cancellationRequested.set(false);
    work_ = run->work;
    run_ = run;
    cleanupStartedAt_ = now();
    fileActivity.set("");
    currentLocation.set("");
    checkingManifest.set(true);
    report(CleanupProgress{CleanupProgress::Phase::checking, 0, static_cast<std::int64_t>(run->requests.size()), 0,
                           run->bytesTotal});

    // The stall watcher and the run.
    startWatcher();
    lifetime_.poster(executor_)([this, run] { steps_.start(run); });
}

// Finishing a run

namespace {

struct ItemCounts {
    std::int64_t deleted = 0;
    std::int64_t stayed = 0;
};

// The history counts what the person chose: the parts of one chosen item count once, as deleted when any part went.
// Every entry of the outcome is the one recorded under its request's path, so the run's map of them holds each
// distinct path once: counted as it stands, without a set of every path.
ItemCounts itemCounts(const CleanupRun& run) {
    std::map<std::string_view, std::string_view> itemOf;
    for (const auto& request : run.requests)
        if (request.chosenItem) itemOf.emplace(request.url.path, *request.chosenItem);
    ItemCounts counts;
    std::map<std::string_view, bool> items;  // a chosen item, and whether any part of it went
    for (const auto& [path, entry] : run.outcomes) {
        const bool deleted = entry.status == CleanupStatus::deleted;
        if (const auto found = itemOf.find(path); found != itemOf.end()) {
            items[found->second] |= deleted;
            continue;
        }
        (deleted ? counts.deleted : counts.stayed) += 1;
    }
    for (const auto& [item, deleted] : items) (deleted ? counts.deleted : counts.stayed) += 1;
    return counts;
}

}  // namespace

// The outcome's entries in request order, with what the entry refused before the run after them, and the
// history's figures of the run's own entries.
struct CleanupCoordinator::FinishedList {
    std::vector<CleanupEntryOutcome> entries;
    // The same entries for the published last outcome, which keeps its own: copied here, not in the window's turn.
    std::vector<CleanupEntryOutcome> published;
    std::int64_t deletedItems = 0;
    std::int64_t stayedItems = 0;
    std::int64_t deletedBytes = 0;
};

CleanupCoordinator::FinishedList CleanupCoordinator::finishedList(const Run& run) {
    FinishedList list;
    list.entries.reserve(run.requests.size() + run.refused.size());
    for (const auto& request : run.requests) {
        auto it = run.outcomes.find(request.url.path);
        if (it == run.outcomes.end()) continue;
        list.entries.push_back(it->second);
        if (it->second.status == CleanupStatus::deleted)
            list.deletedBytes = SaturatingMath::addBytes(list.deletedBytes, it->second.bytes);
    }
    list.entries.insert(list.entries.end(), run.refused.begin(), run.refused.end());
    const ItemCounts counts = itemCounts(run);
    list.deletedItems = counts.deleted;
    list.stayedItems = counts.stayed;
    return list;
}

void CleanupCoordinator::finish(std::shared_ptr<Run> run) {
    if (run->finished) return;
    run->finished = true;
    // Once a run has ended nothing else touches its records, and no stop is taken any more: the requests a stop left
    // unanswered and the list of tens of thousands of entries are made on a worker, and the window's turn that
    // delivers the outcome only completes it.
    const bool stopped = cancellationRequested.get();
    auto list = std::make_shared<FinishedList>();
    OutcomeWork work = prepareAnnouncement && !series_ ? prepareAnnouncement() : nullptr;
    auto beforeAnnouncing = std::make_shared<std::function<void()>>();
    background(
        [run, list, stopped, work = std::move(work), beforeAnnouncing] {
            if (stopped) {
                for (const auto& request : run->requests) {
                    if (!run->outcomes.count(request.url.path))
                        run->record(request, CleanupStatus::cancelled,
                                    "Not deleted: cleanup stopped before this item started.");
                }
            }
            *list = finishedList(*run);
            list->published = list->entries;
            if (work) *beforeAnnouncing = work(list->entries);
        },
        [this, run, list, beforeAnnouncing] { deliver(run, std::move(*list), std::move(*beforeAnnouncing)); });
}

void CleanupCoordinator::deliver(const std::shared_ptr<Run>& run, FinishedList list,
                                 std::function<void()> beforeAnnouncing) {
    CleanupOutcome outcome;
    outcome.entries = std::move(list.entries);
    CleanupOutcome published{.id = outcome.id, .entries = std::move(list.published)};

    requiredOwnerPaths_.clear();
    stopWatcher();
    report(std::nullopt);
    work_.reset();
    run_.reset();
    fileActivity.set("");
    currentLocation.set("");
    cancellationRequested.set(false);

    // What the entry refused before the run follows the run's own entries; the history counts only the run's.
    appendHistory(CleanupRecord(CleanupRecord::Kind::deleted, list.deletedItems,
                                std::max<std::int64_t>(list.deletedBytes, 0), list.stayedItems));
    if (beforeAnnouncing && !series_) beforeAnnouncing();
    announce(outcome, std::move(published));
    endExternalOperation(*run->token);
    if (run->completion) run->completion(std::move(outcome));
    // A large run's per-item records, policies and the outcome the completion did not keep take long to free: a
    // worker frees them, not the window's turn. Then the pages the run's threads freed go back, or each heap keeps
    // its share resident after the run.
    auto records = std::make_shared<CleanupRun>();
    records->requests = std::move(run->requests);
    records->outcomes = std::move(run->outcomes);
    records->prepared = std::move(run->prepared);
    records->reviewedItems = std::move(run->reviewedItems);
    records->nestedProjects = std::move(run->nestedProjects);
    background(
        [records = std::move(records), entries = std::move(outcome.entries)]() mutable {
            records.reset();
            std::vector<CleanupEntryOutcome>().swap(entries);
        },
        [] { HeapGrowth::giveBackFreePages(); });
}

// Keepers, inspected storage and history

FilePolicy CleanupCoordinator::currentPolicy() const {
    FilePolicy policy(providers_.exclusions(), keepers_, home_);
    policy.setDeveloperRecognizer(providers_.developerRecognizer);
    policy.systemJunkClassifier = [](const FileURL& item, const FileURL& library) {
        return SystemJunk::kind(item, library).has_value();
    };
    policy.inspectionOnlyRoots.assign(inspectedStorageRoots_.begin(), inspectedStorageRoots_.end());
    return policy;
}

void CleanupCoordinator::recordInspectedStorage(const InspectedStorageScan& scan) {
    if (!scan.deep) return;
    // Only an entry at or above a root kept so far decides anything about it: the others are passed over at one
    // lookup each, so a scan of tens of thousands of locations builds no matcher of them all.
    const PathMatcher kept(std::vector<std::string>(inspectedStorageRoots_.begin(), inspectedStorageRoots_.end()));
    PathMatcher measured;
    PathMatcher unavailable;
    for (const auto& entry : scan.coverage) {
        if (!kept.isAncestor(entry.url.path)) continue;
        if (entry.state == CoverageState::measured || entry.state == CoverageState::partial)
            measured.insert(entry.url.path);
        if (entry.state == CoverageState::unavailable) unavailable.insert(entry.url.path);
    }
    std::set<std::string> roots;
    for (const auto& root : inspectedStorageRoots_) {
        if (measured.contains(root) && !unavailable.contains(root)) continue;
        roots.insert(root);
    }
    for (const auto& location : scan.inspectionOnly) roots.insert(location.path);
    inspectedStorageRoots_ = std::move(roots);
    inspectedStorageMatcher_ =
        PathMatcher(std::vector<std::string>(inspectedStorageRoots_.begin(), inspectedStorageRoots_.end()));
}

bool CleanupCoordinator::updateKeepers(const std::vector<DuplicateGroup>& groups) {
    if (busy.get()) return false;
    FilePolicy::Keepers keepers;
    for (const auto& group : groups) {
        if (group.files.empty()) continue;
        keepers.emplace(group.keeper().url.path, group.keeper().identity);
    }
    keepers_ = std::move(keepers);
    return true;
}

void CleanupCoordinator::changeKeeper(const DuplicateGroup& group, std::string path,
                                      std::function<void(const DuplicateGroup&)> update, OperationLock::Token token) {
    auto result = std::make_shared<std::optional<DuplicateGroup>>();
    auto failure = std::make_shared<std::string>();
    background(
        [group, path = std::move(path), result, failure] {
            try {
                *result = group.selectingKeeper(path);
            } catch (const std::exception& error) {
                *failure = error.what();
            }
        },
        [this, group, result, failure, update = std::move(update), token] {
            if (*result && !group.files.empty() && !(*result)->files.empty()) {
                keepers_.erase(group.keeper().url.path);
                keepers_[(*result)->keeper().url.path] = (*result)->keeper().identity;
                if (update) update(**result);
            } else {
                CleanupOutcome outcome;
                const FileURL keeper = group.files.empty() ? FileURL() : group.keeper().url;
                outcome.entries.push_back({keeper, CleanupStatus::blocked, "Keeper unchanged: " + *failure, 0});
                announce(outcome);
            }
            endExternalOperation(token);
        });
}

void CleanupCoordinator::keepDamagedHistory(const std::string& damage) {
    historyWritable_ = false;
    historyMessage.set(std::string(historyUnreadableText) + damage);
}

void CleanupCoordinator::appendHistory(const CleanupRecord& record) {
    if (record.itemCount <= 0 || !historyDirectory_ || !historyWritable_) return;
    // An archive damaged since the start is kept as it is too, not reported as a failed save.
    if (auto stored = CleanupHistory::tryLoad(*historyDirectory_); stored.damage)
        return keepDamagedHistory(*stored.damage);
    try {
        history.set(CleanupHistory::append(record, *historyDirectory_));
        if (historyMessage.get()) historyMessage.set(std::nullopt);
    } catch (const std::exception& error) {
        historyMessage.set(std::string(historyNotSavedText) + error.what());
    }
}

void CleanupCoordinator::recordToolCleanup(std::int64_t bytes) {
    if (bytes < 1) return;
    appendHistory(CleanupRecord(CleanupRecord::Kind::deleted, 1, bytes, 0));
}

}  // namespace sorvel
