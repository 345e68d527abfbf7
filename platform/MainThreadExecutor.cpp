/*
 * A mutex-guarded queue whose work runs on whichever thread drains it, first in, first out.
 */
#include "platform/MainThreadExecutor.h"

#include <utility>

namespace sorvel {

void QueuedExecutor::post(Work work) {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(work));
}

bool QueuedExecutor::runOne() {
    Work work;
    {
        std::lock_guard lock(mutex_);
        if (queue_.empty()) return false;
        work = std::move(queue_.front());
        queue_.pop_front();
    }
    // Run with the lock released, so the work can itself post or query the queue without
    // deadlocking.
    if (work) work();
    return true;
}

std::size_t QueuedExecutor::runPending() {
    std::size_t ran = 0;
    while (runOne()) ++ran;
    return ran;
}

std::size_t QueuedExecutor::pendingCount() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

}  // namespace sorvel
