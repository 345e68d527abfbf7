#include "platform/BackgroundPriority.h"
#include "platform/WorkerThreads.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace sorvel {
namespace {

int niceOf(pid_t thread) { return getpriority(PRIO_PROCESS, static_cast<id_t>(thread)); }

TEST(BackgroundPriority, LowersOnlyTheCallingThreadOnceAndItsNewThreadsInheritIt) {
    const int process = niceOf(getpid());
    const int lowered = std::min(process + BackgroundPriority::niceSteps, 19);
    int first = 0;
    int again = 0;
    int started = 0;
    std::thread([&] {
        BackgroundPriority::lowerCallingThread();
        first = niceOf(gettid());
        BackgroundPriority::lowerCallingThread();
        again = niceOf(gettid());
        std::thread([&] { started = niceOf(gettid()); }).join();
    }).join();
    EXPECT_EQ(first, lowered);
    EXPECT_EQ(again, lowered);  // not lowered step by step on a thread that runs many jobs
    EXPECT_EQ(started, lowered);
    EXPECT_EQ(niceOf(getpid()), process);  // the interface thread keeps its place
}

TEST(BackgroundPriority, WorkerThreadsJobsRunLowered) {
    const int lowered = std::min(niceOf(getpid()) + BackgroundPriority::niceSteps, 19);
    std::atomic<int> seen{-100};
    {
        WorkerThreads workers;
        workers.start([&](std::stop_token) { seen = niceOf(gettid()); });
    }  // joined
    EXPECT_EQ(seen.load(), lowered);
}

}  // namespace
}  // namespace sorvel
