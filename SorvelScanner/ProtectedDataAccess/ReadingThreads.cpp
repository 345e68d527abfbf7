#include "ReadingThreads.h"

#include <algorithm>
#include <thread>
#include <utility>

namespace sorvel {

ReadingThreads& ReadingThreads::shared() {
    static ReadingThreads* const threads = new ReadingThreads;
    return *threads;
}

void ReadingThreads::run(std::function<void()> work) {
    {
        std::lock_guard guard(lock_);
        if (!idle_.empty()) {
            Waiting* waiting = idle_.back();
            idle_.pop_back();
            waiting->work = std::move(work);
            waiting->woken.notify_one();
            return;
        }
    }
    std::thread([this, work = std::move(work)]() mutable { serve(std::move(work)); }).detach();
}

void ReadingThreads::serve(std::function<void()> work) {
    Waiting self;
    for (;;) {
        work();
        work = nullptr;  // what the read holds (a descriptor, its result) is let go before waiting
        std::unique_lock guard(lock_);
        if (idle_.size() >= mostIdle) return;
        idle_.push_back(&self);
        // Whoever takes this thread from the idle list hands it work in the same step.
        if (!self.woken.wait_for(guard, idleLifetime, [&] { return static_cast<bool>(self.work); })) {
            idle_.erase(std::find(idle_.begin(), idle_.end(), &self));
            return;
        }
        work = std::move(self.work);
        self.work = nullptr;
    }
}

}  // namespace sorvel
