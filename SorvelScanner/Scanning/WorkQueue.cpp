#include "WorkQueue.h"

#include <thread>

namespace sorvel {

WorkQueue::WorkQueue(size_t workerCount) {
    stacks_.reserve(workerCount);
    for (size_t i = 0; i < workerCount; ++i) stacks_.push_back(std::make_unique<Stack>());
}

void WorkQueue::seed(std::vector<PendingDir>& initial) {
    std::lock_guard guard(lock_);
    queued_ = outstanding_ = static_cast<int64_t>(initial.size());
    finished_ = initial.empty();
    for (size_t i = 0; i < initial.size(); ++i) {
        Stack& stack = *stacks_[i % stacks_.size()];
        std::lock_guard stackGuard(stack.lock);
        stack.items.push_back(std::move(initial[i]));
    }
    initial.clear();
}

bool WorkQueue::takeOwn(size_t worker, PendingDir& out) {
    Stack& stack = *stacks_[worker];
    std::lock_guard guard(stack.lock);
    if (stack.items.empty()) return false;
    out = std::move(stack.items.back());
    stack.items.pop_back();
    return true;
}

bool WorkQueue::steal(size_t worker, PendingDir& out) {
    for (size_t step = 1; step < stacks_.size(); ++step) {
        Stack& victim = *stacks_[(worker + step) % stacks_.size()];
        std::lock_guard guard(victim.lock);
        if (victim.items.empty()) continue;
        out = std::move(victim.items.front());
        victim.items.pop_front();
        return true;
    }
    return false;
}

bool WorkQueue::next(size_t worker, PendingDir& out) {
    for (;;) {
        {
            std::unique_lock guard(lock_);
            if (finished_) return false;
            if (queued_ <= 0) {
                ++sleepers_;
                idle_.wait(guard, [this] { return finished_ || queued_ > 0; });
                --sleepers_;
                if (finished_) return false;
            }
        }
        if (takeOwn(worker, out) || steal(worker, out)) {
            std::lock_guard guard(lock_);
            --queued_;
            return true;
        }
        // Somebody else took it between the count and the stacks; look again.
        std::this_thread::yield();
    }
}

void WorkQueue::complete(size_t worker, std::vector<PendingDir>& discovered) {
    const auto count = static_cast<int64_t>(discovered.size());
    std::lock_guard guard(lock_);
    // Counted in the same stretch as they become visible, so a thief that completes one of them
    // before this directory is counted done cannot see the queue run empty.
    if (count > 0) {
        Stack& stack = *stacks_[worker];
        std::lock_guard stackGuard(stack.lock);
        for (PendingDir& dir : discovered) stack.items.push_back(std::move(dir));
    }
    discovered.clear();
    queued_ += count;
    outstanding_ += count - 1;
    if (outstanding_ == 0) {
        finished_ = true;
        idle_.notify_all();
    } else if (count > 0 && sleepers_ > 0) {
        if (count == 1)
            idle_.notify_one();
        else
            idle_.notify_all();
    }
}

void WorkQueue::cancel() {
    {
        std::lock_guard guard(lock_);
        finished_ = true;
        idle_.notify_all();
    }
    for (auto& stack : stacks_) {
        std::lock_guard guard(stack->lock);
        stack->items.clear();
    }
}

}  // namespace sorvel
