// The move controller's jobs run on its own joined workers and their steps come back to the main thread only while
// the controller lives.
#pragma once

#include "platform/Lifetime.h"
#include "platform/MainThreadExecutor.h"
#include "platform/WorkerThreads.h"

#include <functional>

namespace sorvel {

class MainThreadSteps {
public:
    explicit MainThreadSteps(MainThreadExecutor& executor) : executor_(executor) {}
    // Joins the jobs still running.
    ~MainThreadSteps() = default;
    MainThreadSteps(const MainThreadSteps&) = delete;
    MainThreadSteps& operator=(const MainThreadSteps&) = delete;

    // Posts a step to the main thread, where it runs only until close(). Made on the main thread, then called
    // from any.
    std::function<void(std::function<void()>)> mainThread() const { return lifetime_.poster(executor_); }
    // Runs a job on these workers.
    std::function<void(std::function<void()>)> detacher();
    // Steps posted from now on, and those waiting, no longer run; the owner's destructor calls it first.
    void close() { lifetime_.end(); }

private:
    MainThreadExecutor& executor_;
    Lifetime lifetime_;
    WorkerThreads workers_;
};

}  // namespace sorvel
