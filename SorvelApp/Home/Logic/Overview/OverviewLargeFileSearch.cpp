/*
 * Copies what a search needs on the main thread (tree, scope name, size mode, home), runs
 * LargeFileFinder over it in a background job and posts the summary back. The constructor searches
 * once and again on each change of the store or the size mode. Each search has its own stop
 * source, so starting one stops the one before, and the previous summary stays up until the new
 * answer lands or the tree is gone.
 */
#include "SorvelApp/Home/Logic/Overview/OverviewLargeFileSearch.h"

#include "SorvelApp/Home/Logic/Overview/OverviewHeader.h"
#include "SorvelApp/Session/Logic/ScanNavigation.h"
#include "SorvelApp/Session/Logic/ScanSession.h"
#include "platform/MainThreadExecutor.h"

#include <chrono>

namespace sorvel {

OverviewLargeFileSearch::OverviewLargeFileSearch(Services services) : services_(std::move(services)) {
    storeObservation_ = services_.session.store.observeChanges([this](const auto&) { search(); });
    sizeModeObservation_ = services_.navigation.sizeMode.observeChanges([this](const auto&) { search(); });
    search();
}

OverviewLargeFileSearch::~OverviewLargeFileSearch() {
    lifetime_.end();
    search_.request_stop();
}

void OverviewLargeFileSearch::search() {
    const std::shared_ptr<const NodeStore> store = services_.session.store.get();
    // A newer tree stops the older walk; whatever it still hands back is dropped below.
    search_.request_stop();
    // A stop request cannot be taken back, so each search needs a fresh source; with the old one
    // the new job would be stopped from the start.
    search_ = std::stop_source();
    searchedStore_ = store;
    if (!store || store->root() >= store->count()) {
        summary = std::nullopt;
        return;
    }
    const std::string scope = OverviewHeader::scopeName(services_.session.lastScannedURL.get());
    const SizeMode mode = services_.navigation.sizeMode.get();
    const std::stop_token stop = search_.get_token();
    services_.background(
        [this, post = lifetime_.poster(services_.executor), store, scope, home = services_.home, mode, stop] {
            std::optional<HomeToolSummary> found;
            try {
                found = OverviewHeader::largeFilesSummary(
                    LargeFileFinder::find(*store, store->root(), mode, OverviewHeader::largeFileFilter,
                                          OverviewHeader::largeFileLimit, std::chrono::system_clock::now(), home, stop),
                    scope);
            } catch (...) {
                found.reset();  // a failed search shows no summary
            }
            if (stop.stop_requested()) return;
            post([this, store, found, stop] {
                // A newer search may have begun between the job's own check and this turn of the
                // main thread, so the answer is checked again before it replaces the summary.
                if (stop.stop_requested() || searchedStore_ != store) return;
                summary = found;
            });
        });
}

}  // namespace sorvel
