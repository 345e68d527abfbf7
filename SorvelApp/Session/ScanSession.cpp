/*
 * Runs folder scans and duplicate analyses on workers and applies their results on the main
 * thread, where the observable state lives. A scan goes from startScan through startFolderScanTask
 * to a worker, whose posted result ends in applyResult or fail. Finished cleanups enter through
 * handleCleanupOutcome, which queues a refresh that takes the same way. Each start or cancellation
 * draws a new generation, and posted work carrying an older one is dropped, so late results cannot
 * overwrite newer state. Posted work reaches the session through a weak pointer to self_, which
 * the destructor resets first.
 */
#include "SorvelApp/Session/ScanSession.h"

#include "SorvelApp/Session/SessionWorkers.h"
#include "SorvelApp/Telemetry/SorvelTelemetry.h"
#include "SorvelScanner/Cleanup/CleanupCoordinator.h"
#include "SorvelScanner/Duplicates/DuplicateFinder.h"
#include "SorvelScanner/Policy/FilePolicy.h"
#include "SorvelScanner/ProtectedDataAccess/ProtectedDataGate.h"
#include "SorvelScanner/ReviewedDeletion/ReviewPlan.h"
#include "SorvelScanner/Scanning/NodeLookup.h"
#include "SorvelScanner/Scanning/ScanError.h"
#include "model/CleanupHistory.h"
#include "model/ScanHistory.h"
#include "platform/CancellationError.h"
#include "platform/MainThreadExecutor.h"
#include "platform/UserDefaults.h"
#include "platform/UserDirectories.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <utility>

namespace sorvel {

// A running piece of session work: the main thread marks it cancelled, its worker sees the stop.
struct ScanSession::Task {
    // Set and read on the main thread only, which is why a plain bool is enough.
    bool cancelled = false;
    // Replaced by the source that the worker's start returns. A queued refresh has no worker, so
    // for it only the flag counts.
    std::stop_source stop;

    // Both halves are needed: the stop asks a running worker to end early, and the flag drops a
    // result that is already posted.
    void cancel() {
        cancelled = true;
        stop.request_stop();
    }
};

namespace {

constexpr std::string_view exclusionsKey = "exclusions";

// Resolves links, so that the root can be compared with other paths as text. A folder that cannot
// be resolved is returned unchanged, and the scan then reports the error.
FileURL resolvedFolder(const FileURL& folder) {
    // With a null buffer realpath allocates the result, which the caller has to free.
    char* resolved = ::realpath(folder.path.c_str(), nullptr);
    if (resolved == nullptr) return folder;
    FileURL url(resolved, true);
    std::free(resolved);
    return url;
}

ScanProgress startingProgress(const FileURL& root) {
    return ScanProgress{.nodesDiscovered = 0, .bytesDiscovered = 0, .currentDirectory = root.path, .isComplete = false};
}

// An exception_ptr shows its type only when rethrown, so the catch clauses do the sorting. It must
// hold an exception. A ScanError counts only with the code cancelled.
bool isCancellation(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const ScanError& scanError) {
        return scanError.code() == ScanError::Code::cancelled;
    } catch (const CancellationError&) {
        return true;
    } catch (...) {
        return false;
    }
}

// Something thrown that is no std::exception has no text of its own and gets a fixed one.
std::string localizedDescription(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& exception) {
        return exception.what();
    } catch (...) {
        return "An unknown error occurred.";
    }
}

}  // namespace

// Null defaults or telemetry select the shared instances. A cleanup engine that is passed in is
// used as it is; historiesEnabled then concerns the scan history only, and postNotification goes
// unused.
ScanSession::ScanSession(MainThreadExecutor& executor, OperationLock& operationLock,
                         std::shared_ptr<CleanupCoordinator> cleanup, bool historiesEnabled, VolumeScanner scanner,
                         UserDefaults* defaults, SorvelTelemetry* telemetry, CleanupCoordinator::Post postNotification)
    : executor_(executor),
      operationLock_(operationLock),
      defaults_(defaults != nullptr ? *defaults : UserDefaults::standard()),
      telemetry_(telemetry != nullptr ? *telemetry : SorvelTelemetry::shared()),
      cleanup_(std::move(cleanup)),
      catalog_(defaults_),
      scanner_(std::move(scanner)),
      generation_(Uuid::random()),
      duplicateGeneration_(Uuid::random()),
      workers_(std::make_unique<SessionWorkers>()),
      self_(std::make_shared<ScanSession*>(this)) {
    // Comes before the observation, which needs an engine to attach to.
    makeCleanupEngine(historiesEnabled, std::move(postNotification));
    observeCleanupEngine();

    historyWritable_ = historiesEnabled;
    if (historiesEnabled) {
        try {
            history = ScanHistory::load(ScanHistory::directory());
        } catch (const std::exception& error) {
            // From here on applyResult records no summaries, so the unreadable file stays as it
            // is.
            historyWritable_ = false;
            serviceMessage = std::string("Scan history could not be read and will not be overwritten: ") + error.what();
        }
    }
}

// self_ goes first, so queued callbacks find an expired pointer. Locking that pointer does not
// keep the session alive, since it owns only a pointer to it; the callbacks and this destructor
// therefore have to run on the same thread.
ScanSession::~ScanSession() {
    self_.reset();
    cleanupObservation_.reset();
    cleanupBusyObservation_.reset();
    workers_.reset();
}

