// Runs the Explore name filter for the session's tree and the query: after a short pause in typing, off the
// main thread, publishing only results that still fit the tree and the text. A replaced tree drops the filter
// at once and runs it again for the new one.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "SorvelApp/Explore/Logic/NodeIDSet.h"
#include "platform/BackgroundRunner.h"
#include "platform/Lifetime.h"
#include "platform/Published.h"

namespace sorvel {

class MainThreadExecutor;
class NodeStore;

class NameFilterRunner {
public:
    // Main-thread timers and a background queue; the application passes Qt's, tests their own.
    struct Scheduling {
        // Runs work on the main thread after a delay.
        std::function<void(std::chrono::milliseconds, std::function<void()>)> after;
        // Runs work away from the main thread.
        BackgroundRunner background;
    };

    static constexpr std::chrono::milliseconds typingPause{200};
    static constexpr std::chrono::milliseconds searchReportDelay{500};

    // `store` is the session's tree, which outlives the runner; `reportSearch` is called with a result's size
    // once it has been shown for a while and the query did not change (it decides whether to send).
    NameFilterRunner(MainThreadExecutor& executor, Scheduling scheduling, Published<std::shared_ptr<NodeStore>>& store,
                     std::function<void(std::int64_t resultCount)> reportSearch);
    ~NameFilterRunner();
    NameFilterRunner(const NameFilterRunner&) = delete;
    NameFilterRunner& operator=(const NameFilterRunner&) = delete;

    // Absent: no filter. Present and empty: nothing matches.
    Published<std::shared_ptr<const NodeIDSet>> visibleIDs;

    const std::string& query() const { return query_; }
    // A new text cancels the run for the previous one and starts another.
    void setQuery(std::string query);

private:
    struct Run;
    // The session's tree was replaced: no filter at once, then a run for the current text.
    void storeDidChange();
    void runNameFilter(std::shared_ptr<Run> run);

    MainThreadExecutor& executor_;
    Scheduling scheduling_;
    Published<std::shared_ptr<NodeStore>>& store_;
    std::function<void(std::int64_t)> reportSearch_;
    std::string query_;
    std::shared_ptr<Run> queryRun_;
    // Continuations hold this weakly and do nothing once the runner is gone.
    Lifetime lifetime_;
    Subscription storeObservation_;
};

}  // namespace sorvel
