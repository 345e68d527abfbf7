// Threads for work that runs off the main thread and reports back through an executor: each job a thread of its
// own, stoppable, and every one stopped and joined when the owner goes, so no job outlives what it reports to.
#pragma once

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

namespace sorvel {

class WorkerThreads {
public:
    WorkerThreads() = default;
    WorkerThreads(const WorkerThreads&) = delete;
    WorkerThreads& operator=(const WorkerThreads&) = delete;
    // Requests every stop and waits for every job.
    ~WorkerThreads();

    // Runs `work` on a new thread; the answer stops it. Any thread.
    std::stop_source start(std::function<void(std::stop_token)> work);

private:
    struct Worker {
        std::shared_ptr<std::atomic<bool>> finished = std::make_shared<std::atomic<bool>>(false);
        std::jthread thread;
    };

    std::mutex mutex_;
    std::list<Worker> workers_;
};

}  // namespace sorvel