// MARK: engine

void ScanSession::makeCleanupEngine(bool historiesEnabled, CleanupCoordinator::Post post) {
    if (cleanup_) return;
    std::optional<FileURL> historyDirectory;
    // Without histories the directory stays empty, and the engine is made without a place for its
    // history.
    if (historiesEnabled) historyDirectory = CleanupHistory::directory();
    cleanup_ = std::make_shared<CleanupCoordinator>(
        homeDirectory(), ScanHistory::directory().appending("Relocations", true), historyDirectory,
        CleanupCoordinator::Providers{}, operationLock_, executor_, std::move(post));
    if (historyDirectory) {
        // An unreadable cleanup history starts empty; the engine refuses to overwrite it on its own.
        try {
            cleanup_->history = CleanupHistory::load(*historyDirectory);
        } catch (const std::exception&) {}
    }
}

void ScanSession::observeCleanupEngine() {
    // The engine is shared and can outlive the session, so its callbacks hold only the weak
    // pointer.
    std::weak_ptr<ScanSession*> weak = self_;
    cleanupObservation_ = cleanup_->lastOutcome.observeChanges([weak](const std::optional<CleanupOutcome>& outcome) {
        const auto self = weak.lock();
        if (self && outcome) (*self)->handleCleanupOutcome(*outcome);
    });
    // An outcome can arrive while the engine is still busy. The refresh queued for it then returns
    // without starting and stays pending, and the end of the busy state schedules it again.
    cleanupBusyObservation_ = cleanup_->busy.observeChanges([weak](bool busy) {
        const auto self = weak.lock();
        if (self && !busy) (*self)->scheduleFolderRefresh();
    });
}

bool ScanSession::cleanupBusy() const { return cleanup_->busy.get(); }

// The empty list drops the keepers of the earlier analysis, which do not belong to the next tree.
// While a cleanup runs they are left alone.
void ScanSession::clearKeepersIfIdle() {
    if (!cleanup_->busy.get()) cleanup_->updateKeepers({});
}

FileURL ScanSession::cleanupHome() const { return cleanup_->home(); }

// False means that the engine did not take the keepers; applyDuplicateAnalysis then does not
// publish the groups.
bool ScanSession::recordKeepers(const std::vector<DuplicateGroup>& groups) { return cleanup_->updateKeepers(groups); }

// MARK: folder scans

std::vector<std::string> ScanSession::exclusionsSetting() const {
    return defaults_.stringArrayForKey(exclusionsKey).value_or(std::vector<std::string>{});
}

// Replaces whatever the session shows or runs. While a cleanup runs it returns without changing
// anything, so a caller that needs to know has to look at the state itself.
void ScanSession::startScan(const FileURL& folder) {
    if (cleanupBusy()) return;

    // A full scan makes a queued or running refresh pointless, so its task, snapshot, changed
    // paths and focus are dropped together.
    if (pendingCleanupRefresh_) pendingCleanupRefresh_->cancel();
    pendingCleanupRefresh_.reset();
    pendingFolderRefresh_.reset();
    activeFolderRefresh_.reset();
    pendingCleanupFocus_.reset();

    const FileURL root = resolvedFolder(folder);

    // Saved for cancelScan, and only when a finished tree is on show. With tree A shown, a start
    // of B followed by a start of C saves nothing the second time, so cancelling C brings back A.
    // The selection is not saved.
    if (store.get() && !isScanning.get()) {
        previousResults_ = PreviousResults{.store = store.get(),
                                           .kinds = kinds.get(),
                                           .kindColors = kindColors.get(),
                                           .scanRootID = scanRootID.get(),
                                           .treemapRootID = treemapRootID.get(),
                                           .unreadableCount = unreadableCount.get(),
                                           .url = lastScannedURL.get(),
                                           .summaryID = currentSummaryID.get()};
    }

    // Ends the operation of a scan that is being replaced before its handle is overwritten.
    telemetry_.finishOperation(scanAnalyticsOperation_, TelemetryOperationStatus::cancelled);
    scanAnalyticsOperation_ = telemetry_.startOperation(SorvelFeature::explore, SorvelOperation::folderScan);

    currentSummaryID = std::nullopt;

    if (scanTask_) scanTask_->cancel();

    cancelDuplicateAnalysis();
    // Cleared here, which is why scanForDuplicates sets it after calling this method.
    comparesAfterScan = false;
    // Follows the cancellation, which would otherwise leave a running analysis marked as
    // cancelled.
    duplicateAnalysisState = DuplicateAnalysisState::notStarted;
    duplicates.set({});
    duplicateFilesChecked = 0;
    duplicateSkippedCount = 0;

    clearKeepersIfIdle();

    store = nullptr;
    kinds.set({});
    kindColors.set({});
    unreadableCount = 0;
    protectedSkips.set({});
    scanRootID = invalidNodeID;
    treemapRootID = invalidNodeID;

    // From here on, reports and results of the earlier scan no longer match. The task started
    // below takes its copy of this value.
    generation_ = Uuid::random();

    lastScannedURL = root;
    errorMessage = std::nullopt;
    isScanning = true;
    progress = startingProgress(root);
    selection = invalidNodeID;
    highlightedKinds.set({});

    // Kept as a member because the summary records the list this tree was scanned with, and a
    // later refresh passes it on as the previous one.
    scanExclusions_ = exclusionsSetting();
    startFolderScanTask(
        root, generation_,
        [root, scanner = scanner_, exclusions = scanExclusions_](const ScanProgressFunction& relay,
                                                                 std::stop_token stop, ProtectedDataGate* gate) {
            // usedFullScan is what lets applyResult record the scan in the history.
            return SelectiveScanRefreshResult{.store = scanner.scan(root, exclusions, relay, stop, gate),
                                              .rescannedRoots = {root},
                                              .usedFullScan = true};
        });
}

