// The worker threads of the scan session's scans and analyses: each can be stopped, and all are stopped and
// joined when the session goes, so no work outlives what it reports to.
#pragma once

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <stop_token>
#include <thread>

namespace sorvel {

class SessionWorkers {
public:
    SessionWorkers() = default;
    SessionWorkers(const SessionWorkers&) = delete;
    SessionWorkers& operator=(const SessionWorkers&) = delete;
    // Requests every stop and waits for every worker.
    ~SessionWorkers();

    // Runs `work` on a new thread; the answer stops it.
    std::stop_source start(std::function<void(std::stop_token)> work);

private:
    struct Worker {
        std::shared_ptr<std::atomic<bool>> finished = std::make_shared<std::atomic<bool>>(false);
        std::jthread thread;
    };
    void reapFinished();

    std::list<Worker> workers_;
};

}  // namespace sorvel
