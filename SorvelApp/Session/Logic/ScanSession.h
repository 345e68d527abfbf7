// The tree and its scans: the current scan tree with its kinds and colours, folder scans and their cancellation,
// the scan history, and the refresh of the scanned folder after cleanups removed something in it. One per
// application run, used on the main thread only; scans run on worker threads and come back through the injected
// executor. It points the navigation at each new tree; the duplicate analysis follows the tree on its own.
#pragma once

#include "SorvelApp/Session/Logic/ScanFocus.h"
#include "SorvelScanner/ProtectedDataAccess/ProtectedDataSkip.h"
#include "SorvelScanner/Scanning/ScanProgress.h"
#include "SorvelScanner/Scanning/SelectiveScanRefreshResult.h"
#include "SorvelScanner/Scanning/VolumeScanner.h"
#include "file_kinds/ColorRGB8.h"
#include "file_kinds/FileKind.h"
#include "file_kinds/KindCatalog.h"
#include "model/NodeID.h"
#include "model/NodeStore.h"
#include "model/ScanSummary.h"
#include "model/SizeMode.h"
#include "platform/FileURL.h"
#include "platform/Lifetime.h"
#include "platform/Published.h"
#include "platform/Uuid.h"
#include "platform/WorkerThreads.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace sorvel {

class CleanupEngine;
struct CleanupOutcome;
class MainThreadExecutor;
class ScanNavigation;
class SkippedFolders;
class SorvelTelemetry;
class UserDefaults;

class ScanSession {
public:
    // What the frame builds the session with; every reference must outlive it.
    struct Services {
        MainThreadExecutor& executor;
        // The application's cleanup engine: no scan starts while it is busy, and its outcomes refresh the tree.
        CleanupEngine& cleanup;
        // Pointed at every tree the session shows.
        ScanNavigation& navigation;
        // The kind colours.
        UserDefaults& defaults;
        // What every scan leaves out.
        const SkippedFolders& skippedFolders;
        SorvelTelemetry& telemetry;
        VolumeScanner scanner;
        // Where the scan history is read from and written to; none keeps no history.
        std::optional<FileURL> historyDirectory;
    };

    // The tree shown before the running scan, brought back by cancelScan().
    struct PreviousResults {
        std::shared_ptr<NodeStore> store;
        std::vector<FileKind> kinds;
        std::vector<ColorRGB8> kindColors;
        NodeID scanRootID = invalidNodeID;
        NodeID treemapRootID = invalidNodeID;
        std::int64_t unreadableCount = 0;
        std::optional<FileURL> url;
        std::optional<Uuid> summaryID;
    };

    // A refresh of the scanned folder after cleanups removed (or may have removed) the `changed` items.
    struct FolderRefresh {
        FileURL root;
        // The tree to refresh; none: a full scan is needed.
        std::shared_ptr<NodeStore> snapshot;
        std::vector<FileURL> changed;
    };

    // Reads the scan history when there is a directory for it.
    explicit ScanSession(Services services);
    ~ScanSession();
    ScanSession(const ScanSession&) = delete;
    ScanSession& operator=(const ScanSession&) = delete;

    // Published members: observers hear of every change.
    // One line about the scan history's storage.
    Published<std::optional<std::string>> serviceMessage;
    // Newest first, at most 20.
    Published<std::vector<ScanSummary>> history;
    // The summary recorded for the tree now shown.
    Published<std::optional<Uuid>> currentSummaryID;
    // The current tree; null while a scan runs and when there is none.
    Published<std::shared_ptr<NodeStore>> store;
    // Per-kind totals of `store` in the size mode it was classified with.
    Published<std::vector<FileKind>> kinds;
    // Indexed by kind id.
    Published<std::vector<ColorRGB8>> kindColors;
    Published<NodeID> scanRootID{invalidNodeID};
    // From the start of a scan or refresh until it is applied, fails or is cancelled.
    Published<bool> isScanning{false};
    Published<std::optional<ScanProgress>> progress;
    Published<std::optional<std::string>> errorMessage;
    // Nodes of `store` that could not be read.
    Published<std::int64_t> unreadableCount{0};
    Published<std::vector<ProtectedDataSkip>> protectedSkips;
    // The folder of the last started scan, after path resolution.
    Published<std::optional<FileURL>> lastScannedURL;

