#include "SorvelApp/Frame/NotificationCenter.h"
#include "SorvelApp/tests/AppTestSupport.h"
#include "platform/FileURL.h"

#include <QtCore/QThread>

#include <gtest/gtest.h>

#include <thread>

namespace sorvel {
namespace {

TEST(NotificationCenter, DeliversOnTheMainThreadInPostingOrder) {
    NotificationCenter center;
    std::vector<std::string> received;
    std::vector<bool> onMainThread;
    auto navigate = center.observe(NotificationName::sorvelNavigate, [&](const Notification& notification) {
        received.push_back(*std::any_cast<std::string>(&notification.object));
        onMainThread.push_back(QThread::currentThread() == qApp->thread());
    });
    auto command = center.observe(NotificationName::sorvelHomeScanCommand, [&](const Notification& notification) {
        received.push_back("command:" + *std::any_cast<std::string>(&notification.object));
        onMainThread.push_back(QThread::currentThread() == qApp->thread());
    });

    center.post(NotificationName::sorvelNavigate, std::string("overview"));
    center.post(NotificationName::sorvelHomeScanCommand, std::string("start"));
    // Queued: nothing arrives while the poster is still running.
    EXPECT_TRUE(received.empty());
    std::thread worker([&] { center.post(NotificationName::sorvelNavigate, std::string("history")); });
    worker.join();
    ASSERT_TRUE(test::waitUntil([&] { return received.size() == 3; }));
    EXPECT_EQ(received, (std::vector<std::string>{"overview", "command:start", "history"}));
    EXPECT_EQ(onMainThread, (std::vector<bool>{true, true, true}));
}

TEST(NotificationCenter, AnEndedObservationHearsNothingMoreEvenOfQueuedNotifications) {
    NotificationCenter center;
    int first = 0;
    int second = 0;
    NotificationCenter::Observation secondObservation;
    auto firstObservation = center.observe(NotificationName::sorvelStorageChanged, [&](const Notification&) {
        ++first;
        // An observer that ends another one while a notification is delivered.
        secondObservation.cancel();
    });
    secondObservation = center.observe(NotificationName::sorvelStorageChanged, [&](const Notification&) { ++second; });
    EXPECT_TRUE(center.hasObservers(NotificationName::sorvelStorageChanged));

    center.post(NotificationName::sorvelStorageChanged);
    test::processEvents();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);

    center.post(NotificationName::sorvelStorageChanged);
    {
        NotificationCenter::Observation moved = std::move(firstObservation);
    }  // ended before the queued notification is delivered
    test::processEvents();
    EXPECT_EQ(first, 1);
    EXPECT_FALSE(center.hasObservers(NotificationName::sorvelStorageChanged));
}

TEST(NotificationCenter, ObservationsAndQueuedPostsOutliveTheCentreSafely) {
    NotificationCenter::Observation observation;
    int calls = 0;
    {
        NotificationCenter center;
        observation = center.observe(NotificationName::sorvelRequestOpenPanel, [&](const Notification&) { ++calls; });
        center.post(NotificationName::sorvelRequestOpenPanel);
    }
    test::processEvents();
    EXPECT_EQ(calls, 0);
    observation.cancel();
}

TEST(NotificationCenter, ObjectsKeepTheirType) {
    NotificationCenter center;
    std::any received;
    auto observation = center.observe(NotificationName::sorvelInspectApplication,
                                      [&](const Notification& notification) { received = notification.object; });
    center.post(NotificationName::sorvelInspectApplication, FileURL("/Applications/Mail.app", true));
    test::processEvents();
    ASSERT_NE(std::any_cast<FileURL>(&received), nullptr);
    EXPECT_EQ(std::any_cast<FileURL>(received).path, "/Applications/Mail.app");
    EXPECT_EQ(std::any_cast<std::string>(&received), nullptr);
}

}  // namespace
}  // namespace sorvel
