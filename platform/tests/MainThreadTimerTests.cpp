/*
 * Checks that a timer's wakes arrive through the executor and so run only when the test drains it.
 * A stop request cuts a wait short but still wakes, while destroying the timer ends a running wait
 * without a wake.
 */
#include "platform/MainThreadTimer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace sorvel {
namespace {

using namespace std::chrono_literals;

// Drains the queue until `done` holds; the timer's threads post meanwhile.
template <class Done>
void drainUntil(QueuedExecutor& executor, Done done) {
    // The limit makes a wake that never comes fail in the caller's next check, after ten seconds
    // or more of sleeping, instead of hanging.
    for (int spins = 0; !done() && spins < 100000; ++spins)
        if (executor.runPending() == 0) std::this_thread::sleep_for(100us);
}

TEST(MainThreadTimer, WakesOnTheMainThreadAfterTheDelayOrAtOnceWhenStopped) {
    QueuedExecutor executor;
    MainThreadTimer timer(executor);
    std::vector<std::string> woken;
    std::stop_source stop;
    // With an hour to wait, only the stop request can bring this wake within the test.
    timer.after(1h, stop.get_token(), [&] { woken.push_back("stopped early"); });
    timer.after(0ms, {}, [&] { woken.push_back("no delay"); });
    drainUntil(executor, [&] { return woken.size() == 1; });
    EXPECT_EQ(woken, (std::vector<std::string>{"no delay"}));
    stop.request_stop();
    drainUntil(executor, [&] { return woken.size() == 2; });
    EXPECT_EQ(woken, (std::vector<std::string>{"no delay", "stopped early"}));
}

TEST(MainThreadTimer, WaitsStillRunningEndWithTheTimerAndNeverWake) {
    QueuedExecutor executor;
    bool woke = false;
    {
        MainThreadTimer timer(executor);
        timer.after(1h, {}, [&] { woke = true; });
        std::stop_source stopped;
        stopped.request_stop();
        timer.after(1h, stopped.get_token(), [] {});
    }
    executor.runPending();
    EXPECT_FALSE(woke);
}

}  // namespace
}  // namespace sorvel
