/*
 * Checks that callbacks tied to a Lifetime run until it ends and not after, whether called
 * directly or posted to an executor.
 */
#include "platform/Lifetime.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace sorvel {
namespace {

TEST(Lifetime, GuardedCallsRunOnlyWhileTheOwnerLives) {
    QueuedExecutor executor;
    int ran = 0;
    auto owner = std::make_unique<Lifetime>();
    auto guarded = owner->guard([&ran](int step) { ran += step; });
    // The -1 is what callers get once the owner has ended.
    auto answering = owner->guard([](int step) { return step * 2; }, -1);
    const auto post = owner->poster(executor);

    std::thread worker([&post, &ran] { post([&ran] { ran += 10; }); });
    worker.join();
    guarded(1);
    executor.runPending();
    EXPECT_EQ(ran, 11);

    EXPECT_EQ(answering(2), 4);
    post([&ran] { ran += 100; });  // waiting when the owner ends: must not run
    owner->end();
    EXPECT_TRUE(owner->ended());
    guarded(1000);
    EXPECT_EQ(answering(2), -1);
    // The posted call is still queued when the Lifetime is destroyed, so draining must not depend
    // on that object.
    owner.reset();
    executor.runPending();
    EXPECT_EQ(ran, 11);
}

}  // namespace
}  // namespace sorvel
