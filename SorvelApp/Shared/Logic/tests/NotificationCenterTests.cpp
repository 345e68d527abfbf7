// The notification centre's bookkeeping, delivered through a queue the test drains.
#include "SorvelApp/Shared/Logic/NotificationCenter.h"
#include "platform/FileURL.h"
#include "platform/MainThreadExecutor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sorvel {
namespace {

using namespace Notifications;

// Checks that ending an observation takes effect both in the middle of a delivery and for a
// notification still waiting in the queue.
TEST(NotificationCenter, AnEndedObservationHearsNothingMoreEvenOfQueuedNotifications) {
    QueuedExecutor main;
    NotificationCenter center{main};
    int first = 0;
    int second = 0;
    // Declared ahead of the first observer, whose lambda cancels it by reference.
    NotificationCenter::Observation secondObservation;
    auto firstObservation = center.observe<StorageChanged>([&](const StorageChanged&) {
        ++first;
        // An observer that ends another one while a notification is delivered.
        secondObservation.cancel();
    });
    // Added second, so it is called second; by then the first observer has cancelled it, and its
    // count stays 0 although it was registered when the delivery began.
    secondObservation = center.observe<StorageChanged>([&](const StorageChanged&) { ++second; });
    EXPECT_TRUE(center.hasObservers<StorageChanged>());
    EXPECT_FALSE(center.hasObservers<RequestOpenPanel>());

    center.post(StorageChanged{});
    main.runPending();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);

    center.post(StorageChanged{});
    {
        // Moving the observation into this block makes its destruction at the closing brace end
        // it, while the notification posted above is still queued.
        NotificationCenter::Observation moved = std::move(firstObservation);
    }  // ended before the queued notification is delivered
    main.runPending();
    EXPECT_EQ(first, 1);
    EXPECT_FALSE(center.hasObservers<StorageChanged>());
}

// The centre is destroyed with one post queued and one observation held. Draining the queue must
// then call nobody, and cancelling must find no registry to touch.
TEST(NotificationCenter, ObservationsAndQueuedPostsOutliveTheCentreSafely) {
    QueuedExecutor main;
    NotificationCenter::Observation observation;
    int calls = 0;
    {
        NotificationCenter center{main};
        observation = center.observe<RequestOpenPanel>([&](const RequestOpenPanel&) { ++calls; });
        center.post(RequestOpenPanel{});
    }
    main.runPending();
    EXPECT_EQ(calls, 0);
    observation.cancel();
}

// Three types are posted and two observed: the ShowGetInfo note adds nothing to the list, and the
// other two arrive in the order they were posted.
TEST(NotificationCenter, EachObserverHearsOnlyItsOwnNotification) {
    QueuedExecutor main;
    NotificationCenter center{main};
    std::vector<std::string> received;
    auto inspect = center.observe<InspectApplication>(
        [&](const InspectApplication& note) { received.push_back("inspect " + note.application.path); });
    auto menu = center.observe<MenuAction>(
        [&](const MenuAction& note) { received.push_back(std::string(ItemMenuActions::rawValue(note.action))); });
    center.post(InspectApplication{FileURL("/Applications/Mail.app", true)});
    center.post(MenuAction{ItemMenuAction::trash});
    center.post(ShowGetInfo{4});
    main.runPending();
    EXPECT_EQ(received, (std::vector<std::string>{"inspect /Applications/Mail.app", "trash"}));
}

}  // namespace
}  // namespace sorvel