// The returned function is called on the worker side and touches no session state itself; it posts
// each report to the main thread.
ScanProgressFunction ScanSession::progressRelay(const Uuid& generation) {
    MainThreadExecutor* executor = &executor_;
    std::weak_ptr<ScanSession*> weak = self_;
    return [executor, weak, generation](const ScanProgress& report) {
        executor->post([weak, generation, report] {
            const auto self = weak.lock();
            if (!self) return;
            ScanSession& session = **self;
            // isScanning stops a report that arrives after its own scan has ended, the generation
            // one that belongs to an earlier scan.
            if (session.isScanning.get() && session.generation_ == generation) session.progress = report;
        });
    };
}

// Shared by full scans and refreshes, which differ only in the function passed as scan. The worker
// gets copies of all it needs, and the session is touched only in the posted closures.
void ScanSession::startFolderScanTask(const FileURL& root, const Uuid& generation, FolderScan scan) {
    auto task = std::make_shared<Task>();
    scanTask_ = task;
    MainThreadExecutor* executor = &executor_;
    std::weak_ptr<ScanSession*> weak = self_;
    // Fixed at the start: switching the mode during the scan changes neither the classification
    // nor the summary of its result.
    const SizeMode mode = sizeMode.get();
    const FileURL home = cleanupHome();
    // The worker takes its stop token as an argument and does not read task->stop, which is
    // assigned only when start has returned.
    task->stop = workers_->start([executor, weak, task, generation, mode, home, root, scan = std::move(scan),
                                  relay = progressRelay(generation)](std::stop_token stop) {
        try {
            auto [result, skips] =
                ProtectedDataGate::folderScan(home, root, [&](const std::shared_ptr<ProtectedDataGate>& gate) {
                    return scan(relay, stop, gate.get());
                });
            executor->post([weak, task, generation, mode, result = std::move(result), skips = std::move(skips)] {
                // Checked when the closure runs and not when it is posted, because the scan can be
                // cancelled or replaced in between.
                if (task->cancelled) return;
                const auto self = weak.lock();
                if (!self) return;
                ScanSession& session = **self;
                if (session.generation_ != generation) return;
                // The result covers the changed paths of the refresh, so the next cleanup starts
                // from the new tree and not from the old snapshot.
                session.activeFolderRefresh_.reset();
                session.applyResult(result.store, mode, result.usedFullScan);
                session.protectedSkips = skips;
            });
        } catch (...) {
            // A stop comes with a new generation, so a cancelled scan's failure is dropped here too.
            executor->post([weak, generation, error = std::current_exception()] {
                const auto self = weak.lock();
                if (!self) return;
                ScanSession& session = **self;
                if (session.generation_ != generation) return;
                session.activeFolderRefresh_.reset();
                session.fail(error);
            });
        }
    });
}

// Everything that describes the tree is in place before isScanning turns false. recordsHistory is
// false for a refresh that did not scan the whole folder.
void ScanSession::applyResult(std::shared_ptr<NodeStore> tree, SizeMode mode, bool recordsHistory) {
    store = tree;
    kinds = catalog_.classify(*tree, mode);
    kindColors = catalog_.colorArray();

    const NodeID root = tree->root();
    scanRootID = root;
    treemapRootID = root;
    selection = invalidNodeID;

    // From now on cancelScan has nothing to bring back, so calling it later leaves this tree on
    // show.
    previousResults_.reset();

    // Finds the deepest folder of the old focus that still exists. With the focus on /r/a/b/c and
    // a/b removed, it tries /r/a/b/c, then /r/a/b, and settles on /r/a.
    if (pendingFocus_) {
        const std::string rootPath = tree->url(root).path;
        FileURL candidate(pendingFocus_->treemap, true);
        // The climb ends where the candidate leaves the scanned folder; if nothing was found by
        // then, the root set above stays.
        while (FilePolicy::contains(rootPath, candidate.path)) {
            const std::optional<NodeID> node = NodeLookup::nodeID(candidate.path, *tree);
            if (node && tree->isDirectory(*node)) {
                treemapRootID = *node;
                break;
            }
            const FileURL parent = candidate.deletingLastPathComponent();
            // A path that is its own parent cannot climb any further, and the loop would not end.
            if (parent.path == candidate.path) break;
            candidate = parent;
        }
        // The selection does not climb: when its path is gone nothing is selected, and the root
        // itself is not selected either.
        if (pendingFocus_->selection) {
            const std::optional<NodeID> node = NodeLookup::nodeID(*pendingFocus_->selection, *tree);
            if (node && *node != root) selection = *node;
        }
    }
    // Used once, so the next scan does not jump to an old place.
    pendingFocus_.reset();

    std::int64_t unreadable = 0;
    for (NodeID id = 0; id < tree->count(); ++id) {
        if (tree->flags(id).contains(FileFlags::unreadable)) ++unreadable;
    }
    unreadableCount = unreadable;

    telemetry_.finishOperation(scanAnalyticsOperation_, TelemetryOperationStatus::succeeded,
                               {{"result_count", SorvelTelemetryProperty::number(tree->count())},
                                {"unreadable_count", SorvelTelemetryProperty::number(unreadable)}});
    scanAnalyticsOperation_.reset();

    isScanning = false;
    progress = std::nullopt;
    errorMessage = std::nullopt;

    // A summary needs the inode of the root, so a tree without a root identity is not recorded.
    const std::optional<FileIdentity> rootIdentity = tree->identity(root);
    if (recordsHistory && historyWritable_ && rootIdentity) recordSummary(*tree, mode, rootIdentity->inode);

    // Comes last because analyzeDuplicates refuses to start while isScanning is true. The flag is
    // cleared first, so one request gives one analysis.
    if (comparesAfterScan.get()) {
        comparesAfterScan = false;
        analyzeDuplicates();
    }
}

