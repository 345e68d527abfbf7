#include "MainThreadTimer.h"

#include <condition_variable>
#include <mutex>
#include <utility>

namespace sorvel {

void MainThreadTimer::after(std::chrono::milliseconds delay, std::stop_token stop, Wake wake) {
    waiters_.start([this, delay, stop = std::move(stop), wake = std::move(wake)](std::stop_token own) mutable {
        std::mutex mutex;
        std::condition_variable_any woken;
        // The caller's stop wakes the wait too: the notice takes the mutex, so it cannot fall between the wait's
        // test and its sleep. Registered before the lock is held, as it may run at once.
        std::stop_callback onStop(stop, [&] {
            std::lock_guard notice(mutex);
            woken.notify_all();
        });
        std::unique_lock hold(mutex);
        woken.wait_for(hold, own, delay, [&] { return stop.stop_requested(); });
        if (!own.stop_requested()) executor_.post(std::move(wake));
    });
}

}  // namespace sorvel
