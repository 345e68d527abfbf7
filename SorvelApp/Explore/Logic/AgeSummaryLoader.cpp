/*
 * Turns a request for a tree, folder and size mode into one age summary, computed by a background
 * task and announced by a step of the revision counter. update() drops a repeat of the last
 * request and hands others to refresh(), which clears the old results before it starts the task.
 * The request is remembered even when no task can start, so the same one passes update() again
 * only after cancel().
 */
#include "SorvelApp/Explore/Logic/AgeSummaryLoader.h"

#include "SorvelApp/Explore/Logic/ModificationAge.h"
#include "SorvelApp/Session/Logic/ScanNavigation.h"
#include "SorvelApp/Session/Logic/ScanSession.h"

namespace sorvel {

AgeSummaryLoader::AgeSummaryLoader(MainThreadExecutor& executor, BackgroundRunner background, Hooks hooks)
    : task_(executor, std::move(background)), hooks_(std::move(hooks)) {}

AgeRequest AgeSummaryLoader::sessionRequest(const ScanSession& session, const ScanNavigation& navigation) {
    return {StoreIdentity(session.store.get()), navigation.treemapRootID.get(), navigation.sizeMode.get()};
}

void AgeSummaryLoader::refresh(const AgeRequest& request, const std::shared_ptr<const NodeStore>& store) {
    lastRequest_ = request;
    task_.cancel();
    summary_.reset();
    selectedMonth_.reset();
    calculationError_.reset();
    changed();
    if (!store || !request.store.refersTo(store) || request.root < 0 || request.root >= store->count()) return;

    // Read once before the task starts, so the whole summary is measured against one instant.
    const auto now = hooks_.now ? hooks_.now() : std::chrono::system_clock::now();
    task_.start<AgeSummary>(
        [store, request, now](std::stop_token stop) {
            return ModificationAge::summarize(*store, request.root, request.mode, now, stop);
        },
        [this, request](AgeSummary summary) {
            // A result for a request the view has left is dropped without a revision step; with no
            // hook set, it is kept.
            if (hooks_.currentRequest && hooks_.currentRequest() != request) return;
            summary_ = std::move(summary);
            changed();
        },
        [this, request](std::exception_ptr) {
            if (hooks_.currentRequest && hooks_.currentRequest() != request) return;
            calculationError_ = std::string(ModificationAge::failureText);
            changed();
        });
}

void AgeSummaryLoader::update(const AgeRequest& request, const std::shared_ptr<const NodeStore>& store) {
    if (lastRequest_ == request) return;
    refresh(request, store);
}

void AgeSummaryLoader::cancel() {
    // Summary, month and error stay as they were, and the revision doesn't move.
    task_.cancel();
    lastRequest_.reset();
}

void AgeSummaryLoader::setSelectedMonth(std::optional<AgeMonth> month) {
    selectedMonth_ = std::move(month);
    changed();
}

void AgeSummaryLoader::changed() { revision.set(revision.get() + 1); }

}  // namespace sorvel
