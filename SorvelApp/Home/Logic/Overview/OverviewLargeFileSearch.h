// The search behind the overview's large-file summary: the largest old files of the session's current tree, found
// off the main thread each time the tree or the size mode changes. A newer tree stops the older search and drops
// its answer.
//
// Main thread only, but for the search itself, which runs on the background runner and answers through the
// executor.
#pragma once

#include "SorvelApp/Home/Logic/Common/HomeToolSummary.h"
#include "platform/FileURL.h"
#include "platform/Lifetime.h"
#include "platform/Published.h"
#include "platform/Subscription.h"

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace sorvel {

class MainThreadExecutor;
class NodeStore;
class ScanNavigation;
class ScanSession;

class OverviewLargeFileSearch {
public:
    struct Services {
        ScanSession& session;
        ScanNavigation& navigation;
        MainThreadExecutor& executor;
        // Runs a job off the main thread.
        std::function<void(std::function<void()> job)> background;
        // The user's home, which the search does not count as old files of its own.
        FileURL home;
    };

    explicit OverviewLargeFileSearch(Services services);
    ~OverviewLargeFileSearch();
    OverviewLargeFileSearch(const OverviewLargeFileSearch&) = delete;
    OverviewLargeFileSearch& operator=(const OverviewLargeFileSearch&) = delete;

    // The last search's summary; none without a tree, or when the search failed.
    Published<std::optional<HomeToolSummary>> summary;

    // Searches the current tree again (the screen asks on its return, when the volume may have changed).
    void search();

private:
    Services services_;
    std::shared_ptr<const NodeStore> searchedStore_;
    std::stop_source search_;
    Subscription storeObservation_;
    Subscription sizeModeObservation_;
    // Answers hold this weakly: they do nothing once the search is gone.
    Lifetime lifetime_;
};

}  // namespace sorvel
