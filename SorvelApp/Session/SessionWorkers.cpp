/*
 * Gives each piece of work its own thread and clears away finished threads when the next one
 * starts, or when the owner is destroyed.
 */
#include "SorvelApp/Session/SessionWorkers.h"

#include <utility>

namespace sorvel {

SessionWorkers::~SessionWorkers() {
    // The stops are requested before the first join, so the workers wind down together instead of
    // one after another.
    for (Worker& worker : workers_) worker.thread.request_stop();
    workers_.clear();  // joins
}

std::stop_source SessionWorkers::start(std::function<void(std::stop_token)> work) {
    reapFinished();
    Worker& worker = workers_.emplace_back();
    // The thread shares ownership of the flag, so it never reaches into the list entry. An
    // exception must not leave `work`: on a thread it would end the process.
    worker.thread = std::jthread([finished = worker.finished, work = std::move(work)](std::stop_token stop) {
        work(stop);
        // Set as the very last step, so that joining a worker marked finished hardly waits.
        finished->store(true);
    });
    return worker.thread.get_stop_source();
}

std::string SessionWorkers::failureText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& exception) {
        return exception.what();
    } catch (...) {
        return "An unknown error occurred.";
    }
}

void SessionWorkers::reapFinished() {
    // Removing an entry destroys its jthread, which joins; only workers already marked finished
    // are taken, so start() is not held up by running ones.
    workers_.remove_if([](const Worker& worker) { return worker.finished->load(); });
}

}  // namespace sorvel