// Relies on kinds, unreadableCount and scanExclusions_ already belonging to this tree, so
// applyResult calls it after setting them.
void ScanSession::recordSummary(const NodeStore& tree, SizeMode mode, std::uint64_t rootInode) {
    const NodeID root = tree.root();
    const FileURL rootURL = tree.url(root);
    std::string volume;
    // A volume that cannot be identified does not stop the summary, which then carries an empty
    // volume id.
    try {
        volume = ReviewPlan::volumeID(rootURL);
    } catch (const std::exception&) {
        volume.clear();
    }

    // Kinds that share a name are added up under that name.
    SizeTable categories;
    // The catalogue is shared across scans: only kinds met in this tree are this scan's categories.
    for (const FileKind& kind : kinds.get())
        if (kind.fileCount > 0 || kind.totalSize > 0) categories[kind.name] += kind.totalSize;

    std::vector<NodeID> folders;
    // Only folders directly below the root are listed.
    for (NodeID child : tree.childIDs(root)) {
        if (tree.isDirectory(child)) folders.push_back(child);
    }
    // The stable sort keeps folders of equal size in tree order, so the cut below treats ties by
    // that order.
    std::stable_sort(folders.begin(), folders.end(),
                     [&](NodeID a, NodeID b) { return tree.aggregatedSize(a, mode) > tree.aggregatedSize(b, mode); });
    // Of 25 folders, for example, the 5 smallest are left out.
    if (folders.size() > 20) folders.resize(20);
    SizeTable folderSizes;
    for (NodeID folder : folders) folderSizes[tree.name(folder)] += tree.aggregatedSize(folder, mode);

    ScanSummary summary(rootURL.path, volume, rootInode, std::string(ScanSummary::modeName(mode)), scanExclusions_,
                        unreadableCount.get(), tree.aggregatedSize(root, mode), std::move(categories),
                        std::move(folderSizes));
    // Read before the summary is moved into the list.
    currentSummaryID = summary.id;

    std::vector<ScanSummary> summaries;
    summaries.reserve(history->size() + 1);
    summaries.push_back(std::move(summary));
    for (const ScanSummary& earlier : history.get()) {
        // The new summary already counts towards the limit, so a full history loses its oldest
        // entry.
        if (summaries.size() >= ScanHistory::limit) break;
        summaries.push_back(earlier);
    }
    history = std::move(summaries);

    // If the save fails, the list in memory stays and so does the permission to write; the next
    // recorded scan saves the whole list again.
    try {
        ScanHistory::save(history.get(), ScanHistory::directory());
    } catch (const std::exception& error) {
        serviceMessage = std::string("History was not saved: ") + error.what();
    }
}

void ScanSession::fail(std::exception_ptr error) {
    const bool cancelled = isCancellation(error);
    telemetry_.finishOperation(scanAnalyticsOperation_,
                               cancelled ? TelemetryOperationStatus::cancelled : TelemetryOperationStatus::failed);
    scanAnalyticsOperation_.reset();

    // Unlike a cancellation, a failure does not bring back the earlier tree: the session stays
    // empty and shows the error.
    previousResults_.reset();
    pendingFocus_.reset();

    comparesAfterScan = false;
    isScanning = false;
    progress = std::nullopt;

    // A cancellation leaves this empty, and the assignment at the end then also clears an older
    // error.
    std::optional<std::string> message;
    try {
        std::rethrow_exception(error);
    } catch (const ScanError& scanError) {
        if (scanError.code() == ScanError::Code::cannotOpenRoot)
            message =
                "Couldn't open " + scanError.path() + ". Check that it exists and you have permission to read it.";
    } catch (const CancellationError&) {
    } catch (...) {
        message = "Scan failed: " + localizedDescription(error);
    }
    errorMessage = message;
}