    KindCatalog& catalog() { return catalog_; }
    const VolumeScanner& scanner() const { return scanner_; }
    bool historyWritable() const { return historyWritable_; }
    // The exclusions the current tree was scanned or refreshed with.
    const std::vector<std::string>& scanExclusions() const { return scanExclusions_; }

    // Folder scans. startScan is ignored while the cleanup engine is busy.
    void startScan(const FileURL& folder);
    // Stops the running scan and brings back the tree shown before it.
    void cancelScan();
    // Makes a finished tree current; `mode` is the size mode the scan started with.
    void applyResult(std::shared_ptr<NodeStore> tree, SizeMode mode, bool recordsHistory);
    // Ends a scan that threw.
    void fail(std::exception_ptr error);
    // The person has read the scan's error.
    void dismissError() { errorMessage = std::nullopt; }

    // Kinds and colours. After a new size mode: the kinds in that mode.
    void sizeModeDidChange();
    std::string kindLabel(std::int32_t kindID) const;
    void setColor(ColorRGB8 color, std::int32_t kindID);

    // Scans the last scanned folder again, restoring the treemap folder and the selection by path when asked.
    void rescan(bool keepingFocus);
    // Paths restored when the next result is applied.
    const std::optional<ScanFocus>& pendingFocus() const { return pendingFocus_; }
    void clearPendingFocus() { pendingFocus_.reset(); }

    // Updates after cleanups.
    void handleCleanupOutcome(const CleanupOutcome& outcome);
    void scheduleFolderRefresh();
    void runPendingFolderRefresh();
    void startFolderRefresh(FolderRefresh refresh, std::optional<ScanFocus> focus);
    const std::optional<FolderRefresh>& pendingFolderRefresh() const { return pendingFolderRefresh_; }
    const std::optional<FolderRefresh>& activeFolderRefresh() const { return activeFolderRefresh_; }

private:
    void observeCleanupEngine();
    bool cleanupBusy() const;
    ScanProgressFunction progressRelay(const Uuid& generation);
    void recordSummary(const NodeStore& tree, SizeMode mode, std::uint64_t rootInode);
    // A folder scan or refresh as a worker runs it: the new tree and whether it stands for a full scan.
    using FolderScan = std::function<SelectiveScanRefreshResult(const ScanProgressFunction& progress,
                                                                std::stop_token stop, ProtectedDataGate* gate)>;
    // Runs `scan` on a worker under the root's protected-data gate; its tree or its failure reaches the session
    // unless a newer scan began meanwhile.
    void startFolderScanTask(const FileURL& root, const Uuid& generation, FolderScan scan);

    MainThreadExecutor& executor_;
    CleanupEngine& cleanup_;
    ScanNavigation& navigation_;
    UserDefaults& defaults_;
    const SkippedFolders& skippedFolders_;
    SorvelTelemetry& telemetry_;
    KindCatalog catalog_;
    VolumeScanner scanner_;
    std::optional<FileURL> historyDirectory_;
    bool historyWritable_ = false;
    std::vector<std::string> scanExclusions_;
    Uuid generation_;
    std::optional<PreviousResults> previousResults_;
    std::optional<ScanFocus> pendingFocus_;
    std::optional<FolderRefresh> pendingFolderRefresh_;
    std::optional<FolderRefresh> activeFolderRefresh_;
    std::optional<ScanFocus> pendingCleanupFocus_;
    std::optional<Uuid> scanAnalyticsOperation_;
    // Stops the running scan's worker; its answer is dropped by the generation.
    std::optional<std::stop_source> scanTask_;
    // Cancels the posted start of the pending folder refresh.
    std::optional<std::stop_source> pendingCleanupRefresh_;
    Subscription cleanupObservation_;
    Subscription cleanupBusyObservation_;
    // Scans run on threads of their own, as long as a scan takes, and are stopped and joined when the session
    // goes.
    std::unique_ptr<WorkerThreads> workers_;
    // Ended first in the destructor: answers posted back run only while the session lives.
    Lifetime lifetime_;
};

}  // namespace sorvel
