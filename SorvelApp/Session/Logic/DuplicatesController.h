// The duplicate analysis of the scan session's tree. It follows the tree on its own: a new or cleared tree
// forgets the analysis and its keepers, and a scan started for an analysis is analysed once its tree arrives.
// The analysis runs DuplicateFinder on a worker and hands the groups' keepers to the cleanup engine. Main thread
// only; work comes back through the injected executor.
#pragma once

#include "SorvelApp/Session/Logic/DuplicateAnalysisState.h"
#include "SorvelScanner/Duplicates/DuplicateAnalysis.h"
#include "SorvelScanner/Duplicates/DuplicateGroup.h"
#include "SorvelScanner/Duplicates/DuplicateProgress.h"
#include "model/NodeStore.h"
#include "platform/FileURL.h"
#include "platform/Lifetime.h"
#include "platform/Published.h"
#include "platform/Uuid.h"
#include "platform/WorkerThreads.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace sorvel {

class CleanupCoordinator;
class MainThreadExecutor;
class ScanSession;
class SkippedFolders;
class SorvelTelemetry;

class DuplicatesController {
public:
    // What the frame builds the analysis with; every reference must outlive it.
    struct Services {
        MainThreadExecutor& executor;
        // Whose tree is analysed.
        ScanSession& session;
        // Takes the keepers; no analysis starts or completes while it is busy.
        CleanupCoordinator& cleanup;
        const SkippedFolders& skippedFolders;
        SorvelTelemetry& telemetry;
    };

    explicit DuplicatesController(Services services);
    ~DuplicatesController();
    DuplicatesController(const DuplicatesController&) = delete;
    DuplicatesController& operator=(const DuplicatesController&) = delete;

    // Published members: observers hear of every change.
    Published<std::vector<DuplicateGroup>> duplicates;
    Published<bool> duplicateBusy{false};
    Published<DuplicateAnalysisState> duplicateAnalysisState{DuplicateAnalysisState::notStarted};
    Published<std::optional<DuplicateProgress>> duplicateProgress;
    Published<std::int64_t> duplicateFilesChecked{0};
    // Files the last analysis left out because they changed or went since the scan, and those it could not read.
    Published<std::int64_t> duplicateSkippedCount{0};
    Published<std::int64_t> duplicateUnreadableCount{0};
    // A folder scan started for an analysis is pending.
    Published<bool> comparesAfterScan{false};
    // One line about the analysis: its summary, or why it stopped.
    Published<std::optional<std::string>> serviceMessage;

    // Analyses the session's tree; nothing without a tree, during a scan or an analysis, or while a cleanup runs.
    void analyzeDuplicates();
    // Scans the folder, then analyses its tree.
    void scanForDuplicates(const FileURL& folder);
    // The duplicates screen's stop: a pending folder scan and a running analysis.
    void stopDuplicateAnalysis();
    // Cancels the running analysis and clears its transient state.
    void cancelDuplicateAnalysis();
    // A keeper change's new group in place of the group with its id; nothing when that group is gone.
    void replaceGroup(const DuplicateGroup& group);
    // The message of a completed analysis.
    static std::string duplicateSummaryText(std::int64_t groupCount, std::int64_t skippedCount,
                                            std::int64_t unreadableCount);

private:
    void treeChanged(const std::shared_ptr<NodeStore>& tree);
    void scanningChanged(bool scanning);
    void clearKeepersIfIdle();
    void apply(const Uuid& analysisGeneration, const DuplicateAnalysis& analysis);
    void fail(const Uuid& analysisGeneration, std::exception_ptr error);

    MainThreadExecutor& executor_;
    ScanSession& session_;
    CleanupCoordinator& cleanup_;
    const SkippedFolders& skippedFolders_;
    SorvelTelemetry& telemetry_;
    // The tree the analysis belongs to.
    std::shared_ptr<const NodeStore> tree_;
    Uuid generation_;
    std::optional<Uuid> analyticsOperation_;
    // Stops the running analysis's worker; its answer is dropped by the generation.
    std::optional<std::stop_source> task_;
    Subscription treeObservation_;
    Subscription scanningObservation_;
    // An analysis runs on a thread of its own, as long as it takes, and is stopped and joined when the controller
    // goes.
    std::unique_ptr<WorkerThreads> workers_;
    // Ended first in the destructor: answers posted back run only while the controller lives.
    Lifetime lifetime_;
};

}  // namespace sorvel
