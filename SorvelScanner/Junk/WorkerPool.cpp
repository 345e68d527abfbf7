/*
 * Runs queued jobs on a fixed set of threads that share one deque, guarded by one mutex and
 * signalled through one condition variable. Submitting adds a job under the lock and wakes one
 * worker.
 */
#include "WorkerPool.h"

#include "SorvelScanner/Scanning/VolumeScanner.h"
#include "platform/BackgroundPriority.h"
#include "platform/HeapGrowth.h"

#include <algorithm>

namespace sorvel {

WorkerPool::WorkerPool(size_t workers) {
    workers_.reserve(std::max<size_t>(1, workers));
    for (size_t i = 0; i < std::max<size_t>(1, workers); ++i) workers_.emplace_back([this] { work(); });
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
    }
    queued_.notify_all();
    for (std::thread& worker : workers_) worker.join();
}

WorkerPool& WorkerPool::shared() {
    // Never destroyed: its workers may still wait for jobs while the process ends.
    static WorkerPool* const pool = new WorkerPool(static_cast<size_t>(VolumeScanner::activeProcessorCount()));
    return *pool;
}

void WorkerPool::submit(std::function<void()> job) {
    {
        std::lock_guard guard(lock_);
        jobs_.push_back(std::move(job));
    }
    queued_.notify_one();
}

void WorkerPool::submitFirst(std::function<void()> job) {
    {
        std::lock_guard guard(lock_);
        // Inserting behind the urgent jobs already waiting keeps their order: with two of them at
        // the front, the new job goes to index 2.
        jobs_.insert(jobs_.begin() + static_cast<std::ptrdiff_t>(urgent_), std::move(job));
        ++urgent_;
    }
    queued_.notify_one();
}

void WorkerPool::work() {
    BackgroundPriority::lowerCallingThread();
    HeapGrowth::waitWhileGivingBack();
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock guard(lock_);
            queued_.wait(guard, [&] { return stopping_ || !jobs_.empty(); });
            // An empty queue here means the pool is stopping; jobs still queued are run first.
            if (jobs_.empty()) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
            if (urgent_ > 0) --urgent_;
        }
        // Runs without the lock, so a job may itself submit more; an exception leaving it would
        // terminate the process.
        job();
    }
}

}  // namespace sorvel
