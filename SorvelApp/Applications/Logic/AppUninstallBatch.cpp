/*
 * Uninstalls several apps one after another as a single cleanup series. An accepted start opens
 * the series, runNext handles the app at index, and each answer moves index on through
 * appFinished. When the apps run out or the batch is cancelled, finish closes the series and hands
 * one merged outcome to the completion.
 */
#include "AppUninstallBatch.h"

#include <algorithm>
#include <set>
#include <utility>

namespace sorvel {

AppUninstallBatch::AppUninstallBatch(CleanupCoordinator& cleanup, std::unique_ptr<AppUninstallPreparation> preparation)
    : preparation_(std::move(preparation)), cleanup_(cleanup) {}

AppUninstallBatch::AppUninstallBatch(CleanupCoordinator& cleanup, AppUninstallPreparation::Quit quit)
    : AppUninstallBatch(cleanup, std::make_unique<AppUninstallPreparation>(cleanup, std::move(quit))) {}

AppUninstallBatch::~AppUninstallBatch() {
    // A batch destroyed while running still closes its series, but its completion is not called.
    if (running.get()) cleanup_.endSeries({});
}

bool AppUninstallBatch::acceptable(const std::vector<Selection>& selections) {
    if (selections.empty()) return false;
    std::set<std::string> paths;
    for (const auto& selection : selections) paths.insert(selection.app.url.path);
    // The set drops duplicates, so three selections over two distinct paths give 2 against 3 and
    // are refused.
    if (paths.size() != selections.size()) return false;
    return std::all_of(selections.begin(), selections.end(), [](const Selection& selection) {
        const auto& app = selection.app;
        if (!app.bundleID || app.bundleID->empty() || selection.requests.empty()) return false;
        // One request must target the app's bundle itself and name it as the bundle root;
        // leftovers alone are not enough.
        const bool removesBundle =
            std::any_of(selection.requests.begin(), selection.requests.end(), [&](const CleanupRequest& request) {
                return request.url.path == app.url.path && request.applicationBundleRoot &&
                       request.applicationBundleRoot->path == app.url.path;
            });
        const bool owned =
            std::all_of(selection.requests.begin(), selection.requests.end(),
                        [&](const CleanupRequest& request) { return request.ownerBundleID == app.bundleID; });
        return removesBundle && owned;
    });
}

void AppUninstallBatch::start(std::vector<Selection> selections, Completion completion) {
    // A refused start returns silently: the completion is dropped uncalled and the previous
    // results stay.
    if (running.get() || cleanup_.busy.get() || !acceptable(selections)) return;
    selections_ = std::move(selections);
    completion_ = std::move(completion);
    index.set(0);
    total.set(selections_.size());
    cancelled.set(false);
    lastOutcome.set(std::nullopt);
    running.set(true);
    // The series must be open before the first app runs, since a stopped preparation adds its
    // entries to it.
    cleanup_.beginSeries();
    runNext();
}

void AppUninstallBatch::runNext() {
    if (index.get() >= selections_.size() || cancelled.get()) return finish();
    // A copy: an answer that comes before the call returns may end the run and clear the selections.
    const Selection selection = selections_[index.get()];
    appName.set(selection.app.name);
    auto finished = lifetime_.guard([this](const CleanupOutcome&) { appFinished(); });
    if (!selection.needsQuit) return cleanup_.clean(selection.requests, selection.app.url, std::move(finished));
    preparation_->start(selection.app, selection.requests,
                        lifetime_.guard([this, requests = selection.requests](const std::string& text) {
                            preparationStopped(text, requests);
                        }),
                        std::move(finished));
}

void AppUninstallBatch::appFinished() {
    index.set(index.get() + 1);
    runNext();
}

// A stopped preparation does not end the batch: it records one entry for each of the app's
// requests, then moves on to the next app.
void AppUninstallBatch::preparationStopped(const std::string& text, const std::vector<CleanupRequest>& requests) {
    std::vector<CleanupEntryOutcome> entries;
    const auto status = cancelled.get() ? CleanupStatus::cancelled : CleanupStatus::blocked;
    for (const auto& request : requests) entries.push_back({request.url, status, text, 0});
    cleanup_.addToSeries(entries);
    appFinished();
}

void AppUninstallBatch::finish() {
    std::vector<CleanupEntryOutcome> notStarted;
    // With four apps and a cancel during the second, that app's answer moves index to 2, so
    // positions 2 and 3 are recorded as not started. After a full run index equals the size and
    // nothing is added.
    for (std::size_t position = index.get(); position < selections_.size(); ++position)
        for (const auto& request : selections_[position].requests)
            notStarted.push_back({request.url, CleanupStatus::cancelled, notStartedText, 0});
    // The engine merged every app's outcome in the order they came.
    const CleanupOutcome merged = cleanup_.endSeries(notStarted);
    lastOutcome.set(merged);
    running.set(false);
    selections_.clear();
    // The completion is moved out and the state reset before the call, so a callback that starts
    // another batch does not have its new selections or completion overwritten here.
    auto completion = std::exchange(completion_, [](const CleanupOutcome&) {});
    completion(merged);
}

void AppUninstallBatch::cancel() {
    if (!running.get() || cancelled.get()) return;
    // Set before anything is told to stop, so an answer arriving during the calls below already
    // sees it. The run ends when the current app answers, not here.
    cancelled.set(true);
    if (preparation_->waiting.get()) {
        preparation_->cancel("Cancelling… An app already asked to quit may still close.");
        return;
    }
    cleanup_.cancel();
}

}  // namespace sorvel
