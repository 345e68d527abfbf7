/*
 * Each search makes three hops: a delay on the main thread, a sweep of the tree in the background,
 * and a post back that publishes the matching ids in visibleIDs. Stale work is dropped in two
 * ways: by a Run's cancelled flag, and by comparing the captured tree and query with the current
 * ones. A second timer then reports the result's size if the query still stands.
 */
#include "SorvelApp/Explore/Logic/NameFilterRunner.h"

#include "SorvelApp/Explore/Logic/ExploreNameFilter.h"
#include "model/NodeStore.h"
#include "platform/MainThreadExecutor.h"

#include <atomic>

namespace sorvel {

struct NameFilterRunner::Run {
    std::atomic<bool> cancelled{false};
};

NameFilterRunner::NameFilterRunner(MainThreadExecutor& executor, Scheduling scheduling,
                                   Published<std::shared_ptr<NodeStore>>& store,
                                   std::function<void(std::int64_t)> reportSearch)
    : executor_(executor),
      scheduling_(std::move(scheduling)),
      store_(store),
      reportSearch_(std::move(reportSearch)),
      storeObservation_(store.observeChanges([this](const auto&) { storeDidChange(); })) {}

NameFilterRunner::~NameFilterRunner() {
    if (queryRun_) queryRun_->cancelled = true;
}

void NameFilterRunner::setQuery(std::string query) {
    query_ = std::move(query);
    if (queryRun_) queryRun_->cancelled = true;
    queryRun_ = std::make_shared<Run>();
    runNameFilter(queryRun_);
}

void NameFilterRunner::storeDidChange() {
    visibleIDs = nullptr;
    // Not cancelled by later typing: the checks after the sweep drop what no longer fits.
    auto run = std::make_shared<Run>();
    // The posted run reads the tree and the query when it executes, so text typed in between is
    // the text it searches for.
    lifetime_.poster(executor_)([this, run] { runNameFilter(run); });
}

void NameFilterRunner::runNameFilter(std::shared_ptr<Run> run) {
    std::shared_ptr<const NodeStore> store = store_.get();
    const std::string query = query_;
    if (!store || query.empty()) {
        visibleIDs = nullptr;
        return;
    }
    scheduling_.after(typingPause, lifetime_.guard([this, run, store, query] {
        if (run->cancelled) return;
        // The captured shared pointer keeps this tree alive through the sweep even if the session
        // replaces it meanwhile.
        scheduling_.background([this, post = lifetime_.poster(executor_), run, store, query] {
            auto result = std::make_shared<const NodeIDSet>(ExploreNameFilter::matchingNodeIDs(*store, query));
            // `this` is touched only back on the main thread, while the runner lives.
            post([this, run, store, query, result] {
                if (run->cancelled) return;
                // Catches what the flag cannot: a replaced tree, and a run started by
                // storeDidChange, which setQuery never cancels.
                if (store_.get() != store || query_ != query) return;
                visibleIDs = result;
                scheduling_.after(searchReportDelay, lifetime_.guard([this, run, query, result] {
                    if (run->cancelled) return;
                    if (query_ == query && reportSearch_) reportSearch_(static_cast<std::int64_t>(result->size()));
                }));
            });
        });
    }));
}

}  // namespace sorvel
