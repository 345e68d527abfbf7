// What the Uninstall list controllers share: their jobs run on the controller's own workers, their steps come back
// to the main thread only while the controller lives, and each run carries a generation, so that a step of a
// superseded or stopped run changes nothing.
#pragma once

#include "SorvelScanner/Junk/RunningOwners.h"
#include "platform/MainThreadExecutor.h"
#include "platform/Published.h"
#include "platform/Uuid.h"
#include "platform/WorkerThreads.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

namespace sorvel {

class MainThreadSteps {
public:
    struct Run {
        Uuid generation;
        std::stop_source stop;
        bool failed = false;
    };

    explicit MainThreadSteps(MainThreadExecutor& executor) : executor_(executor) {}
    // Joins the jobs still running.
    ~MainThreadSteps() = default;
    MainThreadSteps(const MainThreadSteps&) = delete;
    MainThreadSteps& operator=(const MainThreadSteps&) = delete;

    // Posts a step to the main thread, where it runs only until close(). Made on the main thread, then called
    // from any.
    std::function<void(std::function<void()>)> mainThread() const;
    // Runs a job on these workers.
    std::function<void(std::function<void()>)> detacher();
    // Steps posted from now on, and those waiting, no longer run; the owner's destructor calls it first.
    void close() { self_.reset(); }

    // Begins a new generation: runs of older ones are no longer current.
    const Uuid& renew() { return generation_ = Uuid::random(); }
    const Uuid& generation() const { return generation_; }
    bool current(const Run& run) const { return run.generation == generation_ && !run.stop.stop_requested(); }

    // Gives the environment members both controllers share their standard sources where they are empty: no
    // exclusions, the running apps' identifiers, these workers.
    template <typename Environment>
    void fillStandard(Environment& environment) {
        if (!environment.exclusions) environment.exclusions = [] { return std::vector<std::string>{}; };
        if (!environment.runningOwners) environment.runningOwners = RunningOwners::identifiers;
        if (!environment.detach) environment.detach = detacher();
    }

private:
    MainThreadExecutor& executor_;
    Uuid generation_ = Uuid::random();
    std::shared_ptr<const MainThreadSteps*> self_ = std::make_shared<const MainThreadSteps*>(this);
    WorkerThreads workers_;
};

// Publishes an item's measured size. An item not measured, or measured only in part, is partial and leaves the
// selection: what is shown as selectable is exactly what a cleanup would remove.
template <typename Measurement>
void publishMeasurement(const std::string& path, const std::optional<Measurement>& result,
                        Published<std::map<std::string, std::int64_t>>& sizes,
                        Published<std::set<std::string>>& partial, Published<std::set<std::string>>& selected) {
    if (result) {
        auto measuredSizes = sizes.get();
        measuredSizes[path] = result->bytes;
        sizes.set(std::move(measuredSizes));
    }
    if (result && !result->partial) return;
    auto incomplete = partial.get();
    incomplete.insert(path);
    partial.set(std::move(incomplete));
    if (selected.get().count(path) != 0) {
        auto kept = selected.get();
        kept.erase(path);
        selected.set(std::move(kept));
    }
}

}  // namespace sorvel
