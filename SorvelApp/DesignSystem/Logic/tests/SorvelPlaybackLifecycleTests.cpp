#include "SorvelApp/DesignSystem/SorvelMascotPose.h"
#include "SorvelApp/DesignSystem/Logic/SorvelPlaybackLifecycle.h"

#include <gtest/gtest.h>

namespace sorvel {
namespace {

using Command = SorvelPlaybackCommand;

TEST(SorvelPlaybackLifecycle, CommandTable) {
    struct Case {
        SorvelPlaybackLifecycle before;
        bool eligible, loops;
        Command command;
        SorvelPlaybackLifecycle after;
    };
    const Case cases[] = {
        {{true, false, false}, false, true, Command::pause, {false, false, false}},
        {{false, false, false}, false, false, Command::none, {false, false, false}},
        {{true, false, false}, true, true, Command::none, {true, false, false}},
        {{false, false, true}, true, true, Command::restartAndPlay, {true, false, false}},
        {{false, false, false}, true, true, Command::play, {true, false, false}},
        {{false, true, false}, true, false, Command::none, {true, true, false}},
        {{false, false, false}, true, false, Command::play, {true, false, false}},
    };
    for (const Case& c : cases) {
        SorvelPlaybackLifecycle value = c.before;
        EXPECT_EQ(value.command(c.eligible, c.loops), c.command);
        EXPECT_EQ(value, c.after);
    }
}

TEST(SorvelPlaybackLifecycle, RepeatedEligibilityAndIneligibility) {
    SorvelPlaybackLifecycle value;
    EXPECT_EQ(value.command(true, false), Command::play);
    EXPECT_EQ(value.command(true, false), Command::none);
    EXPECT_EQ(value.command(false, false), Command::pause);
    EXPECT_EQ(value.command(false, false), Command::none);
}

TEST(SorvelPlaybackLifecycle, AFinishedOneShotIsNotPlayedAgain) {
    SorvelPlaybackLifecycle value;
    value.command(true, false);
    EXPECT_EQ(value.ended(true, false), Command::none);
    EXPECT_TRUE(value.completedOneShot);
    EXPECT_EQ(value.command(false, false), Command::pause);
    EXPECT_EQ(value.command(true, false), Command::none);
}

TEST(SorvelPlaybackLifecycle, ALoopEndingWhileIneligibleRestartsOnce) {
    SorvelPlaybackLifecycle value;
    value.command(false, true);
    EXPECT_EQ(value.ended(false, true), Command::none);
    EXPECT_TRUE(value.loopAwaitingRestart);
    EXPECT_EQ(value.command(true, true), Command::restartAndPlay);
    EXPECT_EQ(value.command(false, true), Command::pause);
    EXPECT_EQ(value.command(true, true), Command::play);
}

TEST(SorvelPlaybackLifecycle, ALoopEndingWhileEligibleRestartsAtOnce) {
    SorvelPlaybackLifecycle value;
    value.command(true, true);
    EXPECT_EQ(value.ended(true, true), Command::restartAndPlay);
    EXPECT_EQ(value, (SorvelPlaybackLifecycle{true, false, false}));
}

TEST(SorvelMascotPose, ResourcesAndLooping) {
    EXPECT_EQ(MascotPose::allCases.size(), 5u);
    EXPECT_EQ(MascotPose::resourceName(SorvelMascotPose::searchFiles), "search-files-v1");
    EXPECT_EQ(MascotPose::resourceName(SorvelMascotPose::reviewFiles), "review-files-v1");
    EXPECT_TRUE(MascotPose::loops(SorvelMascotPose::cleaning));
    EXPECT_TRUE(MascotPose::loops(SorvelMascotPose::searchFiles));
    EXPECT_FALSE(MascotPose::loops(SorvelMascotPose::welcome));
    EXPECT_FALSE(MascotPose::loops(SorvelMascotPose::resting));
}

}  // namespace
}  // namespace sorvel
