/*
 * Scans a folder on a worker, publishes its tree with kinds, colours and history, and brings the
 * tree up to date after cleanups. startScan and startFolderRefresh each take a new generation and
 * hand a scan to startFolderScanTask, whose answer is posted to the main thread and ends in
 * applyResult or fail. An answer from an earlier generation is dropped, which lets a cancel or a
 * newer scan win over a worker that is still finishing. A cleanup that touched the folder passes
 * through handleCleanupOutcome, scheduleFolderRefresh and runPendingFolderRefresh, and the refresh
 * waits there until the cleanup engine is idle.
 */
#include "SorvelApp/Session/Logic/ScanSession.h"

#include "SorvelApp/Controllers/SkippedFolders.h"
#include "SorvelApp/Session/Logic/ScanNavigation.h"
#include "SorvelApp/Telemetry/Logic/SorvelTelemetry.h"
#include "SorvelScanner/Cleanup/CleanupEngine.h"
#include "SorvelScanner/Policy/FilePolicy.h"
#include "SorvelScanner/ProtectedDataAccess/ProtectedDataGate.h"
#include "SorvelScanner/ReviewedDeletion/ReviewPlan.h"
#include "SorvelScanner/Scanning/ScanError.h"
#include "SorvelScanner/Scanning/SelectiveScanRefresh.h"
#include "model/ScanHistory.h"
#include "platform/CancellationError.h"
#include "platform/FailureText.h"
#include "platform/MainThreadExecutor.h"
#include "platform/UserDefaults.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <utility>

