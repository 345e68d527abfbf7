// The application's model of the folder the user is looking at: the current scan tree with its kinds and
// colours, the shared navigation state of every view of it, folder scans, their refresh after cleanups and
// the duplicate analysis of the tree. One per application run, used on the main thread only; work runs on
// worker threads and comes back through the injected executor.
#pragma once

#include "SorvelApp/Session/DuplicateAnalysisState.h"
#include "SorvelApp/Session/ScanFocus.h"
#include "SorvelScanner/Duplicates/DuplicateAnalysis.h"
#include "SorvelScanner/Duplicates/DuplicateGroup.h"
#include "SorvelScanner/Duplicates/DuplicateProgress.h"
#include "SorvelScanner/ProtectedDataAccess/ProtectedDataSkip.h"
#include "SorvelScanner/Scanning/ScanProgress.h"
#include "SorvelScanner/Scanning/VolumeScanner.h"
#include "file_kinds/ColorRGB8.h"
#include "file_kinds/FileKind.h"
#include "file_kinds/KindCatalog.h"
#include "file_kinds/KindCategory.h"
#include "model/NodeID.h"
#include "model/NodeStore.h"
#include "model/ScanSummary.h"
#include "model/SizeMode.h"
#include "platform/FileURL.h"
#include "platform/Published.h"
#include "platform/Uuid.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace sorvel {

class CleanupCoordinator;
struct CleanupOutcome;
class MainThreadExecutor;
class OperationLock;
class SessionWorkers;
class SorvelTelemetry;
class UserDefaults;

class ScanSession {
public:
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

    // The application's session: `cleanup` null makes the engine with the executor and the lock;
    // `historiesEnabled` loads and saves the scan and cleanup histories; `defaults` holds the
    // exclusions and the kind colours; `telemetry` null is the application's shared one; the engine made
    // here posts its application-wide notifications through `postNotification`.
    ScanSession(MainThreadExecutor& executor, OperationLock& operationLock, std::shared_ptr<CleanupCoordinator> cleanup,
                bool historiesEnabled, VolumeScanner scanner, UserDefaults* defaults = nullptr,
                SorvelTelemetry* telemetry = nullptr, std::function<void(std::string_view)> postNotification = {});
    ~ScanSession();
    ScanSession(const ScanSession&) = delete;
    ScanSession& operator=(const ScanSession&) = delete;

    // Published members: observers hear of every assignment, also of an equal value.
    Published<std::vector<DuplicateGroup>> duplicates;
    Published<bool> duplicateBusy{false};
    Published<DuplicateAnalysisState> duplicateAnalysisState{DuplicateAnalysisState::notStarted};
    Published<std::optional<DuplicateProgress>> duplicateProgress;
    Published<std::int64_t> duplicateFilesChecked{0};
    Published<std::int64_t> duplicateSkippedCount{0};
    // A folder scan started for a duplicate analysis is pending.
    Published<bool> comparesAfterScan{false};
    // Counts cleanups that removed or may have removed files; the installed-application list may be stale.
    Published<std::int64_t> inventoryRevision{0};
    // Kept by the frame and the Explore screen; the session only stores it.
    Published<bool> exploreActive{false};
    // An application bundle another screen asked the applications screen to show.
    Published<std::optional<FileURL>> requestedApplicationURL;
    // One line about history storage and the duplicate analysis.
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
    // The folder the treemap shows: the scan root or a directory beneath it.
    Published<NodeID> treemapRootID{invalidNodeID};
    Published<NodeID> selection{invalidNodeID};
    Published<std::set<std::int32_t>> highlightedKinds;
    Published<SizeMode> sizeMode{SizeMode::physical};
    // From the start of a scan or refresh until it is applied, fails or is cancelled.
    Published<bool> isScanning{false};
    Published<std::optional<ScanProgress>> progress;
    Published<std::optional<std::string>> errorMessage;
    // Nodes of `store` that could not be read.
    Published<std::int64_t> unreadableCount{0};
    Published<std::vector<ProtectedDataSkip>> protectedSkips;
    // The folder of the last started scan, after path resolution.
    Published<std::optional<FileURL>> lastScannedURL;

