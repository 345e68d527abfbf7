/*
 * Turns clicks on the Duplicates screen into commands for the session, the duplicate analysis and
 * the cleanup engine, and answers the view from their published values at the time of each call.
 * Only the mode, the filter and the selection are held here; the constructor's observers keep the
 * selection in step with searches and new groups. A deletion goes from the selection to pairs of
 * copy and keeper, then through the confirmation to cleanup requests, and its completion empties
 * the selection. Callbacks that touch this object pass through lifetime_, since they may arrive
 * after the screen has gone.
 */
#include "SorvelApp/Duplicates/Logic/DuplicatesScreenController.h"

#include "SorvelApp/Session/Logic/DuplicatesController.h"
#include "SorvelApp/Session/Logic/PreferredScanFolder.h"
#include "SorvelApp/Session/Logic/ScanSession.h"
#include "SorvelApp/Telemetry/Logic/SorvelTelemetry.h"
#include "SorvelScanner/Cleanup/CleanupCoordinator.h"
#include "platform/UserDefaults.h"

#include <utility>

namespace sorvel {

DuplicatesScreenController::DuplicatesScreenController(Services services) : services_(std::move(services)) {
    // A search that starts empties the selection; new groups keep only what is still an extra copy.
    const auto clearWhenStarting = [this](bool running) {
        // Only the change to true matters; a search that ends leaves the selection to the groups
        // observer below.
        if (running && !similarMode.get()) selected.set({});
    };
    // The handlers hold a plain this, so the subscriptions are kept as members and go away with
    // the controller.
    observations_.push_back(services_.session.isScanning.observeChanges(clearWhenStarting));
    observations_.push_back(services_.duplicates.duplicateBusy.observeChanges(clearWhenStarting));
    observations_.push_back(
        services_.duplicates.duplicates.observeChanges([this](const std::vector<DuplicateGroup>& groups) {
            if (similarMode.get()) return;
            DuplicateResults::Selection kept = DuplicateResults::pruned(selected.get(), groups);
            // Published only when pruning dropped something. With a and b selected and b no longer
            // an extra copy, kept is just a and replaces the selection.
            if (kept != selected.get()) selected = std::move(kept);
        }));
}

DuplicatesScreenController::~DuplicatesScreenController() = default;

// Reads the same three flags as operationRunning, so a new kind of running work has to be added to
// both.
bool DuplicatesScreenController::isBusy() const {
    return services_.cleanup.busy.get() || services_.session.isScanning.get() ||
           services_.duplicates.duplicateBusy.get();
}

DuplicatesPhase DuplicatesScreenController::phase() const {
    return DuplicatesTexts::phase(services_.session.isScanning.get(), services_.duplicates.duplicateBusy.get(),
                                  services_.duplicates.duplicateAnalysisState.get(),
                                  services_.session.store.get() != nullptr);
}

std::string DuplicatesScreenController::homePath() const { return services_.cleanup.home().path; }

bool DuplicatesScreenController::hasScannedTree() const {
    return services_.session.store.get() != nullptr && !services_.session.isScanning.get();
}

std::string DuplicatesScreenController::scopeName() const {
    return DuplicatesTexts::scopeName(services_.session.lastScannedURL.get(), homePath());
}

std::optional<std::string> DuplicatesScreenController::statusMessage() const {
    return DuplicatesTexts::statusMessage(services_.duplicates.duplicateAnalysisState.get(),
                                          services_.duplicates.serviceMessage.get());
}

// treeCount stays empty without a tree, which the stage rows tell apart from a tree that counts 0:
// the first shows no text, the second "0 items".
DuplicatesTexts::SearchState DuplicatesScreenController::searchState() const {
    const auto& tree = services_.session.store.get();
    return DuplicatesTexts::SearchState{
        .isScanning = services_.session.isScanning.get(),
        .progress = services_.session.progress.get(),
        .treeCount = tree ? std::optional<std::int64_t>(tree->count()) : std::nullopt,
        .duplicateBusy = services_.duplicates.duplicateBusy.get(),
        .comparesAfterScan = services_.duplicates.comparesAfterScan.get(),
        .duplicateProgress = services_.duplicates.duplicateProgress.get(),
    };
}

const std::vector<DuplicateGroup>& DuplicatesScreenController::groups() const {
    return services_.duplicates.duplicates.get();
}

// The positions index groups() as it is now, so they go stale as soon as the analysis publishes
// other groups.
std::vector<std::size_t> DuplicatesScreenController::visibleGroups() const {
    return DuplicateResults::visibleGroups(groups(), filter.get());
}

std::int64_t DuplicatesScreenController::filesChecked() const {
    return services_.duplicates.duplicateFilesChecked.get();
}

std::int64_t DuplicatesScreenController::skippedCount() const {
    return services_.duplicates.duplicateSkippedCount.get();
}

std::int64_t DuplicatesScreenController::unreadableCount() const {
    return services_.duplicates.duplicateUnreadableCount.get();
}

// The observers in the constructor test the mode, so it must not switch in the middle of a search.
void DuplicatesScreenController::setSimilarMode(bool on) {
    if (isBusy()) return;
    similarMode = on;
}

void DuplicatesScreenController::scanHome() {
    if (isBusy()) return;
    services_.telemetry.trackFeatureAction(SorvelFeature::duplicates, TelemetryAction::startScan);
    services_.duplicates.scanForDuplicates(services_.cleanup.home());
}

void DuplicatesScreenController::chooseFolder() {
    if (isBusy()) return;
    services_.telemetry.trackFeatureAction(SorvelFeature::duplicates, TelemetryAction::chooseFolder);
    std::optional<std::string> start = services_.defaults.stringForKey(PreferredScanFolder::key);
    // An empty stored path counts as no starting folder.
    if (start && start->empty()) start.reset();
    // With no chooser set the outcome equals a dismissed panel, down to the pickerCancelled event.
    const std::optional<FileURL> folder = services_.chooseFolder ? services_.chooseFolder(start) : std::nullopt;
    if (!folder) {
        services_.telemetry.trackFeatureAction(SorvelFeature::duplicates, TelemetryAction::pickerCancelled);
        return;
    }
    services_.duplicates.scanForDuplicates(*folder);
}

void DuplicatesScreenController::compareCurrentScan() {
    services_.telemetry.trackFeatureAction(SorvelFeature::duplicates, TelemetryAction::compare);
    services_.duplicates.analyzeDuplicates();
}

void DuplicatesScreenController::cancelSearch() { services_.duplicates.stopDuplicateAnalysis(); }

void DuplicatesScreenController::scanAgain() {
    if (isBusy()) return;
    const std::optional<FileURL> folder = services_.session.lastScannedURL.get();
    // Leaves before the telemetry call, so a start is recorded only when there is a folder to
    // scan.
    if (!folder) return;
    services_.telemetry.trackFeatureAction(SorvelFeature::duplicates, TelemetryAction::startScan);
    services_.duplicates.scanForDuplicates(*folder);
}

// The selection stays as it is: copies ticked under another filter remain selected and are deleted
// with the rest, because selectedPairs goes over every group.
void DuplicatesScreenController::selectFilter(const std::string& name) {
    filter = name;
    services_.telemetry.trackFeatureAction(SorvelFeature::duplicates, TelemetryAction::filter);
}

void DuplicatesScreenController::toggleVisibleExtraCopies() {
    services_.telemetry.trackFeatureAction(SorvelFeature::duplicates, TelemetryAction::filter);
    selected =
        DuplicateResults::toggled(selected.get(), DuplicateResults::visibleExtraCopyPaths(groups(), visibleGroups()));
}

void DuplicatesScreenController::setCopySelected(const std::string& path, bool on) {
    if (isBusy()) return;
    DuplicateResults::Selection paths = selected.get();
    // insert reports false for a path already there and erase returns 0 for one that is missing,
    // so a click that changes nothing publishes nothing.
    if (on ? !paths.insert(path).second : paths.erase(path) == 0) return;
    selected = std::move(paths);
}

void DuplicatesScreenController::keepInstead(const DuplicateGroup& group, const std::string& path) {
    services_.telemetry.trackFeatureAction(SorvelFeature::duplicates, TelemetryAction::switchKeeper);
    // The engine's lock is taken before anything changes, and without a token the keeper stays.
    // The token is handed on to changeKeeper and is not given back here.
    std::optional<OperationLock::Token> token = services_.cleanup.beginExternalOperation(std::nullopt);
    if (!token) return;
    // The change completes also when the screen has gone meanwhile: the analysis outlives it.
    DuplicatesController& analysis = services_.duplicates;
    // The completion has two halves. unselect writes to this controller and is guarded by
    // lifetime_; replaceGroup goes through the captured analysis and needs no controller.
    services_.cleanup.changeKeeper(
        group, path,
        [unselect = lifetime_.guard([this](const DuplicateGroup& changed) {
            // The copy that has become the keeper may have been ticked, and a keeper must not stay
            // in the selection.
            DuplicateResults::Selection paths = selected.get();
            if (paths.erase(changed.keeper().url.path) != 0) selected = std::move(paths);
        }),
         &analysis](const DuplicateGroup& changed) mutable {
            // Runs before the group is replaced, so whoever observes the groups finds the
            // selection already without the new keeper.
            unselect(changed);
            analysis.replaceGroup(changed);
        },
        *token);
}

void DuplicatesScreenController::reveal(const FileURL& url) {
    services_.telemetry.trackFeatureAction(SorvelFeature::duplicates, TelemetryAction::reveal);
    if (services_.reveal) services_.reveal(url);
}

bool DuplicatesScreenController::operationRunning() const {
    return services_.cleanup.busy.get() || services_.duplicates.duplicateBusy.get() ||
           services_.session.isScanning.get();
}

// Asks for pairs rather than a non-empty selection, so paths that match no current extra copy do
// not enable the button.
bool DuplicatesScreenController::canDelete() const {
    return !isBusy() && !DuplicateResults::selectedPairs(groups(), selected.get()).empty();
}

// Collects what the confirmation shows and deletes nothing itself. names and urls are filled in
// one pass, so the same index means the same copy.
void DuplicatesScreenController::deleteSelectedCopies() {
    std::vector<DuplicateResults::DeletionPair> pairs = DuplicateResults::selectedPairs(groups(), selected.get());
    if (pairs.empty() || operationRunning()) return;
    std::vector<std::string> names;
    std::vector<FileURL> urls;
    for (const auto& pair : pairs) {
        names.push_back(pair.copy.url.lastPathComponent());
        urls.push_back(pair.copy.url);
    }
    // Summed before the call below, which moves pairs into its callback.
    const std::int64_t total = DuplicateResults::totalBytes(pairs);
    if (!services_.confirm) return;
    // The callback owns the pairs, so confirming removes the copies that were listed even if the
    // selection or the groups have changed while the question was open.
    services_.confirm(std::move(names), total, std::move(urls),
                      lifetime_.guard([this, pairs = std::move(pairs)] { removeConfirmedCopies(pairs); }));
}

void DuplicatesScreenController::removeConfirmedCopies(const std::vector<DuplicateResults::DeletionPair>& pairs) {
    // Tested again because a scan or a cleanup may have started while the confirmation was open.
    if (operationRunning()) return;
    services_.telemetry.trackFeatureAction(
        SorvelFeature::duplicates, TelemetryAction::cleanSelection,
        {{"selected_count", SorvelTelemetryProperty::number(static_cast<std::int64_t>(pairs.size()))}});
    std::vector<CleanupRequest> requests;
    requests.reserve(pairs.size());
    for (const auto& pair : pairs) requests.push_back(DuplicateResults::cleanupRequest(pair.copy, pair.keeper));
    // The outcome is not read: the selection empties whatever the result, and a copy that is still
    // there has to be ticked again.
    services_.cleanup.clean(std::move(requests), std::nullopt,
                            lifetime_.guard([this](const CleanupOutcome&) { selected.set({}); }));
}

}  // namespace sorvel
