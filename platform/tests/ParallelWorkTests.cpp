#include "platform/ParallelWork.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace sorvel {
namespace {

TEST(ParallelWork, EveryItemRunsOnceOnTheWorkersAsked) {
    for (int threads : {1, 3, 8}) {
        std::vector<std::atomic<int>> runs(1000);
        std::vector<std::atomic<int>> byWorker(static_cast<std::size_t>(threads));
        ParallelWork::forEach(runs.size(), threads, [&](std::size_t item, int worker) {
            ++runs[item];
            ++byWorker[std::size_t(worker)];
        });
        for (const auto& count : runs) EXPECT_EQ(count, 1);
        int total = 0;
        for (const auto& count : byWorker) total += count;
        EXPECT_EQ(total, 1000) << threads;
    }
    EXPECT_EQ(ParallelWork::threadCount(0, 8), 1);
    EXPECT_EQ(ParallelWork::threadCount(2, 8), std::min(2, ParallelWork::processorCount()));
    EXPECT_LE(ParallelWork::threadCount(100, 3), 3);
}

TEST(ParallelWork, TheFirstFailureStopsTheTakingAndIsRethrown) {
    // Later items wait for the failing one and then take a millisecond each: however the threads are scheduled,
    // the others cannot run through every item before the failure stops the taking.
    std::atomic<int> started{0};
    std::atomic<bool> failed{false};
    EXPECT_THROW(ParallelWork::forEach(10000, 4,
                                       [&](std::size_t item, int) {
                                           ++started;
                                           if (item == 10) {
                                               failed = true;
                                               throw std::runtime_error("item 10");
                                           }
                                           if (item < 10) return;
                                           while (!failed) std::this_thread::yield();
                                           std::this_thread::sleep_for(std::chrono::milliseconds(1));
                                       }),
                 std::runtime_error);
    EXPECT_LT(started, 10000);
}

TEST(ParallelWork, TheCallingThreadWaitsIdlyWhileOthersWork) {
    // Two items, one on each worker: the helper's is held until the calling thread has been idle three times.
    const auto caller = std::this_thread::get_id();
    std::atomic<bool> helperStarted{false};
    std::atomic<bool> release{false};
    std::atomic<int> idleCalls{0};
    ParallelWork::forEach(
        2, 2,
        [&](std::size_t, int worker) {
            if (worker == 0) {
                EXPECT_EQ(std::this_thread::get_id(), caller);
                while (!helperStarted) std::this_thread::yield();
            } else {
                helperStarted = true;
                while (!release) std::this_thread::yield();
            }
        },
        [&] {
            EXPECT_EQ(std::this_thread::get_id(), caller);
            if (++idleCalls == 3) release = true;
        },
        std::chrono::milliseconds(1));
    EXPECT_GE(idleCalls, 3);
}

}  // namespace
}  // namespace sorvel
