/*
 * Runs the startup inspection controller with a hand-driven job queue and executor, so each stage
 * of an inspection can be looked at alone: requested, inspected in the background, then delivered
 * through the executor. The tests check that requests do not overlap, that the old snapshot stays
 * until delivery and that a controller may go away midway.
 */
#include "SorvelApp/Vitals/Logic/StartupInspectionController.h"

#include <gtest/gtest.h>

#include <deque>

namespace sorvel {
namespace {

TEST(StartupInspectionControllerTest, OneInspectionAtATimeAndTheOldResultStaysUntilTheNewArrives) {
    QueuedExecutor executor;
    std::deque<std::function<void()>> jobs;
    int inspections = 0;
    const std::vector<StartupFolder> folders{{"/nowhere/LaunchAgents", "Your LaunchAgents"}};
    StartupInspectionController controller({
        .executor = executor,
        .background = [&](std::function<void()> job) { jobs.push_back(std::move(job)); },
        .folders = folders,
        .inspect =
            [&](const std::vector<StartupFolder>& asked) {
                EXPECT_EQ(asked, folders);
                ++inspections;
                // The run number becomes the time, 1 second for the first and 2 for the second, so
                // the two snapshots compare unequal.
                return StartupSnapshot{std::chrono::system_clock::time_point(std::chrono::seconds(inspections)),
                                       {},
                                       {{asked.front(), "listed"}}};
            },
    });
    EXPECT_FALSE(controller.snapshot->has_value());

    controller.runInspection();
    controller.runInspection();
    EXPECT_TRUE(*controller.inspecting);
    ASSERT_EQ(jobs.size(), 1u);
    jobs.front()();
    jobs.pop_front();
    EXPECT_TRUE(*controller.inspecting);  // the result waits for the main thread
    executor.runPending();
    EXPECT_FALSE(*controller.inspecting);
    ASSERT_TRUE(controller.snapshot->has_value());
    // A copy, since the next delivery replaces the controller's snapshot.
    const auto first = **controller.snapshot;

    controller.runInspection();
    EXPECT_EQ(**controller.snapshot, first);
    jobs.front()();
    executor.runPending();
    EXPECT_NE(**controller.snapshot, first);
    EXPECT_EQ(inspections, 2);
}

TEST(StartupInspectionControllerTest, AControllerGoneBeforeTheResultDropsIt) {
    QueuedExecutor executor;
    std::deque<std::function<void()>> jobs;
    auto controller = std::make_unique<StartupInspectionController>(StartupInspectionController::Services{
        .executor = executor,
        .background = [&](std::function<void()> job) { jobs.push_back(std::move(job)); },
        .folders = {},
        .inspect = [](const std::vector<StartupFolder>&) { return StartupSnapshot{}; },
    });
    controller->runInspection();
    controller.reset();
    jobs.front()();
    // The job and its delivery both run after the controller is gone, so neither may rely on it;
    // the 1 shows that the delivery was still queued.
    EXPECT_EQ(executor.runPending(), 1u);
}

}  // namespace
}  // namespace sorvel
