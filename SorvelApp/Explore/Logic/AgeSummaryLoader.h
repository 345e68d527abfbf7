// The age map's state and its one summary at a time: computed off the main thread for the request the
// view shows, applied only while that request is still the current one. Made by the frame's catalogue with the
// Files screen's other controllers; the age map view draws it and forwards its requests.
#pragma once

#include "SorvelApp/Explore/Logic/AgeSummary.h"
#include "platform/LatestTask.h"
#include "platform/Published.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace sorvel {

class ScanNavigation;
class ScanSession;

class AgeSummaryLoader {
public:
    struct Hooks {
        // The request the view would make now (the session's tree, Explore root and size mode).
        std::function<AgeRequest()> currentRequest;
        std::function<std::chrono::system_clock::time_point()> now = [] { return std::chrono::system_clock::now(); };
    };

    AgeSummaryLoader(MainThreadExecutor& executor, BackgroundRunner background, Hooks hooks);

    // The session's tree, Explore root and size mode now: what the age map shows.
    static AgeRequest sessionRequest(const ScanSession& session, const ScanNavigation& navigation);

    // Counts the changes of summary, selected month and error, on the main thread; written here only.
    Published<std::uint64_t> revision{0};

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
