// When the heaps' free pages may go back: handing them back holds each heap in turn, up to hundreds of milliseconds
// for one that a large scan freed, and a thread that frees or allocates in that heap meanwhile waits, the interface
// thread too. So the pages go back only once no scan or cleanup runs and the process has been quiet for a while after
// the last asked for it; a scan that starts meanwhile puts it off again.
#pragma once

#include <chrono>
#include <optional>

namespace sorvel {

class GiveBackSchedule {
public:
    using Clock = std::chrono::steady_clock;

    // How long after the last request or the last end of busy work the pages go back.
    static constexpr std::chrono::milliseconds quiet{1000};

    void ask(Clock::time_point now);
    void busyStarted();
    void busyEnded(Clock::time_point now);

    // Whether the pages go back now: asked, nothing busy and quiet since; taking it clears the request.
    bool takeDue(Clock::time_point now);
    // When to look again: nothing when nothing is asked or work is busy (a change wakes the waiter).
    std::optional<Clock::time_point> nextLook() const;
    bool asked() const { return asked_; }

private:
    bool asked_ = false;
    int busy_ = 0;
    Clock::time_point quietSince_{};
};

}  // namespace sorvel
