/*
 * Checks that QueuedExecutor holds work posted from any thread until it is drained, then runs it
 * in posting order.
 */
#include "platform/MainThreadExecutor.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace sorvel {
namespace {

TEST(QueuedExecutor, RunsWorkInOrderIncludingWorkPostedWhileDraining) {
    QueuedExecutor executor;
    std::vector<int> ran;
    executor.post([&] {
        ran.push_back(1);
        executor.post([&] { ran.push_back(3); });
    });
    std::thread other([&] { executor.post([&] { ran.push_back(2); }); });
    other.join();
    EXPECT_EQ(executor.pendingCount(), 2u);
    // Two items were waiting and the first posts a third while running, so one call runs three.
    EXPECT_EQ(executor.runPending(), 3u);
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(executor.runOne());
}

}  // namespace
}  // namespace sorvel
