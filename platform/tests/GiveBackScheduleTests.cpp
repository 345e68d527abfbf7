/*
 * Drives a GiveBackSchedule with made-up time points, so no test has to wait. A request comes in
 * through ask, and busyStarted and busyEnded bracket running work. takeDue answers true once, when
 * a second has passed since the latest request or the end of the last work.
 */
#include "platform/GiveBackSchedule.h"

#include <gtest/gtest.h>

namespace sorvel {
namespace {

using Clock = GiveBackSchedule::Clock;
using std::chrono::milliseconds;

TEST(GiveBackSchedule, PagesGoBackOnceAfterAQuietSecondWithNothingBusy) {
    const Clock::time_point start{};
    GiveBackSchedule schedule;
    EXPECT_FALSE(schedule.takeDue(start + milliseconds(5000))) << "nothing asked";
    EXPECT_FALSE(schedule.nextLook());

    schedule.ask(start);
    schedule.ask(start +
                 milliseconds(400));  // a second request restarts the quiet second and makes no second hand-back
    EXPECT_EQ(schedule.nextLook(), start + milliseconds(1400));
    EXPECT_FALSE(schedule.takeDue(start + milliseconds(1399)));
    EXPECT_TRUE(schedule.takeDue(start + milliseconds(1400)));
    // The successful takeDue used up the request, so no later time makes it due again.
    EXPECT_FALSE(schedule.takeDue(start + milliseconds(9000)));
    EXPECT_FALSE(schedule.asked());
}

TEST(GiveBackSchedule, BusyWorkPutsTheHandBackOffUntilAQuietSecondAfterItEnds) {
    const Clock::time_point start{};
    GiveBackSchedule schedule;
    schedule.ask(start);
    schedule.busyStarted();  // a scan starts before the pages went back
    schedule.busyStarted();  // and a cleanup
    EXPECT_FALSE(schedule.takeDue(start + milliseconds(60000)));
    EXPECT_FALSE(schedule.nextLook()) << "the waiter sleeps until the work ends";

    // Overlapping work is counted: the first end leaves one piece running, so the quiet second
    // starts at 70000 and the hand-back falls due at 71000.
    schedule.busyEnded(start + milliseconds(60000));
    EXPECT_FALSE(schedule.takeDue(start + milliseconds(70000))) << "the other still runs";
    schedule.busyEnded(start + milliseconds(70000));
    EXPECT_FALSE(schedule.takeDue(start + milliseconds(70999)));
    EXPECT_TRUE(schedule.takeDue(start + milliseconds(71000)));
}

}  // namespace
}  // namespace sorvel
