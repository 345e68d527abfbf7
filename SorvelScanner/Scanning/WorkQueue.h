// The directories a scan still has to read: one stack per worker, stolen from when a worker runs dry.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "PendingDir.h"
#include "SharedStatusReads.h"

namespace sorvel {

// A worker takes from the end of its own stack (depth first, few directories waiting) and steals from the start
// of another's (the shallowest, largest pieces of work). The queue is finished when nothing is queued and no
// handed-out directory is still being read, or once cancelled; then every next() answers false. Taking and
// completing touch only the stacks' own locks and two counters; the idle lock is for workers that run dry. The
// status reads of a long listing that another worker shares are handed out before any directory.
class WorkQueue {
public:
    explicit WorkQueue(size_t workerCount);

    // The first directories, dealt out round-robin so every worker starts at once; workers may be waiting already
    // (helping with shared reads meanwhile).
    void seed(std::vector<PendingDir>& initial);

    // Blocks until a directory is available for `worker` (true, `out` set), shared reads have some left to take
    // (true, `help` set and `out` untouched) or the queue is finished (false).
    bool next(size_t worker, PendingDir& out, std::shared_ptr<SharedStatusReads>& help);
    // Offers `reads` to every worker asking for work (and wakes those waiting), until withdrawn.
    void share(const std::shared_ptr<SharedStatusReads>& reads);
    void withdraw(const std::shared_ptr<SharedStatusReads>& reads);
    // The handed-out directory is read: queue what it revealed (taken first, last one first) and count it done.
    void complete(size_t worker, std::vector<PendingDir>& discovered);
    // Finishes the queue at once and drops what is queued; directories being read are still completed.
    void cancel();

private:
    struct alignas(64) Stack {
        std::mutex lock;
        std::deque<PendingDir> items;
    };

    bool takeOwn(size_t worker, PendingDir& out);
    bool steal(size_t worker, PendingDir& out);
    void finish();
    void wakeSleepers(int64_t added);
    std::shared_ptr<SharedStatusReads> sharedWithReadsLeft() const;  // under the idle lock

    std::vector<std::unique_ptr<Stack>> stacks_;
    alignas(64) std::atomic<int64_t> queued_{0};  // in the stacks (a hint for sleeping)
    alignas(64) std::atomic<int64_t> outstanding_{0};  // queued plus handed out and not completed
    std::atomic<bool> finished_{false};
    alignas(64) std::atomic<int> sleepers_{0};
    std::mutex idleLock_;  // guards the waiting of idle workers and the shared reads
    std::condition_variable idle_;
    std::vector<std::shared_ptr<SharedStatusReads>> shared_;
    std::atomic<size_t> sharedCount_{0};  // a hint for looking at the shared reads without the lock
};

}  // namespace sorvel
