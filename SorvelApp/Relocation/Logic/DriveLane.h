// Work that may wait on a drive: one job at a time on a thread of its own, so a drive that stops answering holds
// this thread and no worker another screen needs. A request made while a job runs waits as the one next job, and
// a later request takes its place: a burst of mount-table changes costs one more listing, not one each.
#pragma once

#include "platform/MainThreadExecutor.h"

#include <functional>
#include <memory>

namespace sorvel {

class DriveLane {
public:
    // What a job hands back to run on the main thread; an empty one runs nothing.
    using Answer = std::function<void()>;
    // Runs on the lane's thread; it catches what it throws.
    using Job = std::function<Answer()>;

    explicit DriveLane(MainThreadExecutor& executor);
    // Abandons the lane without waiting: a job stuck on a drive ends on its own thread when the drive answers, and
    // its answer is dropped. Main thread only.
    ~DriveLane();
    DriveLane(const DriveLane&) = delete;
    DriveLane& operator=(const DriveLane&) = delete;

    // Runs `job` after the running one, in place of any still waiting. Main thread only.
    void request(Job job);
    // No job runs or waits: every answer is posted already. Any thread.
    bool idle() const;

private:
    struct State;
    static void serve(const std::shared_ptr<State>& state);

    std::shared_ptr<State> state_;
};

}  // namespace sorvel
