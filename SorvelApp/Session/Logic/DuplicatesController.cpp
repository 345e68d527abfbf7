#include "SorvelApp/Session/Logic/DuplicatesController.h"

#include "SorvelApp/Controllers/SkippedFolders.h"
#include "SorvelApp/Session/Logic/ScanSession.h"
#include "SorvelApp/Telemetry/Logic/SorvelTelemetry.h"
#include "SorvelScanner/Cleanup/CleanupCoordinator.h"
#include "SorvelScanner/Duplicates/DuplicateFinder.h"
#include "platform/CancellationError.h"
#include "platform/FailureText.h"
#include "platform/MainThreadExecutor.h"

#include <algorithm>
#include <utility>

namespace sorvel {

DuplicatesController::DuplicatesController(Services services)
    : executor_(services.executor),
      session_(services.session),
      cleanup_(services.cleanup),
      skippedFolders_(services.skippedFolders),
      telemetry_(services.telemetry),
      tree_(session_.store.get()),
      generation_(Uuid::random()),
      workers_(std::make_unique<WorkerThreads>()) {
    treeObservation_ =
        session_.store.observeChanges([this](const std::shared_ptr<NodeStore>& tree) { treeChanged(tree); });
    scanningObservation_ = session_.isScanning.observeChanges([this](bool scanning) { scanningChanged(scanning); });
}

DuplicatesController::~DuplicatesController() {
    lifetime_.end();
    treeObservation_.reset();
    scanningObservation_.reset();
    workers_.reset();
}

void DuplicatesController::treeChanged(const std::shared_ptr<NodeStore>& tree) {
    if (tree && tree == tree_) return;
    tree_ = tree;
    // A scan asked for by the analysis ends when the tree goes without a new one.
    if (!tree) comparesAfterScan = false;
    cancelDuplicateAnalysis();
    duplicateAnalysisState = DuplicateAnalysisState::notStarted;
    duplicates.set({});
    duplicateFilesChecked = 0;
    duplicateSkippedCount = 0;
    duplicateUnreadableCount = 0;
    clearKeepersIfIdle();
}

void DuplicatesController::scanningChanged(bool scanning) {
    if (scanning || !comparesAfterScan.get()) return;
    comparesAfterScan = false;
    // A cancelled or failed scan left no tree to analyse.
    if (session_.store.get()) analyzeDuplicates();
}

void DuplicatesController::clearKeepersIfIdle() {
    if (!cleanup_.busy.get()) cleanup_.updateKeepers({});
}

void DuplicatesController::analyzeDuplicates() {
    if (!session_.store.get() || session_.isScanning.get() || duplicateBusy.get() || cleanup_.busy.get()) return;

    analyticsOperation_ = telemetry_.startOperation(SorvelFeature::duplicates, SorvelOperation::duplicateAnalysis);

    duplicateBusy = true;
    duplicateAnalysisState = DuplicateAnalysisState::running;
    serviceMessage = std::nullopt;
    duplicateProgress = DuplicateProgress{};

    generation_ = Uuid::random();
    const Uuid analysisGeneration = generation_;
    std::vector<std::string> exclusions = skippedFolders_.current();

    std::shared_ptr<const NodeStore> tree = session_.store.get();
    // The worker touches only what it was handed; its answers reach the controller on the main thread.
    task_ = workers_->start([this, post = lifetime_.poster(executor_), tree, exclusions = std::move(exclusions),
                             analysisGeneration](std::stop_token stop) {
        const auto relay = [this, post, analysisGeneration](const DuplicateProgress& report) {
            post([this, analysisGeneration, report] {
                if (duplicateBusy.get() && generation_ == analysisGeneration) duplicateProgress = report;
            });
        };
        try {
            DuplicateAnalysis analysis = DuplicateFinder::analyze(*tree, exclusions, relay, stop);
            post([this, analysisGeneration, analysis = std::move(analysis)] { apply(analysisGeneration, analysis); });
        } catch (...) {
            post([this, analysisGeneration, error = std::current_exception()] { fail(analysisGeneration, error); });
        }
    });
}

void DuplicatesController::apply(const Uuid& analysisGeneration, const DuplicateAnalysis& analysis) {
    // A new tree or a stop took a new generation.
    if (generation_ != analysisGeneration) return;
    if (!cleanup_.updateKeepers(analysis.groups)) {
        duplicateAnalysisState = DuplicateAnalysisState::failed;
        serviceMessage = std::string("Cleanup is processing files. Run duplicate analysis again after it finishes.");
        telemetry_.finishOperation(analyticsOperation_, TelemetryOperationStatus::blocked);
    } else {
        duplicates = analysis.groups;
        duplicateFilesChecked = analysis.filesChecked;
        duplicateSkippedCount = analysis.skippedCount;
        duplicateUnreadableCount = analysis.unreadableCount;
        duplicateAnalysisState = DuplicateAnalysisState::completed;
        telemetry_.finishOperation(
            analyticsOperation_, TelemetryOperationStatus::succeeded,
            {{"result_count", SorvelTelemetryProperty::number(static_cast<std::int64_t>(analysis.groups.size()))}});
        serviceMessage = duplicateSummaryText(static_cast<std::int64_t>(analysis.groups.size()), analysis.skippedCount,
                                              analysis.unreadableCount);
    }
    duplicateBusy = false;
    duplicateProgress = std::nullopt;
}

void DuplicatesController::fail(const Uuid& analysisGeneration, std::exception_ptr error) {
    if (generation_ != analysisGeneration) return;
    const bool cancelled = isCancellationError(error);
    duplicateAnalysisState = cancelled ? DuplicateAnalysisState::cancelled : DuplicateAnalysisState::failed;
    telemetry_.finishOperation(analyticsOperation_,
                               cancelled ? TelemetryOperationStatus::cancelled : TelemetryOperationStatus::failed);
    serviceMessage = "Duplicate analysis stopped: " + failureText(error);
    duplicateBusy = false;
    duplicateProgress = std::nullopt;
}

void DuplicatesController::scanForDuplicates(const FileURL& folder) {
    if (cleanup_.busy.get()) return;
    session_.startScan(folder);
    comparesAfterScan = session_.isScanning.get();
}

void DuplicatesController::stopDuplicateAnalysis() {
    const bool wasPending = comparesAfterScan.get();
    if (session_.isScanning.get()) session_.cancelScan();
    comparesAfterScan = false;
    cancelDuplicateAnalysis();
    if (wasPending) duplicateAnalysisState = DuplicateAnalysisState::cancelled;
}

void DuplicatesController::cancelDuplicateAnalysis() {
    if (duplicateBusy.get()) duplicateAnalysisState = DuplicateAnalysisState::cancelled;
    telemetry_.finishOperation(analyticsOperation_, TelemetryOperationStatus::cancelled);
    analyticsOperation_.reset();
    generation_ = Uuid::random();
    if (task_) task_->request_stop();
    task_.reset();
    duplicateBusy = false;
    duplicateProgress = std::nullopt;
    serviceMessage = std::nullopt;
}

void DuplicatesController::replaceGroup(const DuplicateGroup& group) {
    std::vector<DuplicateGroup> groups = duplicates.get();
    const auto found = std::ranges::find(groups, group.id, &DuplicateGroup::id);
    if (found == groups.end()) return;
    *found = group;
    duplicates = std::move(groups);
}

std::string DuplicatesController::duplicateSummaryText(std::int64_t groupCount, std::int64_t skippedCount,
                                                       std::int64_t unreadableCount) {
    std::string text = "Verified " + std::to_string(groupCount) +
                       " duplicate groups in the selected scan. Empty files are not counted.";
    if (skippedCount != 0) {
        const bool one = skippedCount == 1;
        text += " " + std::to_string(skippedCount) + " " + (one ? "file was" : "files were") + " skipped because " +
                (one ? "it" : "they") + " changed or disappeared since the scan.";
    }
    if (unreadableCount != 0)
        text += " " + std::to_string(unreadableCount) + (unreadableCount == 1 ? " file" : " files") +
                " couldn\u2019t be read.";
    text += " Matching contents do not establish that a file is safe to remove.";
    return text;
}

}  // namespace sorvel
