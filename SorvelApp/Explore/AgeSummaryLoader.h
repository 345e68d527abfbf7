// The age map's state and its one summary at a time: computed off the main thread for the request the
// view shows, applied only while that request is still the current one.
#pragma once

#include "SorvelApp/Explore/AgeSummary.h"
#include "SorvelApp/Explore/LatestTask.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace sorvel {

class AgeSummaryLoader {
public:
    struct Hooks {
        // The request the view would make now (the session's tree, Explore root and size mode).
        std::function<AgeRequest()> currentRequest;
        // Runs on the main thread after summary, selected month or error changed.
        std::function<void()> changed;
        std::function<std::chrono::system_clock::time_point()> now = [] { return std::chrono::system_clock::now(); };
    };

    AgeSummaryLoader(MainThreadExecutor& executor, BackgroundRunner background, Hooks hooks);

    // A fresh run: clears the state, then summarises `store` for the request unless it names no node of it.
    void refresh(const AgeRequest& request, const std::shared_ptr<const NodeStore>& store);
    // Runs refresh only when the request differs from the one of the last run.
    void update(const AgeRequest& request, const std::shared_ptr<const NodeStore>& store);
    // Stops the running summary; its result is dropped.
    void cancel();

    const std::optional<AgeSummary>& summary() const { return summary_; }
    const std::optional<AgeMonth>& selectedMonth() const { return selectedMonth_; }
    const std::optional<std::string>& calculationError() const { return calculationError_; }
    void setSelectedMonth(std::optional<AgeMonth> month);

private:
    void changed();

    LatestTask task_;
    Hooks hooks_;
    std::optional<AgeRequest> lastRequest_;
    std::optional<AgeSummary> summary_;
    std::optional<AgeMonth> selectedMonth_;
    std::optional<std::string> calculationError_;
};

}  // namespace sorvel
