#include "platform/ParallelWork.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace sorvel::ParallelWork {

int processorCount() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(CPU_COUNT(&set), 1);
    return std::max(int(std::thread::hardware_concurrency()), 1);
}

int threadCount(std::size_t items, int most) {
    return int(std::max<std::size_t>(
        1, std::min<std::size_t>({items, std::size_t(std::max(most, 1)), std::size_t(processorCount())})));
}

void forEach(std::size_t count, int threads, const std::function<void(std::size_t, int)>& body,
             const std::function<void()>& idle, std::chrono::milliseconds interval) {
    std::atomic<std::size_t> next{0};
    std::mutex lock;  // guards failure and running
    std::condition_variable finished;
    std::exception_ptr failure;
    int running = 0;

    const auto work = [&](int worker) {
        try {
            for (std::size_t item = next++; item < count; item = next++) body(item, worker);
        } catch (...) {
            std::lock_guard guard(lock);
            if (!failure) failure = std::current_exception();
            next = count;  // nobody takes another item
        }
    };
    const auto helper = [&](int worker) {
        work(worker);
        std::lock_guard guard(lock);
        if (--running == 0) finished.notify_all();
    };

    std::vector<std::jthread> helpers;
    const int wanted = std::clamp<int>(threads, 1, int(std::max<std::size_t>(count, 1)));
    helpers.reserve(std::size_t(wanted - 1));
    for (int worker = 1; worker < wanted; ++worker) {
        try {
            {
                std::lock_guard guard(lock);
                ++running;
            }
            helpers.emplace_back(helper, worker);
        } catch (const std::system_error&) {
            std::lock_guard guard(lock);
            --running;
            break;  // the threads started so far, this one at least, do the rest
        }
    }
    work(0);
    {
        std::unique_lock guard(lock);
        while (running > 0) {
            if (!idle) {
                finished.wait(guard, [&] { return running == 0; });
                break;
            }
            if (finished.wait_for(guard, interval, [&] { return running == 0; })) break;
            guard.unlock();
            idle();
            guard.lock();
        }
    }
    helpers.clear();  // joined
    if (failure) std::rethrow_exception(failure);
}

}  // namespace sorvel::ParallelWork
