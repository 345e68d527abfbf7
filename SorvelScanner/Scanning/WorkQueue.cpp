#include "WorkQueue.h"

#include <algorithm>

namespace sorvel {

WorkQueue::WorkQueue(size_t workerCount) {
    stacks_.reserve(workerCount);
    for (size_t i = 0; i < workerCount; ++i) stacks_.push_back(std::make_unique<Stack>());
}

void WorkQueue::seed(std::vector<PendingDir>& initial) {
    const auto count = static_cast<int64_t>(initial.size());
    // Counted before they become visible: a worker already waiting may take one at once.
    outstanding_.store(count);
    queued_.store(count);
    for (size_t i = 0; i < initial.size(); ++i) {
        Stack& stack = *stacks_[i % stacks_.size()];
        std::lock_guard stackGuard(stack.lock);
        stack.items.push_back(std::move(initial[i]));
    }
    initial.clear();
    if (count == 0)
        finish();
    else
        wakeSleepers(count);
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

bool WorkQueue::next(size_t worker, PendingDir& out, std::shared_ptr<SharedStatusReads>& help) {
    for (;;) {
        if (finished_.load()) return false;
        // Shared reads come first: their reader waits for them, and a huge listing read by one worker alone
        // would end the walk long after the others ran dry.
        if (sharedCount_.load() > 0) {
            std::lock_guard guard(idleLock_);
            if ((help = sharedWithReadsLeft())) return true;
        }
        if (takeOwn(worker, out) || steal(worker, out)) {
            queued_.fetch_sub(1);
            return true;
        }
        // Nothing to take: help with shared reads, or sleep until a completion queues more, reads are shared or
        // the queue finishes. The counts are sequentially consistent, so a completer either sees this sleeper or
        // this sleeper sees its work.
        std::unique_lock guard(idleLock_);
        if (sharedCount_.load() > 0 && (help = sharedWithReadsLeft())) return true;
        sleepers_.fetch_add(1);
        idle_.wait(guard, [this] {
            return finished_.load() || queued_.load() > 0 || (sharedCount_.load() > 0 && sharedWithReadsLeft());
        });
        sleepers_.fetch_sub(1);
    }
}

std::shared_ptr<SharedStatusReads> WorkQueue::sharedWithReadsLeft() const {
    for (const auto& reads : shared_)
        if (!reads->allTaken()) return reads;
    return nullptr;
}

void WorkQueue::share(const std::shared_ptr<SharedStatusReads>& reads) {
    std::lock_guard guard(idleLock_);
    shared_.push_back(reads);
    sharedCount_.store(shared_.size());
    if (sleepers_.load() > 0) idle_.notify_all();
}

void WorkQueue::withdraw(const std::shared_ptr<SharedStatusReads>& reads) {
    std::lock_guard guard(idleLock_);
    std::erase(shared_, reads);
    sharedCount_.store(shared_.size());
}

void WorkQueue::complete(size_t worker, std::vector<PendingDir>& discovered) {
    const auto count = static_cast<int64_t>(discovered.size());
    if (count > 0) {
        // Counted before they become visible, so a thief that completes one of them before this directory is
        // counted done cannot see the queue run empty.
        outstanding_.fetch_add(count);
        {
            Stack& stack = *stacks_[worker];
            std::lock_guard stackGuard(stack.lock);
            for (PendingDir& dir : discovered) stack.items.push_back(std::move(dir));
        }
        discovered.clear();
        queued_.fetch_add(count);
        wakeSleepers(count);
    }
    if (outstanding_.fetch_sub(1) == 1) finish();
}

void WorkQueue::wakeSleepers(int64_t added) {
    if (sleepers_.load() == 0) return;
    std::lock_guard guard(idleLock_);
    if (added == 1)
        idle_.notify_one();
    else
        idle_.notify_all();
}

void WorkQueue::finish() {
    std::lock_guard guard(idleLock_);
    finished_.store(true);
    idle_.notify_all();
}

void WorkQueue::cancel() {
    finish();
    for (auto& stack : stacks_) {
        std::lock_guard guard(stack->lock);
        stack->items.clear();
    }
}

}  // namespace sorvel
