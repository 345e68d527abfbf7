// Runs the Explore name filter for the current tree and query: after a short pause in typing, off the
// main thread, publishing only results that still fit the tree and the text.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "SorvelApp/Explore/NodeIDSet.h"
#include "platform/BackgroundRunner.h"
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

    // `currentStore` answers the session's tree now; `reportSearch` is called with a result's size
    // once it has been shown for a while and the query did not change (it decides whether to send).
    NameFilterRunner(MainThreadExecutor& executor, Scheduling scheduling,
                     std::function<std::shared_ptr<const NodeStore>()> currentStore,
                     std::function<void(std::int64_t resultCount)> reportSearch);
    ~NameFilterRunner();
    NameFilterRunner(const NameFilterRunner&) = delete;
    NameFilterRunner& operator=(const NameFilterRunner&) = delete;

    // Absent: no filter. Present and empty: nothing matches.
    Published<std::shared_ptr<const NodeIDSet>> visibleIDs;

    const std::string& query() const { return query_; }
    // A new text cancels the run for the previous one and starts another.
    void setQuery(std::string query);
    // The session's tree was replaced: no filter at once, then a run for the current text.
    void storeDidChange();

private:
    struct Run;
    void runNameFilter(std::shared_ptr<Run> run);

    MainThreadExecutor& executor_;
    Scheduling scheduling_;
    std::function<std::shared_ptr<const NodeStore>()> currentStore_;
    std::function<void(std::int64_t)> reportSearch_;
    std::string query_;
    std::shared_ptr<Run> queryRun_;
    // Continuations hold this weakly and do nothing once the runner is gone.
    std::shared_ptr<NameFilterRunner*> self_;
};

}  // namespace sorvel