    // Constants.
    CleanupCoordinator& cleanup() const { return *cleanup_; }
    const std::shared_ptr<CleanupCoordinator>& cleanupEngine() const { return cleanup_; }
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

    // Navigation and display state.
    void select(NodeID id);
    void zoom(NodeID into);
    void zoomOut();
    bool canZoomOut() const;
    bool isAncestor(NodeID ancestor, NodeID of) const;
    // After the Explore screen assigned a new `sizeMode`: kinds and colours in that mode.
    void sizeModeDidChange();
    std::string kindLabel(std::int32_t kindID) const;
    void toggleHighlight(KindCategory category);
    void toggleHighlight(std::int32_t kindID);
    void setColor(ColorRGB8 color, std::int32_t kindID);
    // Scans the last scanned folder again, restoring the treemap root and selection by path when asked.
    void rescan(bool keepingFocus);
    std::optional<ScanFocus> currentFocus(const NodeStore& in) const;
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

    // Duplicate analysis of the current tree.
    void analyzeDuplicates();
    // Scans the folder, then analyses its tree.
    void scanForDuplicates(const FileURL& folder);
    // The duplicates screen's stop: a pending folder scan and a running analysis.
    void stopDuplicateAnalysis();
    // Cancels the running analysis and clears its transient state.
    void cancelDuplicateAnalysis();
    // The message of a completed analysis.
    static std::string duplicateSummaryText(std::int64_t groupCount, std::int64_t skippedCount);

private:
    struct Task;

    void makeCleanupEngine(bool historiesEnabled, std::function<void(std::string_view)> post);
    void observeCleanupEngine();
    bool cleanupBusy() const;
    void clearKeepersIfIdle();
    // Hands the keepers to the engine; false when it refused because a cleanup runs.
    bool recordKeepers(const std::vector<DuplicateGroup>& groups);
    FileURL cleanupHome() const;
    std::vector<std::string> exclusionsSetting() const;
    ScanProgressFunction progressRelay(const Uuid& generation);
    void recordSummary(const NodeStore& tree, SizeMode mode, std::uint64_t rootInode);
    void applyDuplicateAnalysis(const Task& task, const Uuid& treeGeneration, const Uuid& analysisGeneration,
                                const DuplicateAnalysis& analysis);
    void failDuplicateAnalysis(const Uuid& treeGeneration, const Uuid& analysisGeneration, std::exception_ptr error);
    // A folder scan or refresh as a worker runs it: the new tree and whether it stands for a full scan.
    using FolderScan = std::function<SelectiveScanRefreshResult(const ScanProgressFunction& progress,
                                                                std::stop_token stop, ProtectedDataGate* gate)>;
    // Runs `scan` on a worker under the root's protected-data gate; its tree or its failure reaches the session
    // unless a newer scan began meanwhile.
    void startFolderScanTask(const FileURL& root, const Uuid& generation, FolderScan scan);

    MainThreadExecutor& executor_;
    OperationLock& operationLock_;
    UserDefaults& defaults_;
    SorvelTelemetry& telemetry_;
    std::shared_ptr<CleanupCoordinator> cleanup_;
    KindCatalog catalog_;
    VolumeScanner scanner_;
    bool historyWritable_ = true;
    std::vector<std::string> scanExclusions_;
    Uuid generation_;
    Uuid duplicateGeneration_;
    std::optional<PreviousResults> previousResults_;
    std::optional<ScanFocus> pendingFocus_;
    std::optional<FolderRefresh> pendingFolderRefresh_;
    std::optional<FolderRefresh> activeFolderRefresh_;
    std::optional<ScanFocus> pendingCleanupFocus_;
    std::optional<Uuid> scanAnalyticsOperation_;
    std::optional<Uuid> duplicateAnalyticsOperation_;
    std::shared_ptr<Task> scanTask_;
    std::shared_ptr<Task> duplicateTask_;
    std::shared_ptr<Task> pendingCleanupRefresh_;
    Subscription cleanupObservation_;
    Subscription cleanupBusyObservation_;
    std::unique_ptr<SessionWorkers> workers_;
    // Continuations hold this weakly: they do nothing once the session is gone.
    std::shared_ptr<ScanSession*> self_;
};

}  // namespace sorvel