// Outside a scan there are no saved results, since applyResult and fail drop them, so the tree on
// show stays.
void ScanSession::cancelScan() {
    telemetry_.finishOperation(scanAnalyticsOperation_, TelemetryOperationStatus::cancelled);
    scanAnalyticsOperation_.reset();

    comparesAfterScan = false;
    // Needed besides the task's flag, because progress reports and failures are checked against
    // the generation alone.
    generation_ = Uuid::random();

    if (scanTask_) scanTask_->cancel();
    scanTask_.reset();

    isScanning = false;
    progress = std::nullopt;

    // Forgets every refresh, waiting or running; a caller that still needs its data has to copy it
    // first.
    pendingFocus_.reset();
    activeFolderRefresh_.reset();
    if (pendingCleanupRefresh_) pendingCleanupRefresh_->cancel();
    pendingCleanupRefresh_.reset();
    pendingFolderRefresh_.reset();
    pendingCleanupFocus_.reset();

    // The tree goes back together with its ids, kinds and folder, because ids fit only their own
    // tree. If nothing was saved, the session stays empty and keeps the cancelled folder as the
    // last one.
    if (previousResults_) {
        PreviousResults previous = std::move(*previousResults_);
        previousResults_.reset();
        store = std::move(previous.store);
        kinds = std::move(previous.kinds);
        kindColors = std::move(previous.kindColors);
        scanRootID = previous.scanRootID;
        treemapRootID = previous.treemapRootID;
        unreadableCount = previous.unreadableCount;
        lastScannedURL = std::move(previous.url);
        currentSummaryID = previous.summaryID;
    }
    previousResults_.reset();
}

// MARK: navigation and display state

void ScanSession::select(NodeID id) {
    const auto& tree = store.get();
    // An id outside the tree is ignored and the current selection stays.
    if (!tree || id < 0 || id >= tree->count()) return;
    selection = id;
}

void ScanSession::zoom(NodeID into) {
    const auto& tree = store.get();
    if (!tree || into < 0 || into >= tree->count()) return;
    // Files and folders without any size in the current mode would give an empty treemap. The
    // check comes before the telemetry, so a refused zoom is not counted.
    if (!tree->isDirectory(into) || tree->aggregatedSize(into, sizeMode.get()) <= 0) return;
    telemetry_.trackFeatureAction(SorvelFeature::explore, TelemetryAction::zoomIn);
    treemapRootID = into;
    selection = into;
}

void ScanSession::zoomOut() {
    const auto& tree = store.get();
    if (!tree || treemapRootID.get() == scanRootID.get() || treemapRootID.get() == invalidNodeID) return;
    telemetry_.trackFeatureAction(SorvelFeature::explore, TelemetryAction::zoomOut);
    const NodeID parent = tree->parentID(treemapRootID.get());
    // The scan root is the fallback, so zooming out cannot leave the scanned folder. A parent that
    // is the scan root passes the check as well, since isAncestor counts a node as its own
    // ancestor.
    NodeID newRoot = scanRootID.get();
    if (parent != invalidNodeID && isAncestor(scanRootID.get(), parent)) newRoot = parent;
    treemapRootID = newRoot;
}

bool ScanSession::canZoomOut() const {
    return treemapRootID.get() != scanRootID.get() && treemapRootID.get() != invalidNodeID;
}

// Walks up from the second node, starting with that node itself, until it meets the first one or
// runs out of parents. Without a tree the answer is false.
bool ScanSession::isAncestor(NodeID ancestor, NodeID of) const {
    const auto& tree = store.get();
    if (!tree) return false;
    for (NodeID node = of; node != invalidNodeID; node = tree->parentID(node)) {
        // Checked at each step, before the id is used to look up a parent.
        if (node < 0 || node >= tree->count()) return false;
        if (node == ancestor) return true;
    }
    return false;
}

// To be called after sizeMode has been assigned. It recomputes the kinds and their colours and
// leaves the zoom and selection alone.
void ScanSession::sizeModeDidChange() {
    const auto& tree = store.get();
    if (!tree) return;
    telemetry_.trackFeatureAction(SorvelFeature::explore, TelemetryAction::sizeMode);
    kinds = catalog_.classify(*tree, sizeMode.get());
    kindColors = catalog_.colorArray();
}

std::string ScanSession::kindLabel(std::int32_t kindID) const {
    for (const FileKind& kind : kinds.get()) {
        if (kind.id == kindID) return kind.name;
    }
    return std::string(KindCatalog::unknownLabel);
}

// Replaces the highlight and does not add to it. With kinds 3 and 5 in the category, a highlight
// of {3} becomes {3, 5}, and the next call makes it empty. A category without kinds leaves an
// empty highlight in either case.
void ScanSession::toggleHighlight(KindCategory category) {
    std::set<std::int32_t> ids;
    for (const FileKind& kind : kinds.get()) {
        if (kind.category == category) ids.insert(kind.id);
    }
    highlightedKinds = highlightedKinds.get() == ids ? std::set<std::int32_t>{} : std::move(ids);
}

// With a whole category highlighted, this narrows the highlight to the one kind; only when that
// kind stands alone does it switch off.
void ScanSession::toggleHighlight(std::int32_t kindID) {
    const std::set<std::int32_t> only{kindID};
    highlightedKinds = highlightedKinds.get() == only ? std::set<std::int32_t>{} : only;
}

