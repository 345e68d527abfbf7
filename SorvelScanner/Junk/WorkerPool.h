// The process's shared pool of worker threads, which runs the short parallel jobs of the junk measuring.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace sorvel {

// Jobs run in the order submitted (those of submitFirst ahead of the rest), each on whichever worker is free; a job
// must not wait for another job.
// The shared pool starts on first use with one worker per active processor and lives as long as the process,
// so that a scan over hundreds of locations does not start threads for each of them.
class WorkerPool {
public:
    explicit WorkerPool(size_t workers);
    ~WorkerPool();  // finishes the queued jobs, then joins every worker
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    static WorkerPool& shared();

    void submit(std::function<void()> job);
    // Queues the job ahead of every job waiting (jobs queued so in turn run in the order submitted): for work its
    // submitter waits for.
    void submitFirst(std::function<void()> job);
    size_t size() const { return workers_.size(); }

private:
    void work();

    std::mutex lock_;
    std::condition_variable queued_;
    std::deque<std::function<void()>> jobs_;
    size_t urgent_ = 0;  // jobs at the front queued by submitFirst
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace sorvel
