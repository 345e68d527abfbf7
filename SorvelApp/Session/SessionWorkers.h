// The worker threads of the scan session's scans and analyses: each can be stopped, and all are stopped and
// joined when the session goes, so no work outlives what it reports to.
#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <list>
#include <memory>
#include <stop_token>
#include <string>
#include <thread>

namespace sorvel {

class SessionWorkers {
public:
    // A piece of work as the main thread sees it: marked cancelled there, its worker sees the stop.
    struct Task {
        bool cancelled = false;
        std::stop_source stop;

        void cancel() {
            cancelled = true;
            stop.request_stop();
        }
    };

    // The user's text of a worker's failure: the exception's own text, else a general one.
    static std::string failureText(const std::exception_ptr& error);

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