void ScanSession::setColor(ColorRGB8 color, std::int32_t kindID) {
    // The catalogue changes first, so the colour table read from it contains the new colour.
    catalog_.setColor(color, kindID);
    kindColors = catalog_.colorArray();
    std::vector<FileKind> updated = kinds.get();
    const auto entry =
        std::find_if(updated.begin(), updated.end(), [&](const FileKind& kind) { return kind.id == kindID; });
    // A kind that this tree does not contain has no entry to recolour, and kinds is then not
    // assigned at all.
    if (entry == updated.end()) return;
    entry->color = color;
    kinds = std::move(updated);
}

// Stores paths, because ids lose their meaning in the next tree. Without a valid treemap root
// there is no focus; a missing selection only leaves that part empty.
std::optional<ScanFocus> ScanSession::currentFocus(const NodeStore& in) const {
    const NodeID root = treemapRootID.get();
    if (root < 0 || root >= in.count()) return std::nullopt;
    ScanFocus focus{.treemap = in.url(root).path, .selection = std::nullopt};
    const NodeID selected = selection.get();
    if (selected >= 0 && selected < in.count()) focus.selection = in.url(selected).path;
    return focus;
}

void ScanSession::rescan(bool keepingFocus) {
    if (!lastScannedURL.get()) return;
    std::optional<ScanFocus> focus;
    // Taken before startScan, which clears the tree needed to turn ids into paths.
    if (keepingFocus && store.get()) focus = currentFocus(*store.get());
    // A copy, because startScan takes a reference and assigns lastScannedURL along the way.
    const FileURL folder = *lastScannedURL.get();
    startScan(folder);
    // Assigned even when empty, so a rescan without focus also drops one that an unfinished scan
    // left waiting.
    pendingFocus_ = std::move(focus);
}

// MARK: updates after cleanups

void ScanSession::handleCleanupOutcome(const CleanupOutcome& outcome) {
    // The leftovers, Home and Mac-wide junk controllers join here once they exist.
    std::vector<FileURL> changed;
    // An unconfirmed removal counts as a change too: the item may be gone, and the refresh finds
    // out.
    for (const CleanupEntryOutcome& entry : outcome.entries) {
        if (entry.status == CleanupStatus::deleted || entry.status == CleanupStatus::unconfirmed)
            changed.push_back(entry.url);
    }
    if (changed.empty()) return;

    // Raised for changes outside the scanned folder as well, hence before the checks on that
    // folder.
    inventoryRevision = inventoryRevision.get() + 1;

    if (!lastScannedURL.get()) return;
    const FileURL root = *lastScannedURL.get();
    // Looks both ways: something inside the scanned folder was removed, or a folder that contains
    // it.
    const bool touched = std::any_of(changed.begin(), changed.end(), [&](const FileURL& url) {
        return FilePolicy::contains(root.path, url.path) || FilePolicy::contains(url.path, root.path);
    });
    if (!touched) return;

    std::shared_ptr<NodeStore> snapshot = store.get();
    // After an earlier cleanup the store is already empty. The last complete tree is then held by
    // the refresh that is waiting or running.
    if (!snapshot) {
        if (pendingFolderRefresh_ && pendingFolderRefresh_->snapshot)
            snapshot = pendingFolderRefresh_->snapshot;
        else if (activeFolderRefresh_)
            snapshot = activeFolderRefresh_->snapshot;
    }

    // The snapshot is older than every change not yet applied, so the paths add up. If x was
    // removed and its refresh still waits when y goes, the next refresh has to cover both.
    std::vector<FileURL> all;
    if (pendingFolderRefresh_)
        all = pendingFolderRefresh_->changed;
    else if (activeFolderRefresh_)
        all = activeFolderRefresh_->changed;
    all.insert(all.end(), changed.begin(), changed.end());

    // When the tree is already cleared, the focus comes from the refresh that had kept it.
    std::optional<ScanFocus> focus;
    if (store.get())
        focus = currentFocus(*store.get());
    else
        focus = pendingCleanupFocus_ ? pendingCleanupFocus_ : pendingFocus_;

    // Has to follow the copying above, because it drops the waiting and running refreshes with
    // their focus.
    cancelScan();
    cancelDuplicateAnalysis();

    // cancelScan may have brought back an earlier tree and folder, so the folder is set again and
    // the rest is cleared here.
    lastScannedURL = root;
    store = nullptr;
    duplicates.set({});
    currentSummaryID = std::nullopt;
    previousResults_.reset();
    scanRootID = invalidNodeID;
    treemapRootID = invalidNodeID;
    selection = invalidNodeID;
    duplicateAnalysisState = DuplicateAnalysisState::notStarted;

    // The snapshot can be null; startFolderRefresh then scans the whole folder.
    pendingFolderRefresh_ = FolderRefresh{.root = root, .snapshot = std::move(snapshot), .changed = std::move(all)};
    pendingCleanupFocus_ = std::move(focus);
    scheduleFolderRefresh();
}

void ScanSession::scheduleFolderRefresh() {
    if (!pendingFolderRefresh_) return;
    // Only the task queued last stays valid, so several calls in a row lead to one refresh.
    if (pendingCleanupRefresh_) pendingCleanupRefresh_->cancel();
    auto task = std::make_shared<Task>();
    pendingCleanupRefresh_ = task;
    std::weak_ptr<ScanSession*> weak = self_;
    // Main-thread work already queued runs first.
    executor_.post([weak, task] {
        const auto self = weak.lock();
        if (!self || task->cancelled) return;
        (*self)->runPendingFolderRefresh();
    });
}

