// Quitting apps for Home: before a rescan, and before a cleanup with the answer of which apps still run.
#include "SorvelApp/Home/Logic/tests/HomeTestSupport.h"

#include <gtest/gtest.h>

namespace sorvel {
namespace {

using home_testing::candidate;
using home_testing::ControllerHarness;
using home_testing::runningApp;

// A finding that waits for its owner to quit: the same identifier is the app to quit and the
// running owner. The identifier is copied into the first set and moved into the second, so
// swapping those two lines would fill appsToQuit from a moved-from string.
JunkCandidate ownedBy(std::string path, std::string identifier, std::int64_t bytes = 100) {
    JunkCandidate made = candidate(std::move(path), bytes);
    made.canReview = false;
    made.appsToQuit = {identifier};
    made.runningOwnerBundleIDs = {std::move(identifier)};
    return made;
}

TEST(HomeQuitAndRescan, WaitsForTheAppThenScansAgainAndReleasesTheLock) {
    ControllerHarness harness;
    auto& controller = *harness.controller;
    auto& quit = *harness.quit;
    harness.scanTo({ownedBy("/cache", "com.a")});
    harness.running = {runningApp(10, "Alpha", "com.a")};

    // The second identifier owns nothing in the result, so the expected requests and waiting names
    // hold Alpha alone.
    quit.quitAppsAndRescan({"com.a", "com.unrelated"});
    EXPECT_TRUE(quit.preparingCleanup.get());
    EXPECT_TRUE(harness.cleanup->busy.get());
    EXPECT_EQ(harness.quitRequests, std::vector<std::int32_t>{10});
    EXPECT_EQ(quit.waitingForApps.get(), std::vector<std::string>{"Alpha"});
    EXPECT_EQ(quit.quitMessage->value(), "Asking applications to quit. Save any work if prompted…");

    harness.clock.advance(10);  // closes after ten seconds
    EXPECT_TRUE(quit.preparingCleanup.get());
    // Emptying the list does not end the wait by itself. The controller sees the change at its
    // next check, which is why the clock moves on by one more interval.
    harness.running.clear();
    harness.clock.advance(HomeQuitController::quitCheckInterval);
    EXPECT_FALSE(quit.preparingCleanup.get());
    EXPECT_TRUE(controller.scanning.get());
    EXPECT_EQ(quit.quitMessage->value(), "Applications closed. Review the fresh scan results before cleaning.");
    // The check that finds the apps closed does not arm another timer.
    EXPECT_EQ(harness.clock.pendingTimers(), 0u);
    // The fresh scan has to run to its end before the lock is expected to be free.
    harness.finishWork();
    EXPECT_FALSE(harness.cleanup->busy.get());
}

TEST(HomeQuitAndRescan, AnAppThatMayNotBeAskedIsWaitedForEightyChecksAndReported) {
    ControllerHarness harness;
    auto& controller = *harness.controller;
    auto& quit = *harness.quit;
    harness.scanTo({ownedBy("/cache", "com.a"), ownedBy("/other", "com.b")});
    // Alpha may not be asked to quit, and Beta is listed twice under one process identifier. So 11
    // is the one request sent, while both names still count as running at the end.
    harness.running = {runningApp(10, "Alpha", "com.a", false), runningApp(11, "Beta", "com.b"),
                       runningApp(11, "Beta", "com.b")};
    quit.quitAppsAndRescan({"com.a", "com.b"});
    EXPECT_EQ(harness.quitRequests, std::vector<std::int32_t>{11});  // one request per process

    // One interval short of the limit, the wait and its lock must still hold. The single interval
    // after it brings the last check, which gives up.
    harness.clock.advance(HomeQuitController::quitCheckInterval * (HomeQuitController::quitCheckLimit - 1));
    EXPECT_TRUE(quit.preparingCleanup.get());
    EXPECT_TRUE(harness.cleanup->busy.get());
    harness.clock.advance(HomeQuitController::quitCheckInterval);
    EXPECT_FALSE(quit.preparingCleanup.get());
    EXPECT_FALSE(harness.cleanup->busy.get());
    // Giving up starts no scan, unlike the wait that ends with the apps closed; the message asks
    // the user to scan again.
    EXPECT_FALSE(controller.scanning.get());
    EXPECT_EQ(quit.quitMessage->value(),
              "Still running: Alpha, Beta. Save your work or finish quitting, then scan again. No files were removed.");
}

TEST(HomeQuitAndRescan, AppsOwningNothingInTheResultAreIgnored) {
    ControllerHarness harness;
    auto& quit = *harness.quit;
    harness.scanTo({ownedBy("/cache", "com.a")});
    // With no identifier matching an owner in the result there is nothing to wait for, so neither
    // the preparing flag nor the lock is left set.
    quit.quitAppsAndRescan({"com.elsewhere"});
    EXPECT_FALSE(quit.preparingCleanup.get());
    EXPECT_FALSE(harness.cleanup->busy.get());
}

TEST(HomeQuitAndRescan, CancellingTheWaitSaysSoAndKeepsTheLockFree) {
    ControllerHarness harness;
    auto& controller = *harness.controller;
    auto& quit = *harness.quit;
    harness.scanTo({ownedBy("/cache", "com.a")});
    harness.running = {runningApp(10, "Alpha", "com.a")};
    quit.quitAppsAndRescan({"com.a"});
    quit.cancelQuit();
    EXPECT_EQ(quit.quitMessage->value(),
              "Waiting cancelled. Apps that were asked to quit may still close. No files were removed.");
    EXPECT_FALSE(quit.preparingCleanup.get());
    EXPECT_FALSE(harness.cleanup->busy.get());
    // Time moves on after the cancel, so a check left over from the wait would show here if it
    // could still start a scan.
    harness.clock.advance(1);
    EXPECT_FALSE(controller.scanning.get());
}

TEST(HomePrepareCleanup, AnswersReadyWhenTheAppsCloseAndHandsOverInTheSameTurn) {
    ControllerHarness harness;
    auto& quit = *harness.quit;
    harness.scanTo({ownedBy("/cache", "com.a")});
    harness.running = {runningApp(10, "Alpha", "com.a")};
    // Two levels of optional keep two questions apart: the outer one tells whether the callback
    // ran at all, the inner one whether it was given a result. An empty inner value is what a
    // cancelled or refused request answers.
    std::optional<std::optional<CleanupQuitResult>> answer;
    bool lockTakenByCleanup = false;
    quit.prepareCleanup({"com.a"}, [&](std::optional<CleanupQuitResult> result) {
        answer = result;
        // The cleanup takes the lock before any other operation could.
        const auto token = harness.cleanup->beginExternalOperation("Cleaning");
        // A token is expected here, which means prepareCleanup has let go of its own lock before
        // it calls back. If it released the lock afterwards, the cleanup could not start in the
        // same turn.
        lockTakenByCleanup = token.has_value();
        // The token is handed back so that the last assertion sees the lock free again.
        if (token) harness.cleanup->endExternalOperation(*token);
    });
    EXPECT_EQ(quit.openDuringQuit.get(), std::set<std::string>{"com.a"});
    harness.running.clear();
    harness.clock.advance(HomeQuitController::quitCheckInterval);
    ASSERT_TRUE(answer.has_value());
    ASSERT_TRUE(answer->has_value());
    EXPECT_EQ(**answer, (CleanupQuitResult{true, "Ready to continue with the selected files.", {}}));
    EXPECT_TRUE(lockTakenByCleanup);
    EXPECT_FALSE(harness.cleanup->busy.get());
}

TEST(HomePrepareCleanup, SkippingTheLastOpenAppEndsTheWaitWithItStillRunning) {
    ControllerHarness harness;
    auto& quit = *harness.quit;
    harness.scanTo({ownedBy("/cache", "com.a"), ownedBy("/other", "com.b")});
    harness.running = {runningApp(10, "Alpha", "com.a"), runningApp(11, "Beta", "com.b")};
    std::optional<CleanupQuitResult> answer;
    bool answered = false;
    quit.prepareCleanup({"com.a", "com.b"}, [&](std::optional<CleanupQuitResult> result) {
        answered = true;
        answer = result;
    });
    // An identifier that is not part of this wait is dropped and does not enter the skipped set.
    quit.skipWaiting({"com.unknown"});
    EXPECT_TRUE(quit.skippedDuringQuit->empty());
    // Beta has closed, so the next check narrows the open set from two identifiers to com.a.
    harness.running = {runningApp(10, "Alpha", "com.a")};
    harness.clock.advance(HomeQuitController::quitCheckInterval);
    EXPECT_EQ(quit.openDuringQuit.get(), std::set<std::string>{"com.a"});
    // Skipping the last open app answers within this call, without moving the clock. The app is
    // still running, so allStopped is false and com.a is named in stillRunning.
    quit.skipWaiting({"com.a"});
    ASSERT_TRUE(answered);
    ASSERT_TRUE(answer.has_value());
    EXPECT_FALSE(answer->allStopped);
    EXPECT_EQ(answer->stillRunning, std::set<std::string>{"com.a"});
    EXPECT_EQ(answer->message,
              "Waiting cancelled. Apps that were asked to quit may still close. No files were removed.");
    EXPECT_FALSE(harness.cleanup->busy.get());
    // The skip ended the wait, not the timer, so the check armed earlier is still in the clock.
    // When it fires it must not answer a second time or touch the lock.
    EXPECT_EQ(harness.clock.pendingTimers(), 1u);
    harness.clock.advance(1);  // the old timer finds the wait ended
}

TEST(HomePrepareCleanup, CancellingAnswersNothingAndRefusalsAnswerAtOnce) {
    ControllerHarness harness;
    auto& quit = *harness.quit;
    std::vector<std::optional<CleanupQuitResult>> answers;
    const auto record = [&](std::optional<CleanupQuitResult> result) { answers.push_back(result); };
    // A refusal still calls back at once with an empty answer, here because nothing has been
    // scanned and below because com.other owns nothing in the result. A caller can therefore count
    // on one answer for both.
    quit.prepareCleanup({"com.a"}, record);  // no result
    harness.scanTo({ownedBy("/cache", "com.a")});
    quit.prepareCleanup({"com.other"}, record);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_FALSE(answers[0] || answers[1]);

    // A cancel with no wait under way must not leave the cancellation flag set, or it could carry
    // over into the request that follows.
    quit.cancelQuit();  // nothing to cancel
    EXPECT_FALSE(quit.quitCancellationRequested());
    harness.running = {runningApp(10, "Alpha", "com.a")};
    quit.prepareCleanup({"com.a"}, record);
    quit.cancelQuit();
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_FALSE(answers[2].has_value());
    // The text differs from the one for a cancelled quit-and-rescan, because here a cleanup was
    // about to follow.
    EXPECT_EQ(quit.quitMessage->value(),
              "Cleanup cancelled. No files were deleted. Apps already asked to quit may still close.");
    EXPECT_TRUE(quit.openDuringQuit->empty());
    EXPECT_FALSE(harness.cleanup->busy.get());
}

}  // namespace
}  // namespace sorvel
