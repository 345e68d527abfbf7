// When the administrator helper ends. It counts the connections it admitted and the removals it has not answered
// yet, and looks at both counts at scheduled moments: 30 s after start, and a moment after every connection or
// removal ends. The first look that finds neither ends the helper. Looks are never cancelled; each sees the counts
// as they are when it runs. Counts go up before a connection is served or a removal queued, so no look misses one,
// and go down only after the answer went out. Thread-safe; the helper's main loop runs the looks.
#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <set>

namespace sorvel {

class HelperLifetime {
public:
    using Clock = std::chrono::steady_clock;
    enum class Look { noneDue, inUse, idle };
    struct Counts {
        int connections = 0;
        int requests = 0;
        bool operator==(const Counts&) const = default;
    };

    // `idleAfterLast`: how long after a connection or removal ends the next look comes. `scheduled` is called, on
    // the scheduling thread and outside the lock, whenever a look is added: it wakes the loop.
    HelperLifetime(Clock::duration idleAfterLast, std::function<void()> scheduled);

    void scheduleIdleExit(Clock::time_point at);
    void connectionOpened();
    void connectionClosed(Clock::time_point now);
    void requestStarted();
    void requestAnswered(Clock::time_point now);

    // The earliest look still to come.
    std::optional<Clock::time_point> nextLook() const;
    // Runs the looks due by `now`.
    Look exitIfIdle(Clock::time_point now);
    Counts counts() const;

private:
    void ended(Clock::time_point now, int Counts::*count);

    const Clock::duration idleAfterLast_;
    const std::function<void()> scheduled_;
    mutable std::mutex mutex_;
    Counts counts_;
    std::multiset<Clock::time_point> looks_;
};

}  // namespace sorvel
