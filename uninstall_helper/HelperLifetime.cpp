/*
 * Closing a connection or answering a removal lowers its count, then schedules a look
 * `idleAfterLast_` later. The main loop sleeps until `nextLook` and calls `exitIfIdle`, which uses
 * up the due looks and judges both counts. One mutex guards the counts and the looks.
 */
#include "HelperLifetime.h"

namespace sorvel {

HelperLifetime::HelperLifetime(Clock::duration idleAfterLast, std::function<void()> scheduled)
    : idleAfterLast_(idleAfterLast), scheduled_(std::move(scheduled)) {}

void HelperLifetime::scheduleIdleExit(Clock::time_point at) {
    {
        std::lock_guard lock(mutex_);
        looks_.insert(at);
    }
    if (scheduled_) scheduled_();
}

void HelperLifetime::connectionOpened() {
    std::lock_guard lock(mutex_);
    ++counts_.connections;
}

void HelperLifetime::connectionClosed(Clock::time_point now) { ended(now, &Counts::connections); }

void HelperLifetime::requestStarted() {
    std::lock_guard lock(mutex_);
    ++counts_.requests;
}

void HelperLifetime::requestAnswered(Clock::time_point now) { ended(now, &Counts::requests); }

// The lock is released before scheduling, since `scheduleIdleExit` takes the same non-recursive
// mutex.
void HelperLifetime::ended(Clock::time_point now, int Counts::*count) {
    {
        std::lock_guard lock(mutex_);
        --(counts_.*count);
    }
    scheduleIdleExit(now + idleAfterLast_);
}

std::optional<HelperLifetime::Clock::time_point> HelperLifetime::nextLook() const {
    std::lock_guard lock(mutex_);
    if (looks_.empty()) return std::nullopt;
    return *looks_.begin();
}

HelperLifetime::Look HelperLifetime::exitIfIdle(Clock::time_point now) {
    std::lock_guard lock(mutex_);
    // A look due exactly at `now` counts as due. With looks at 10, 12 and 15 s and `now` at 12,
    // the first two go in one answer and 15 stays.
    const auto due = looks_.upper_bound(now);
    if (due == looks_.begin()) return Look::noneDue;
    looks_.erase(looks_.begin(), due);
    return counts_.connections <= 0 && counts_.requests <= 0 ? Look::idle : Look::inUse;
}

HelperLifetime::Counts HelperLifetime::counts() const {
    std::lock_guard lock(mutex_);
    return counts_;
}

}  // namespace sorvel