void ScanSession::runPendingFolderRefresh() {
    // Returns before touching the pending refresh, which stays for the call made when the cleanup
    // ends.
    if (cleanupBusy()) return;
    std::optional<FolderRefresh> refresh = std::move(pendingFolderRefresh_);
    std::optional<ScanFocus> focus = std::move(pendingCleanupFocus_);
    // An optional that has been moved from still holds a value, so it has to be reset to count as
    // empty.
    pendingFolderRefresh_.reset();
    pendingCleanupFocus_.reset();
    pendingCleanupRefresh_.reset();
    if (!refresh) return;
    // The refresh applies only while its folder is still the one the session stands on.
    if (lastScannedURL.get() && lastScannedURL.get()->path == refresh->root.path)
        startFolderRefresh(std::move(*refresh), std::move(focus));
}

void ScanSession::startFolderRefresh(FolderRefresh refresh, std::optional<ScanFocus> focus) {
    // Without a tree to start from there is nothing to update, so the whole folder is scanned,
    // with the focus set after the start as in rescan.
    if (!refresh.snapshot) {
        startScan(refresh.root);
        pendingFocus_ = std::move(focus);
        return;
    }
    // A refresh has no earlier tree to return to: cancelling it leaves the session without one.
    previousResults_.reset();
    isScanning = true;
    errorMessage = std::nullopt;
    progress = startingProgress(refresh.root);
    pendingFocus_ = std::move(focus);
    clearKeepersIfIdle();
    generation_ = Uuid::random();
    std::vector<std::string> exclusions = exclusionsSetting();
    // Moved out before the member is overwritten. The scanner gets both lists, as the snapshot was
    // made under the old one.
    std::vector<std::string> previousExclusions = std::move(scanExclusions_);
    scanExclusions_ = exclusions;
    // Kept until the result arrives, so a cleanup that finishes meanwhile can take over the
    // snapshot and the changed paths.
    activeFolderRefresh_ = refresh;
    startFolderScanTask(
        refresh.root, generation_,
        [snapshot = refresh.snapshot, changed = refresh.changed, exclusions = std::move(exclusions),
         previousExclusions = std::move(previousExclusions),
         scanner = scanner_](const ScanProgressFunction& relay, std::stop_token stop, ProtectedDataGate* gate) {
            return scanner.refresh(snapshot, changed, exclusions, previousExclusions, relay, stop, gate);
        });
}

// MARK: duplicate analysis

void ScanSession::analyzeDuplicates() {
    // Needs a finished tree and neither an analysis nor a cleanup in progress; otherwise the call
    // does nothing.
    if (!store.get() || isScanning.get() || duplicateBusy.get() || cleanupBusy()) return;

    duplicateAnalyticsOperation_ =
        telemetry_.startOperation(SorvelFeature::duplicates, SorvelOperation::duplicateAnalysis);

    duplicateBusy = true;
    duplicateAnalysisState = DuplicateAnalysisState::running;
    serviceMessage = std::nullopt;
    duplicateProgress = DuplicateProgress{};

    // Two values guard the result: this one changes when the analysis is cancelled or restarted,
    // generation_ when the tree is replaced.
    duplicateGeneration_ = Uuid::random();
    const Uuid analysisGeneration = duplicateGeneration_;
    const Uuid treeGeneration = generation_;
    // The setting as it is now, which can differ from the list the tree was scanned with.
    std::vector<std::string> exclusions = exclusionsSetting();

    auto task = std::make_shared<Task>();
    duplicateTask_ = task;
    MainThreadExecutor* executor = &executor_;
    std::weak_ptr<ScanSession*> weak = self_;
    // Shares ownership, so the tree lives as long as the worker reads it, even if the session
    // drops its store.
    std::shared_ptr<const NodeStore> tree = store.get();
    task->stop = workers_->start([executor, weak, task, tree, exclusions = std::move(exclusions), analysisGeneration,
                                  treeGeneration](std::stop_token stop) {
        const auto relay = [executor, weak, analysisGeneration](const DuplicateProgress& report) {
            executor->post([weak, analysisGeneration, report] {
                const auto self = weak.lock();
                if (!self) return;
                ScanSession& session = **self;
                // A report that arrives after the end or from an earlier analysis would otherwise
                // bring the progress back.
                if (session.duplicateBusy.get() && session.duplicateGeneration_ == analysisGeneration)
                    session.duplicateProgress = report;
            });
        };
        try {
            DuplicateAnalysis analysis = DuplicateFinder::analyze(*tree, exclusions, relay, stop);
            executor->post([weak, task, analysisGeneration, treeGeneration, analysis = std::move(analysis)] {
                const auto self = weak.lock();
                if (!self) return;
                (*self)->applyDuplicateAnalysis(*task, treeGeneration, analysisGeneration, analysis);
            });
        } catch (...) {
            executor->post([weak, analysisGeneration, treeGeneration, error = std::current_exception()] {
                const auto self = weak.lock();
                if (!self) return;
                (*self)->failDuplicateAnalysis(treeGeneration, analysisGeneration, error);
            });
        }
    });
}