namespace sorvel {

namespace {

FileURL resolvedFolder(const FileURL& folder) {
    char* resolved = ::realpath(folder.path.c_str(), nullptr);
    // A folder that cannot be resolved is passed on as given, so the scan itself meets the failure
    // and reports it through fail.
    if (resolved == nullptr) return folder;
    FileURL url(resolved, true);
    // realpath allocates the result when its second argument is null, and the caller must free it.
    std::free(resolved);
    return url;
}

ScanProgress startingProgress(const FileURL& root) {
    return ScanProgress{.nodesDiscovered = 0, .bytesDiscovered = 0, .currentDirectory = root.path, .isComplete = false};
}

}  // namespace

ScanSession::ScanSession(Services services)
    : executor_(services.executor),
      cleanup_(services.cleanup),
      navigation_(services.navigation),
      defaults_(services.defaults),
      skippedFolders_(services.skippedFolders),
      telemetry_(services.telemetry),
      catalog_(defaults_),
      scanner_(std::move(services.scanner)),
      historyDirectory_(std::move(services.historyDirectory)),
      generation_(Uuid::random()),
      workers_(std::make_unique<WorkerThreads>()) {
    observeCleanupEngine();

    // True only with a directory, which is why recordSummary may dereference historyDirectory_
    // without a check of its own.
    historyWritable_ = historyDirectory_.has_value();
    if (historyDirectory_) {
        try {
            history = ScanHistory::load(*historyDirectory_);
        } catch (const std::exception& error) {
            historyWritable_ = false;
            serviceMessage = std::string("Scan history could not be read and will not be overwritten: ") + error.what();
        }
    }
}

ScanSession::~ScanSession() {
    // Ends first, so that answers already posted no longer reach a session being torn down. The
    // workers go last, after the observations that could start new work.
    lifetime_.end();
    cleanupObservation_.reset();
    cleanupBusyObservation_.reset();
    workers_.reset();
}

// The cleanup engine

void ScanSession::observeCleanupEngine() {
    cleanupObservation_ = cleanup_.outcomes.subscribe(
        lifetime_.guard([this](const CleanupOutcome& outcome) { handleCleanupOutcome(outcome); }));
    cleanupBusyObservation_ = cleanup_.busy.observeChanges(lifetime_.guard([this](bool busy) {
        // A refresh that found the engine busy stays pending; this is what starts it again.
        if (!busy) scheduleFolderRefresh();
    }));
}

bool ScanSession::cleanupBusy() const { return cleanup_.busy.get(); }

// Folder scans

void ScanSession::startScan(const FileURL& folder) {
    if (cleanupBusy()) return;

    // A new scan reads the folder afresh, so a refresh still waiting or running for an earlier
    // cleanup has nothing left to add.
    if (pendingCleanupRefresh_) pendingCleanupRefresh_->request_stop();
    pendingCleanupRefresh_.reset();
    pendingFolderRefresh_.reset();
    activeFolderRefresh_.reset();
    pendingCleanupFocus_.reset();

    const FileURL root = resolvedFolder(folder);

    // Saved only from a finished tree. When a second scan starts while the first is running, the
    // store is already empty and the earlier copy stays, so a cancel returns to the last finished
    // tree.
    if (store.get() && !isScanning.get()) {
        previousResults_ = PreviousResults{.store = store.get(),
                                           .kinds = kinds.get(),
                                           .kindColors = kindColors.get(),
                                           .scanRootID = scanRootID.get(),
                                           .treemapRootID = navigation_.treemapRootID.get(),
                                           .unreadableCount = unreadableCount.get(),
                                           .url = lastScannedURL.get(),
                                           .summaryID = currentSummaryID.get()};
    }

    telemetry_.finishOperation(scanAnalyticsOperation_, TelemetryOperationStatus::cancelled);
    scanAnalyticsOperation_ = telemetry_.startOperation(SorvelFeature::explore, SorvelOperation::folderScan);

    currentSummaryID = std::nullopt;

    // This only asks the old worker to stop; the new generation below is what keeps its late
    // answer out.
    if (scanTask_) scanTask_->request_stop();

    store = nullptr;
    kinds.set({});
    kindColors.set({});
    unreadableCount = 0;
    protectedSkips.set({});
    scanRootID = invalidNodeID;
    navigation_.show(nullptr, invalidNodeID);

    generation_ = Uuid::random();

    lastScannedURL = root;
    errorMessage = std::nullopt;
    isScanning = true;
    progress = startingProgress(root);
    navigation_.clearHighlight();

    // Kept beside the tree it shaped: recordSummary stores it, and the next folder refresh needs
    // it as the previous exclusions.
    scanExclusions_ = skippedFolders_.current();
    startFolderScanTask(
        root, generation_,
        [root, scanner = scanner_, exclusions = scanExclusions_](const ScanProgressFunction& relay,
                                                                 std::stop_token stop, ProtectedDataGate* gate) {
            return SelectiveScanRefreshResult{.store = scanner.scan(root, exclusions, relay, stop, gate),
                                              .rescannedRoots = {root},
                                              .usedFullScan = true};
        });
}

ScanProgressFunction ScanSession::progressRelay(const Uuid& generation) {
    return [this, post = lifetime_.poster(executor_), generation](const ScanProgress& report) {
        // Both checks are needed. The generation drops reports of a replaced scan, and isScanning
        // drops a report of this scan that runs after its result, which would bring the progress
        // back.
        post([this, generation, report] {
            if (isScanning.get() && generation_ == generation) progress = report;
        });
    };
}

// Callers must have set generation_ to the value passed in and asked any earlier worker to stop,
// since assigning scanTask_ gives up the handle to it.
void ScanSession::startFolderScanTask(const FileURL& root, const Uuid& generation, FolderScan scan) {
    const SizeMode mode = navigation_.sizeMode.get();
    const FileURL home = cleanup_.home();
    // The worker touches only what it was handed; its answers reach the session on the main thread.
    scanTask_ = workers_->start([this, post = lifetime_.poster(executor_), generation, mode, home, root,
                                 scan = std::move(scan), relay = progressRelay(generation)](std::stop_token stop) {
        try {
            auto [result, skips] =
                ProtectedDataGate::folderScan(home, root, [&](const std::shared_ptr<ProtectedDataGate>& gate) {
                    // The scan borrows the gate for the length of this call and must not keep the
                    // pointer.
                    return scan(relay, stop, gate.get());
                });
            post([this, generation, mode, result = std::move(result), skips = std::move(skips)] {
                // Every stop comes with a new generation.
                if (generation_ != generation) return;
                activeFolderRefresh_.reset();
                // usedFullScan decides whether the result enters the history, so a refresh that
                // re-read only parts of the folder adds no entry.
                applyResult(result.store, mode, result.usedFullScan);
                protectedSkips = skips;
            });
        } catch (...) {
            // A stop comes with a new generation, so a cancelled scan's failure is dropped here too.
            post([this, generation, error = std::current_exception()] {
                if (generation_ != generation) return;
                activeFolderRefresh_.reset();
                fail(error);
            });
        }
    });
}

void ScanSession::applyResult(std::shared_ptr<NodeStore> tree, SizeMode mode, bool recordsHistory) {
    store = tree;
    kinds = catalog_.classify(*tree, mode);
    kindColors = catalog_.colorArray();

    const NodeID root = tree->root();
    scanRootID = root;
    // Has to come before the focus is restored: show resets the treemap folder and the selection,
    // and restore looks its paths up in the tree set here.
    navigation_.show(tree, root);

    // Once the new tree is shown, a cancel must not bring the old one back.
    previousResults_.reset();

    if (pendingFocus_) navigation_.restore(*pendingFocus_);
    pendingFocus_.reset();

    // Only folders that refused to be read: one that merely changed while it was read (a file deleted or written
    // meanwhile) is as readable as before and asks for no access.
    std::int64_t unreadable = 0;
    for (NodeID id = 0; id < tree->count(); ++id) {
        const FileFlags flags = tree->flags(id);
        if (flags.contains(FileFlags::unreadable) && !flags.contains(FileFlags::changedWhileRead)) ++unreadable;
    }
    unreadableCount = unreadable;

    telemetry_.finishOperation(scanAnalyticsOperation_, TelemetryOperationStatus::succeeded,
                               {{"result_count", SorvelTelemetryProperty::number(tree->count())},
                                {"unreadable_count", SorvelTelemetryProperty::number(unreadable)}});
    scanAnalyticsOperation_.reset();

    // Cleared after the tree, kinds and counts are set, so whoever reacts to the end of the scan
    // finds the complete result.
    isScanning = false;
    progress = std::nullopt;
    errorMessage = std::nullopt;

    const std::optional<FileIdentity> rootIdentity = tree->identity(root);
    if (recordsHistory && historyWritable_ && rootIdentity) recordSummary(*tree, mode, rootIdentity->inode);
}

// Reads kinds, unreadableCount and scanExclusions_ from the session, so applyResult must have set
// them for this tree first.
void ScanSession::recordSummary(const NodeStore& tree, SizeMode mode, std::uint64_t rootInode) {
    const NodeID root = tree.root();
    const FileURL rootURL = tree.url(root);
    std::string volume;
    try {
        volume = ReviewPlan::volumeID(rootURL);
    } catch (const std::exception&) {
        // Without a volume id the summary is still recorded, with an empty volume.
        volume.clear();
    }

    SizeTable categories;
    // The catalogue is shared across scans: only kinds met in this tree are this scan's categories.
    for (const FileKind& kind : kinds.get())
        if (kind.fileCount > 0 || kind.totalSize > 0) categories[kind.name] += kind.totalSize;

    std::vector<NodeID> folders;
    for (NodeID child : tree.childIDs(root)) {
        if (tree.isDirectory(child)) folders.push_back(child);
    }
    // Largest first in the scan's size mode; folders of equal size keep the tree's order, which
    // makes the cut at 20 repeatable for the same tree.
    std::stable_sort(folders.begin(), folders.end(),
                     [&](NodeID a, NodeID b) { return tree.aggregatedSize(a, mode) > tree.aggregatedSize(b, mode); });
    if (folders.size() > 20) folders.resize(20);
    SizeTable folderSizes;
    for (NodeID folder : folders) folderSizes[tree.name(folder)] += tree.aggregatedSize(folder, mode);

    ScanSummary summary(rootURL.path, volume, rootInode, std::string(ScanSummary::modeName(mode)), scanExclusions_,
                        unreadableCount.get(), tree.aggregatedSize(root, mode), std::move(categories),
                        std::move(folderSizes));
    // Taken before the summary is moved into the list below.
    currentSummaryID = summary.id;

    std::vector<ScanSummary> summaries;
    summaries.reserve(history->size() + 1);
    summaries.push_back(std::move(summary));
    // The new summary leads and earlier ones follow up to the limit, so a full history loses its
    // last entry.
    for (const ScanSummary& earlier : history.get()) {
        if (summaries.size() >= ScanHistory::limit) break;
        summaries.push_back(earlier);
    }
    history = std::move(summaries);

    try {
        ScanHistory::save(history.get(), *historyDirectory_);
    } catch (const std::exception& error) {
        // The summary stays in the history held in memory even when it could not be written.
        serviceMessage = std::string("History was not saved: ") + error.what();
    }
}

void ScanSession::fail(std::exception_ptr error) {
    const bool cancelled = isCancellationError(error);
    telemetry_.finishOperation(scanAnalyticsOperation_,
                               cancelled ? TelemetryOperationStatus::cancelled : TelemetryOperationStatus::failed);
    scanAnalyticsOperation_.reset();

    // Unlike a cancel, a failure does not return to the earlier tree: the store stays empty and
    // the error message takes its place.
    previousResults_.reset();
    pendingFocus_.reset();

    isScanning = false;
    progress = std::nullopt;

    // Stays empty for a cancellation, which also clears any earlier error message.
    // CancellationError has to be caught ahead of the general handler, or a stop would read as a
    // failed scan.
    std::optional<std::string> message;
    try {
        std::rethrow_exception(error);
    } catch (const ScanError& scanError) {
        if (scanError.code() == ScanError::Code::cannotOpenRoot)
            message =
                "Couldn't open " + scanError.path() + ". Check that it exists and you have permission to read it.";
    } catch (const CancellationError&) {
    } catch (...) {
        message = "Scan failed: " + failureText(error);
    }
    errorMessage = message;
}

// Drops the running scan along with any refresh waiting for a cleanup, then puts back the results
// startScan saved, if there are any. Callers that still need the pending refresh or its focus must
// copy them first, as handleCleanupOutcome does.
void ScanSession::cancelScan() {
    telemetry_.finishOperation(scanAnalyticsOperation_, TelemetryOperationStatus::cancelled);
    scanAnalyticsOperation_.reset();

    // The stopped worker may still post an answer; with a new generation it is ignored.
    generation_ = Uuid::random();

    if (scanTask_) scanTask_->request_stop();
    scanTask_.reset();

    isScanning = false;
    progress = std::nullopt;

    pendingFocus_.reset();
    activeFolderRefresh_.reset();
    if (pendingCleanupRefresh_) pendingCleanupRefresh_->request_stop();
    pendingCleanupRefresh_.reset();
    pendingFolderRefresh_.reset();
    pendingCleanupFocus_.reset();

    if (previousResults_) {
        PreviousResults previous = std::move(*previousResults_);
        previousResults_.reset();
        store = std::move(previous.store);
        kinds = std::move(previous.kinds);
        kindColors = std::move(previous.kindColors);
        scanRootID = previous.scanRootID;
        // Returns the treemap to the folder it showed before the scan, with nothing selected.
        navigation_.show(store.get(), previous.treemapRootID);
        unreadableCount = previous.unreadableCount;
        lastScannedURL = std::move(previous.url);
        currentSummaryID = previous.summaryID;
    }
    previousResults_.reset();
}

// Kinds and colours

void ScanSession::sizeModeDidChange() {
    const auto& tree = store.get();
    if (!tree) return;
    telemetry_.trackFeatureAction(SorvelFeature::explore, TelemetryAction::sizeMode);
    kinds = catalog_.classify(*tree, navigation_.sizeMode.get());
    kindColors = catalog_.colorArray();
}

std::string ScanSession::kindLabel(std::int32_t kindID) const {
    for (const FileKind& kind : kinds.get()) {
        if (kind.id == kindID) return kind.name;
    }
    return std::string(KindCatalog::unknownLabel);
}

void ScanSession::setColor(ColorRGB8 color, std::int32_t kindID) {
    // The catalogue takes the colour first, so it is kept even when the kind is not in the current
    // list and the function returns early below.
    catalog_.setColor(color, kindID);
    kindColors = catalog_.colorArray();
    std::vector<FileKind> updated = kinds.get();
    const auto entry =
        std::find_if(updated.begin(), updated.end(), [&](const FileKind& kind) { return kind.id == kindID; });
    if (entry == updated.end()) return;
    entry->color = color;
    kinds = std::move(updated);
}

void ScanSession::rescan(bool keepingFocus) {
    if (!lastScannedURL.get()) return;
    std::optional<ScanFocus> focus;
    // Taken now, because startScan empties the store and the navigation, and ids could no longer
    // be turned into paths.
    if (keepingFocus && store.get()) focus = navigation_.currentFocus(*store.get());
    // A copy, because startScan assigns lastScannedURL.
    const FileURL folder = *lastScannedURL.get();
    startScan(folder);
    // Still in time, since the scan's answer reaches applyResult through the main thread later.
    // Assigning an empty focus also clears one left from an earlier scan.
    pendingFocus_ = std::move(focus);
}

// Updates after cleanups

void ScanSession::handleCleanupOutcome(const CleanupOutcome& outcome) {
    if (!lastScannedURL.get()) return;
    const FileURL root = *lastScannedURL.get();
    const auto changes = [](const CleanupEntryOutcome& entry) {
        // An unconfirmed deletion counts as a change, since the item may be gone.
        return entry.status == CleanupStatus::deleted || entry.status == CleanupStatus::unconfirmed;
    };
    // A large cleanup elsewhere is not copied to find that it missed the folder.
    const bool touched = std::any_of(outcome.entries.begin(), outcome.entries.end(), [&](const auto& entry) {
        // Either path may contain the other: for the folder /a/b, both a deleted /a/b/c and a
        // deleted /a matter, while /a/x does not.
        return changes(entry) &&
               (FilePolicy::contains(root.path, entry.url.path) || FilePolicy::contains(entry.url.path, root.path));
    });
    if (!touched) return;
    std::vector<FileURL> changed;
    for (const CleanupEntryOutcome& entry : outcome.entries) {
        if (changes(entry)) changed.push_back(entry.url);
    }

    // When another cleanup ends before the last refresh has finished, the store is already empty.
    // The tree then comes from the waiting refresh, or else from the running one.
    std::shared_ptr<NodeStore> snapshot = store.get();
    if (!snapshot) {
        if (pendingFolderRefresh_ && pendingFolderRefresh_->snapshot)
            snapshot = pendingFolderRefresh_->snapshot;
        else if (activeFolderRefresh_)
            snapshot = activeFolderRefresh_->snapshot;
    }

    // Changes add up because the snapshot is older than all of them: if /a/x was deleted before a
    // refresh and /a/y during it, the next refresh has to cover both.
    std::vector<FileURL> all;
    if (pendingFolderRefresh_)
        all = pendingFolderRefresh_->changed;
    else if (activeFolderRefresh_)
        all = activeFolderRefresh_->changed;
    all.insert(all.end(), changed.begin(), changed.end());

    std::optional<ScanFocus> focus;
    if (store.get())
        focus = navigation_.currentFocus(*store.get());
    else
        focus = pendingCleanupFocus_ ? pendingCleanupFocus_ : pendingFocus_;

    // Comes after the copies above, since it clears the pending fields. It may also put back an
    // earlier scan's results, so the folder, store and navigation are set again below.
    cancelScan();

    lastScannedURL = root;
    store = nullptr;
    currentSummaryID = std::nullopt;
    previousResults_.reset();
    scanRootID = invalidNodeID;
    navigation_.show(nullptr, invalidNodeID);

    pendingFolderRefresh_ = FolderRefresh{.root = root, .snapshot = std::move(snapshot), .changed = std::move(all)};
    pendingCleanupFocus_ = std::move(focus);
    scheduleFolderRefresh();
}

void ScanSession::scheduleFolderRefresh() {
    if (!pendingFolderRefresh_) return;
    if (pendingCleanupRefresh_) pendingCleanupRefresh_->request_stop();
    std::stop_source cancelled;
    // Copies of a stop_source share one state, so a stop requested through this member reaches the
    // queued call. However often this is called before the queue runs, just the newest request
    // goes ahead.
    pendingCleanupRefresh_ = cancelled;
    // Main-thread work already queued runs first.
    lifetime_.poster(executor_)([this, cancelled] {
        if (!cancelled.stop_requested()) runPendingFolderRefresh();
    });
}

void ScanSession::runPendingFolderRefresh() {
    // Returns with the refresh still pending; the end of the cleanup schedules it again.
    if (cleanupBusy()) return;
    std::optional<FolderRefresh> refresh = std::move(pendingFolderRefresh_);
    std::optional<ScanFocus> focus = std::move(pendingCleanupFocus_);
    // Moving from an optional leaves it engaged, so the members must be reset or an emptied
    // refresh would still look pending.
    pendingFolderRefresh_.reset();
    pendingCleanupFocus_.reset();
    pendingCleanupRefresh_.reset();
    if (!refresh) return;
    // The user may have moved to another folder since the cleanup; its refresh is then dropped.
    if (lastScannedURL.get() && lastScannedURL.get()->path == refresh->root.path)
        startFolderRefresh(std::move(*refresh), std::move(focus));
}

void ScanSession::startFolderRefresh(FolderRefresh refresh, std::optional<ScanFocus> focus) {
    // With no tree to build on, the folder is scanned in full. The focus is set after startScan,
    // as in rescan.
    if (!refresh.snapshot) {
        startScan(refresh.root);
        pendingFocus_ = std::move(focus);
        return;
    }
    previousResults_.reset();
    isScanning = true;
    errorMessage = std::nullopt;
    progress = startingProgress(refresh.root);
    pendingFocus_ = std::move(focus);
    generation_ = Uuid::random();
    std::vector<std::string> exclusions = skippedFolders_.current();
    // The list the snapshot was scanned with goes along with the current one, so the refresh can
    // take a change of skipped folders into account.
    std::vector<std::string> previousExclusions = std::move(scanExclusions_);
    scanExclusions_ = exclusions;
    // Lets handleCleanupOutcome recover the snapshot and the changes if another cleanup ends while
    // this refresh runs.
    activeFolderRefresh_ = refresh;
    startFolderScanTask(
        refresh.root, generation_,
        [snapshot = refresh.snapshot, changed = refresh.changed, exclusions = std::move(exclusions),
         previousExclusions = std::move(previousExclusions),
         scanner = scanner_](const ScanProgressFunction& relay, std::stop_token stop, ProtectedDataGate* gate) {
            return selectiveScanRefresh(scanner, snapshot, changed, exclusions, previousExclusions, relay, stop, gate);
        });
}

}  // namespace sorvel
