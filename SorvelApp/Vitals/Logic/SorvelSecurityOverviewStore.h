// The security overview's model: the last complete check of the four security settings, and the progress of the
// check that is running, read one setting after another away from the main thread.
#pragma once

#include "platform/BackgroundRunner.h"
#include "platform/Lifetime.h"
#include "platform/MainThreadExecutor.h"
#include "platform/Published.h"
#include "vitals/SecurityOverview.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace sorvel {

// Contract
//
// Main thread only: its members are set and read there, `check()` is called there. A check reads the controls in
// their order, each through `runner` as one background job, the next job starting only once the previous answer
// is back on the main thread, so the status tools never run together. Each step publishes: the start (running,
// first control current, no readings), then per control its reading and, except after the last, the next control
// as current; at the end the new snapshot, then the idle progress. A check holds its store until it ends, also when
// everything else let go of the store meanwhile (the view that started it closed): it is always read to its end.
class SorvelSecurityOverviewStore : public std::enable_shared_from_this<SorvelSecurityOverviewStore> {
    struct MadeShared {
        explicit MadeShared() = default;
    };

public:
    struct Services {
        MainThreadExecutor& executor;
        BackgroundRunner background;
        // One control's status tool; SecurityStatusCommandRunner::run in the application.
        SecurityOverview::Runner runner;
        std::function<std::chrono::system_clock::time_point()> now = [] { return std::chrono::system_clock::now(); };
    };

    // Always shared: a running check keeps its store alive through it.
    static std::shared_ptr<SorvelSecurityOverviewStore> make(std::optional<SecuritySnapshot> snapshot,
                                                             Services services);
    SorvelSecurityOverviewStore(MadeShared, std::optional<SecuritySnapshot> snapshot, Services services);
    ~SorvelSecurityOverviewStore();
    SorvelSecurityOverviewStore(const SorvelSecurityOverviewStore&) = delete;
    SorvelSecurityOverviewStore& operator=(const SorvelSecurityOverviewStore&) = delete;

    // The last completed check; kept while a new one runs.
    Published<std::optional<SecuritySnapshot>> snapshot;
    Published<SecurityCheckProgress> progress;

    // Starts a check unless one runs; returns at once.
    void check();

private:
    void read(std::size_t index, std::vector<SecurityReading> readings);

    Services services_;
    // Set while a check runs.
    std::shared_ptr<SorvelSecurityOverviewStore> checking_;
    // Ended first in the destructor: steps posted back run only while the store lives.
    Lifetime lifetime_;
};

}  // namespace sorvel
