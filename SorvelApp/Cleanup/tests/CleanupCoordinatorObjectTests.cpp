/*
 * Deletes a folder of a test tree through a cleanup coordinator and checks what the object wrapped
 * around it publishes: progress, the last outcome and busy changes. The coordinator's poster and
 * the lock publisher share one notification center, and the coordinator is built on the same
 * operation lock that the test later takes itself. Results arrive through the main-thread
 * executor, so the test waits for conditions instead of reading them straight after a call.
 */
#include "SorvelApp/Cleanup/CleanupCoordinatorObject.h"
#include "SorvelApp/Frame/NotificationCenter.h"
#include "SorvelApp/Frame/OperationLockPublisher.h"
#include "SorvelApp/Toolkit/QtMainThreadExecutor.h"
#include "SorvelApp/tests/AppTestSupport.h"
#include "SorvelScanner/ReviewedDeletion/tests/ReviewFixture.h"

#include <gtest/gtest.h>

#include <QtTest/QSignalSpy>

namespace sorvel {
namespace {

TEST(CleanupCoordinatorObjectTest, PublishesARunAndTheLock) {
    testing::ReviewTree tree;
    tree.folder("home");
    tree.file("junk/file", "12345");
    QtMainThreadExecutor executor;
    OperationLock lock{[](std::string_view) {}};
    NotificationCenter center;
    OperationLockPublisher lockPublisher(lock, center);
    // The providers report no running applications or processes and no exclusions, so the run does
    // not depend on the machine.
    CleanupCoordinator::Providers providers;
    providers.runningApplications = [] { return std::vector<RunningApplication>{}; };
    providers.runningProcesses = [] { return RunningProcessSnapshot{{}, true}; };
    providers.exclusions = [] { return std::vector<std::string>{}; };
    CleanupCoordinator coordinator(tree.url("home", true), tree.url("journals", true), std::nullopt, providers, lock,
                                   executor, CleanupCoordinatorObject::poster(center));
    CleanupCoordinatorObject object(coordinator, &lockPublisher);

    int storageChanged = 0;
    auto observation =
        center.observe(NotificationName::sorvelStorageChanged, [&](const Notification&) { ++storageChanged; });
    QSignalSpy progress(&object, &CleanupActivity::progressPublished);
    QSignalSpy outcomes(&object, &CleanupActivity::lastOutcomeChanged);
    QSignalSpy busy(&object, &CleanupCoordinatorObject::busyChanged);

    const FileURL url = tree.url("junk", true);
    std::optional<CleanupOutcome> delivered;
    CleanupRequest request{url, FileIdentity::read(url), "Selected"};
    // Five bytes, the length of "12345" in the file written above.
    request.bytes = 5;
    coordinator.clean({request}, std::nullopt, [&](const CleanupOutcome& outcome) { delivered = outcome; });
    // Checked before the first wait: progress and the cancel option must be there as soon as
    // clean() returns.
    EXPECT_TRUE(object.hasProgress());
    EXPECT_TRUE(object.canCancel());
    // The outcome and the storage notification are separate deliveries, so both are awaited before
    // the checks.
    ASSERT_TRUE(test::waitUntil([&] { return delivered.has_value() && storageChanged > 0; }));
    EXPECT_FALSE(tree.exists("junk"));
    EXPECT_FALSE(object.hasProgress());
    EXPECT_GE(progress.count(), 3);
    EXPECT_EQ(outcomes.count(), 1);
    // At least one change to busy and one back.
    EXPECT_GE(busy.count(), 2);
    ASSERT_TRUE(object.lastOutcome());
    // One requested folder, deleted, gives 1 and 1; the other counts stay 0.
    EXPECT_EQ(*object.lastOutcome(), (CleanupOutcomeCounts{delivered->id, 1, 1, 0, 0, 0}));
    EXPECT_TRUE(object.lastOutcome()->allDeleted());

    // Another component takes the lock: the engine shows it as busy.
    auto token = lock.begin("Installing the update…");
    ASSERT_TRUE(test::waitUntil([&] { return coordinator.busy.get(); }));
    EXPECT_EQ(coordinator.statusText(), "Installing the update…");
    lock.end(*token);
    ASSERT_TRUE(test::waitUntil([&] { return !coordinator.busy.get(); }));
}

}  // namespace
}  // namespace sorvel
