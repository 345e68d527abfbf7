#include "WorkQueue.h"

#include <thread>

namespace sorvel {

WorkQueue::WorkQueue(size_t workerCount) {
    _stacks.reserve(workerCount);
    for (size_t i = 0; i < workerCount; ++i) _stacks.push_back(std::make_unique<Stack>());
}

void WorkQueue::seed(std::vector<PendingDir>& initial) {
    std::lock_guard guard(_lock);
    _queued = _outstanding = static_cast<int64_t>(initial.size());
    _finished = initial.empty();
    for (size_t i = 0; i < initial.size(); ++i) {
        Stack& stack = *_stacks[i % _stacks.size()];
        std::lock_guard stackGuard(stack.lock);
        stack.items.push_back(std::move(initial[i]));
    }
    initial.clear();
}

bool WorkQueue::takeOwn(size_t worker, PendingDir& out) {
    Stack& stack = *_stacks[worker];
    std::lock_guard guard(stack.lock);
    if (stack.items.empty()) return false;
    out = std::move(stack.items.back());
    stack.items.pop_back();
    return true;
}

bool WorkQueue::steal(size_t worker, PendingDir& out) {
    for (size_t step = 1; step < _stacks.size(); ++step) {
        Stack& victim = *_stacks[(worker + step) % _stacks.size()];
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
            std::unique_lock guard(_lock);
            if (_finished) return false;
            if (_queued <= 0) {
                ++_sleepers;
                _idle.wait(guard, [this] { return _finished || _queued > 0; });
                --_sleepers;
                if (_finished) return false;
            }
        }
        if (takeOwn(worker, out) || steal(worker, out)) {
            std::lock_guard guard(_lock);
            --_queued;
            return true;
        }
        // Somebody else took it between the count and the stacks; look again.
        std::this_thread::yield();
    }
}

void WorkQueue::complete(size_t worker, std::vector<PendingDir>& discovered) {
    const auto count = static_cast<int64_t>(discovered.size());
    std::lock_guard guard(_lock);
    // Counted in the same stretch as they become visible, so a thief that completes one of them
    // before this directory is counted done cannot see the queue run empty.
    if (count > 0) {
        Stack& stack = *_stacks[worker];
        std::lock_guard stackGuard(stack.lock);
        for (PendingDir& dir : discovered) stack.items.push_back(std::move(dir));
    }
    discovered.clear();
    _queued += count;
    _outstanding += count - 1;
    if (_outstanding == 0) {
        _finished = true;
        _idle.notify_all();
    } else if (count > 0 && _sleepers > 0) {
        if (count == 1)
            _idle.notify_one();
        else
            _idle.notify_all();
    }
}

void WorkQueue::cancel() {
    {
        std::lock_guard guard(_lock);
        _finished = true;
        _idle.notify_all();
    }
    for (auto& stack : _stacks) {
        std::lock_guard guard(stack->lock);
        stack->items.clear();
    }
}

}  // namespace sorvel