void ScanSession::applyDuplicateAnalysis(const Task& task, const Uuid& treeGeneration, const Uuid& analysisGeneration,
                                         const DuplicateAnalysis& analysis) {
    // Returns without resetting anything, because whoever cancelled or replaced the analysis has
    // already done so.
    if (generation_ != treeGeneration || duplicateGeneration_ != analysisGeneration || task.cancelled) return;
    // The keepers are recorded before the groups are published, so groups appear only when the
    // engine knows which files to keep. A refusal makes the analysis fail with a request to run it
    // again.
    if (!recordKeepers(analysis.groups)) {
        duplicateAnalysisState = DuplicateAnalysisState::failed;
        serviceMessage = std::string("Cleanup is processing files. Run duplicate analysis again after it finishes.");
        telemetry_.finishOperation(duplicateAnalyticsOperation_, TelemetryOperationStatus::blocked);
    } else {
        duplicates = analysis.groups;
        duplicateFilesChecked = analysis.filesChecked;
        duplicateSkippedCount = analysis.skippedCount;
        duplicateAnalysisState = DuplicateAnalysisState::completed;
        telemetry_.finishOperation(
            duplicateAnalyticsOperation_, TelemetryOperationStatus::succeeded,
            {{"result_count", SorvelTelemetryProperty::number(static_cast<std::int64_t>(analysis.groups.size()))}});
        serviceMessage = duplicateSummaryText(static_cast<std::int64_t>(analysis.groups.size()), analysis.skippedCount);
    }
    // Asked again so that a scan or analysis begun during the assignments above, for instance by
    // an observer, keeps its own busy state.
    if (generation_ == treeGeneration && duplicateGeneration_ == analysisGeneration) {
        duplicateBusy = false;
        duplicateProgress = std::nullopt;
    }
}

void ScanSession::failDuplicateAnalysis(const Uuid& treeGeneration, const Uuid& analysisGeneration,
                                        std::exception_ptr error) {
    // No task flag is needed here, since cancelling also changes duplicateGeneration_.
    if (generation_ != treeGeneration || duplicateGeneration_ != analysisGeneration) return;
    bool cancelled = false;
    // Sorts the outcome only; the message below is shown for a cancellation and for a failure
    // alike.
    try {
        std::rethrow_exception(error);
    } catch (const CancellationError&) {
        cancelled = true;
    } catch (...) {}
    duplicateAnalysisState = cancelled ? DuplicateAnalysisState::cancelled : DuplicateAnalysisState::failed;
    telemetry_.finishOperation(duplicateAnalyticsOperation_,
                               cancelled ? TelemetryOperationStatus::cancelled : TelemetryOperationStatus::failed);
    serviceMessage = "Duplicate analysis stopped: " + localizedDescription(error);
    duplicateBusy = false;
    duplicateProgress = std::nullopt;
}

void ScanSession::scanForDuplicates(const FileURL& folder) {
    if (cleanupBusy()) return;
    startScan(folder);
    // Set after startScan, which clears it. applyResult then starts the analysis once the tree is
    // there.
    comparesAfterScan = isScanning.get();
}

void ScanSession::stopDuplicateAnalysis() {
    // Read first, because cancelScan clears the flag.
    const bool wasPending = comparesAfterScan.get();
    if (isScanning.get()) cancelScan();
    comparesAfterScan = false;
    cancelDuplicateAnalysis();
    // An analysis that was still waiting for its scan was not busy, so cancelDuplicateAnalysis did
    // not mark it as cancelled.
    if (wasPending) duplicateAnalysisState = DuplicateAnalysisState::cancelled;
}

void ScanSession::cancelDuplicateAnalysis() {
    // Only a running analysis becomes cancelled; one that has completed keeps its state.
    if (duplicateBusy.get()) duplicateAnalysisState = DuplicateAnalysisState::cancelled;
    telemetry_.finishOperation(duplicateAnalyticsOperation_, TelemetryOperationStatus::cancelled);
    duplicateAnalyticsOperation_.reset();
    // Makes progress, results and failures that are already posted fail their check.
    duplicateGeneration_ = Uuid::random();
    if (duplicateTask_) duplicateTask_->cancel();
    duplicateTask_.reset();
    duplicateBusy = false;
    duplicateProgress = std::nullopt;
    serviceMessage = std::nullopt;
}

// With 3 groups and 1 skipped file the text says that 3 groups were verified and "1 file was
// skipped because it changed"; with 2 it turns to the plural, and with 0 the sentence is left out.
std::string ScanSession::duplicateSummaryText(std::int64_t groupCount, std::int64_t skippedCount) {
    std::string text = "Verified " + std::to_string(groupCount) +
                       " duplicate groups in the selected scan. Empty files are not counted.";
    if (skippedCount != 0) {
        const bool one = skippedCount == 1;
        text += " " + std::to_string(skippedCount) + " " + (one ? "file was" : "files were") + " skipped because " +
                (one ? "it" : "they") + " changed or disappeared since the scan.";
    }
    text += " Matching contents do not establish that a file is safe to remove.";
    return text;
}

}  // namespace sorvel
