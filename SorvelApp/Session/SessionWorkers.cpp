#include "SorvelApp/Session/SessionWorkers.h"

#include <utility>

namespace sorvel {

SessionWorkers::~SessionWorkers() {
    for (Worker& worker : workers_) worker.thread.request_stop();
    workers_.clear();  // joins
}

std::stop_source SessionWorkers::start(std::function<void(std::stop_token)> work) {
    reapFinished();
    Worker& worker = workers_.emplace_back();
    worker.thread = std::jthread([finished = worker.finished, work = std::move(work)](std::stop_token stop) {
        work(stop);
        finished->store(true);
    });
    return worker.thread.get_stop_source();
}

void SessionWorkers::reapFinished() {
    workers_.remove_if([](const Worker& worker) { return worker.finished->load(); });
}

}  // namespace sorvel
