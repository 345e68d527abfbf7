// Runs work on the main thread after a delay, or sooner once its stop is requested: the sleeps of polls that
// the main thread waits on without blocking. Each wait takes a thread of its own; every waiting thread is stopped
// and joined when the timer goes, and its work then never runs. The executor must outlive the timer.
#pragma once

#include "MainThreadExecutor.h"
#include "WorkerThreads.h"

#include <chrono>
#include <functional>
#include <stop_token>

namespace sorvel {

class MainThreadTimer {
public:
    using Wake = std::function<void()>;

    explicit MainThreadTimer(MainThreadExecutor& executor) : executor_(executor) {}

    // Posts `wake` once `delay` has passed or `stop` was requested, whichever comes first. Any thread.
    void after(std::chrono::milliseconds delay, std::stop_token stop, Wake wake);

private:
    MainThreadExecutor& executor_;
    WorkerThreads waiters_;
};

}  // namespace sorvel
