// The worker threads of the scan session's scans and analyses: each can be stopped, and all are stopped and
// joined when the session goes, so no work outlives what it reports to.
#pragma once

#include "platform/WorkerThreads.h"

#include <exception>
#include <functional>
#include <stop_token>
#include <string>
#include <utility>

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

    // Runs `work` on a new thread; the answer stops it. Every worker is stopped and joined when the session's
    // workers go.
    std::stop_source start(std::function<void(std::stop_token)> work) { return threads_.start(std::move(work)); }

private:
    WorkerThreads threads_;
};

}  // namespace sorvel
