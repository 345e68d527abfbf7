// The installation's hold on the one-operation lock: taken at once when idle, after the running operation otherwise.
#include "SorvelApp/Session/Logic/tests/ScanSessionTestSupport.h"
#include "SorvelApp/Updates/Logic/SorvelUpdateInstallationGate.h"
#include "platform/MainThreadExecutor.h"
#include "platform/tests/ScratchFolder.h"

#include <gtest/gtest.h>

namespace sorvel {
namespace {

TEST(SorvelUpdateInstallationGate, ReservationAndRelease) {
    testing::ScratchFolder scratch;
    OperationLock lock{[](std::string_view) {}};
    QueuedExecutor executor;
    auto cleanup = session_testing::makeTestCleanup(lock, executor);
    SorvelUpdateInstallationGate gate(*cleanup, executor);
    int first = 0, second = 0;

    // Idle: reserves without waiting; a second request goes on without a second lock.
    EXPECT_FALSE(gate.shouldPostponeRelaunch([&] { ++first; }));
    EXPECT_TRUE(gate.reserved());
    EXPECT_TRUE(lock.busy());
    EXPECT_FALSE(gate.shouldPostponeRelaunch([&] { ++first; }));
    gate.releaseReservation();
    EXPECT_FALSE(lock.busy());

    // Busy: two requests, only the second continuation runs, once.
    const auto operation = cleanup->beginExternalOperation();
    EXPECT_TRUE(gate.shouldPostponeRelaunch([&] { ++first; }));
    EXPECT_TRUE(gate.shouldPostponeRelaunch([&] { ++second; }));
    cleanup->endExternalOperation(*operation);
    executor.runPending();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_TRUE(gate.reserved());
    gate.releaseReservation();
    executor.runPending();
    EXPECT_EQ(second, 1);

    // An abort while holding drops the continuation and leaves the engine alone.
    const auto third = cleanup->beginExternalOperation();
    EXPECT_TRUE(gate.shouldPostponeRelaunch([&] { ++first; }));
    gate.releaseReservation();
    EXPECT_TRUE(lock.busy());
    cleanup->endExternalOperation(*third);
    executor.runPending();
    EXPECT_EQ(first, 0);
    EXPECT_FALSE(lock.busy());
}

}  // namespace
}  // namespace sorvel
