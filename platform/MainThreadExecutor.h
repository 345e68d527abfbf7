// Where controllers run their continuations: the application's main thread in the app, a queue the
// test drains in headless tests. Posting is safe from any thread; the work runs later, in order.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace sorvel {

class MainThreadExecutor {
public:
    using Work = std::function<void()>;

    virtual ~MainThreadExecutor() = default;
    virtual void post(Work work) = 0;
    // Runs `work` once the window has drawn what this turn changed: work that would take the processor from that
    // frame, such as starting a scan's workers, waits for it. Main thread only; where nothing draws, at once.
    virtual void afterFrame(Work work) { work(); }
};

// Holds posted work until the owner drains it; for tests and command-line modes without an event loop.
class QueuedExecutor : public MainThreadExecutor {
public:
    void post(Work work) override;

    // Runs posted work, including work posted meanwhile, until none is left; answers how much ran.
    std::size_t runPending();
    // Runs at most one item; answers whether one ran.
    bool runOne();
    std::size_t pendingCount() const;

private:
    mutable std::mutex mutex_;
    std::deque<Work> queue_;
};

}  // namespace sorvel
