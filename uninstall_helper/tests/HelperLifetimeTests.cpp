/*
 * Drives HelperLifetime with made-up time points, so nothing here sleeps. Each test opens and
 * closes connections or requests, then calls exitIfIdle at chosen offsets from one start to see
 * whether a look was due and what it found. The callback given to the lifetime only counts its
 * calls.
 */
#include "uninstall_helper/HelperLifetime.h"

#include <gtest/gtest.h>

namespace sorvel {
namespace {

using namespace std::chrono_literals;
using Look = HelperLifetime::Look;

// The callback holds this object's address, so a copy of a Watched would go on counting in the
// original.
struct Watched {
    int scheduled = 0;
    HelperLifetime lifetime{1s, [this] { ++scheduled; }};
    const HelperLifetime::Clock::time_point start = HelperLifetime::Clock::now();
};

TEST(HelperLifetimeTest, AConnectionKeepsTheHelperPastTheLookAfterStartAndItsEndBringsTheLast) {
    Watched w;
    w.lifetime.scheduleIdleExit(w.start + 30s);
    EXPECT_EQ(w.lifetime.nextLook(), w.start + 30s);
    EXPECT_EQ(w.lifetime.exitIfIdle(w.start + 29s), Look::noneDue);

    w.lifetime.connectionOpened();
    EXPECT_EQ(w.lifetime.exitIfIdle(w.start + 30s), Look::inUse);
    EXPECT_EQ(w.lifetime.nextLook(), std::nullopt);

    w.lifetime.connectionClosed(w.start + 40s);
    EXPECT_EQ(w.lifetime.nextLook(), w.start + 41s);
    EXPECT_EQ(w.lifetime.exitIfIdle(w.start + 40s), Look::noneDue);
    EXPECT_EQ(w.lifetime.exitIfIdle(w.start + 41s), Look::idle);
    // One call came from scheduleIdleExit and one from connectionClosed; the looks themselves add
    // none.
    EXPECT_EQ(w.scheduled, 2);
}

TEST(HelperLifetimeTest, ARemovalStillRunningOutlivesItsConnection) {
    Watched w;
    w.lifetime.connectionOpened();
    w.lifetime.requestStarted();
    w.lifetime.connectionClosed(w.start);
    EXPECT_EQ(w.lifetime.exitIfIdle(w.start + 1s), Look::inUse);
    EXPECT_EQ((w.lifetime.counts()), (HelperLifetime::Counts{0, 1}));

    // The answer at 5s starts the one-second wait afresh, which makes the next look due at 6s.
    w.lifetime.requestAnswered(w.start + 5s);
    EXPECT_EQ(w.lifetime.exitIfIdle(w.start + 6s), Look::idle);
}

TEST(HelperLifetimeTest, LooksDueTogetherSeeTheCountsOnceAndLaterOnesStay) {
    Watched w;
    w.lifetime.scheduleIdleExit(w.start + 1s);
    w.lifetime.scheduleIdleExit(w.start + 1s);
    w.lifetime.scheduleIdleExit(w.start + 2s);
    w.lifetime.scheduleIdleExit(w.start + 9s);
    w.lifetime.connectionOpened();
    // One call at 2s uses up the looks for 1s, 1s and 2s; only the one for 9s is left.
    EXPECT_EQ(w.lifetime.exitIfIdle(w.start + 2s), Look::inUse);
    EXPECT_EQ(w.lifetime.nextLook(), w.start + 9s);
}

}  // namespace
}  // namespace sorvel
