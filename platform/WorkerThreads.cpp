#include "WorkerThreads.h"

#include "platform/BackgroundPriority.h"
#include "platform/HeapGrowth.h"

#include <utility>

namespace sorvel {

WorkerThreads::~WorkerThreads() {
    std::list<Worker> workers;
    {
        std::lock_guard lock(mutex_);
        workers.swap(workers_);
    }
    for (Worker& worker : workers) worker.thread.request_stop();
    workers.clear();  // joins
}

std::stop_source WorkerThreads::start(std::function<void(std::stop_token)> work, bool stepBack) {
    std::lock_guard lock(mutex_);
    workers_.remove_if([](const Worker& worker) { return worker.finished->load(); });
    Worker& worker = workers_.emplace_back();
    worker.thread = std::jthread([finished = worker.finished, work = std::move(work), stepBack](std::stop_token stop) {
        if (stepBack) BackgroundPriority::lowerCallingThread();
        HeapGrowth::waitWhileGivingBack();
        work(stop);
        finished->store(true);
    });
    return worker.thread.get_stop_source();
}

}  // namespace sorvel
