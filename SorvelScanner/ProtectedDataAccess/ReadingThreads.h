// The threads that guarded reads run on: kept waiting for the next read for a while once theirs is done, so that
// a scan reading many places of a kind that never settles does not start a thread for every read.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

namespace sorvel {

// A read handed over runs at once: on a thread waiting for work when there is one, else on a new thread. A read
// that hangs keeps its thread to itself and delays no other. Threads are detached; one without work for
// `idleLifetime`, or finding `mostIdle` others already waiting, ends.
class ReadingThreads {
public:
    static constexpr std::size_t mostIdle = 8;
    static constexpr std::chrono::seconds idleLifetime{2};

    ReadingThreads(const ReadingThreads&) = delete;
    ReadingThreads& operator=(const ReadingThreads&) = delete;

    // The process's threads; never destroyed, as threads may still wait in it while the process ends.
    static ReadingThreads& shared();

    // Runs `work` on a thread other than the caller's. Throws std::system_error when no thread can be started.
    void run(std::function<void()> work);

private:
    ReadingThreads() = default;

    struct Waiting {
        std::condition_variable woken;
        std::function<void()> work;
    };

    void serve(std::function<void()> work);

    std::mutex lock_;
    std::vector<Waiting*> idle_;  // the threads waiting for work, the latest last
};

}  // namespace sorvel
