#include "SorvelApp/Shared/Logic/NotificationCenter.h"
#include "SorvelApp/tests/AppTestSupport.h"
#include "platform/FileURL.h"
#include "SorvelApp/Toolkit/QtMainThreadExecutor.h"

#include <QtCore/QThread>

#include <gtest/gtest.h>

#include <thread>

namespace sorvel {
namespace {

using namespace Notifications;

TEST(NotificationCenter, DeliversOnTheMainThreadInPostingOrder) {
    NotificationCenter center{QtMainThreadExecutor::shared()};
    std::vector<std::string> received;
    std::vector<bool> onMainThread;
    auto navigate = center.observe<Navigate>([&](const Navigate& note) {
        received.push_back(note.target);
        onMainThread.push_back(QThread::currentThread() == qApp->thread());
    });
    auto command = center.observe<HomeScan>([&](const HomeScan& note) {
        received.push_back("command:" + std::string(HomeScanCommands::rawValue(note.command)));
        onMainThread.push_back(QThread::currentThread() == qApp->thread());
    });

    center.post(Navigate{"overview"});
    center.post(HomeScan{HomeScanCommand::start});
    // Queued: nothing arrives while the poster is still running.
    EXPECT_TRUE(received.empty());
    std::thread worker([&] { center.post(Navigate{"history"}); });
    worker.join();
    ASSERT_TRUE(test::waitUntil([&] { return received.size() == 3; }));
    EXPECT_EQ(received, (std::vector<std::string>{"overview", "command:start", "history"}));
    EXPECT_EQ(onMainThread, (std::vector<bool>{true, true, true}));
}

TEST(NotificationCenter, AnEndedObservationHearsNothingMoreEvenOfQueuedNotifications) {
    NotificationCenter center{QtMainThreadExecutor::shared()};
    int first = 0;
    int second = 0;
    NotificationCenter::Observation secondObservation;
    auto firstObservation = center.observe<StorageChanged>([&](const StorageChanged&) {
        ++first;
        // An observer that ends another one while a notification is delivered.
        secondObservation.cancel();
    });
    secondObservation = center.observe<StorageChanged>([&](const StorageChanged&) { ++second; });
    EXPECT_TRUE(center.hasObservers<StorageChanged>());
    EXPECT_FALSE(center.hasObservers<RequestOpenPanel>());

    center.post(StorageChanged{});
    test::processEvents();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);

    center.post(StorageChanged{});
    {
        NotificationCenter::Observation moved = std::move(firstObservation);
    }  // ended before the queued notification is delivered
    test::processEvents();
    EXPECT_EQ(first, 1);
    EXPECT_FALSE(center.hasObservers<StorageChanged>());
}

TEST(NotificationCenter, ObservationsAndQueuedPostsOutliveTheCentreSafely) {
    NotificationCenter::Observation observation;
    int calls = 0;
    {
        NotificationCenter center{QtMainThreadExecutor::shared()};
        observation = center.observe<RequestOpenPanel>([&](const RequestOpenPanel&) { ++calls; });
        center.post(RequestOpenPanel{});
    }
    test::processEvents();
    EXPECT_EQ(calls, 0);
    observation.cancel();
}

TEST(NotificationCenter, EachObserverHearsOnlyItsOwnNotification) {
    NotificationCenter center{QtMainThreadExecutor::shared()};
    std::vector<std::string> received;
    auto inspect = center.observe<InspectApplication>(
        [&](const InspectApplication& note) { received.push_back("inspect " + note.application.path); });
    auto menu = center.observe<MenuAction>(
        [&](const MenuAction& note) { received.push_back(std::string(ItemMenuActions::rawValue(note.action))); });
    center.post(InspectApplication{FileURL("/Applications/Mail.app", true)});
    center.post(MenuAction{ItemMenuAction::trash});
    center.post(ShowGetInfo{4});
    test::processEvents();
    EXPECT_EQ(received, (std::vector<std::string>{"inspect /Applications/Mail.app", "trash"}));
}

}  // namespace
}  // namespace sorvel
