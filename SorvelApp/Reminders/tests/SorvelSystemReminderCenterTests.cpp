/*
 * Runs the real notification center against a fake service on a private bus, and once with no bus
 * connection at all. The clock is a variable that the test moves, and `fireDue` is called by hand,
 * since the center's timer still waits in real time. Answers from the bus arrive through the event
 * loop, so the test waits for them with `waitUntil`. Several centers share one set of defaults,
 * which is how a restart is played.
 */
#include "SorvelApp/Reminders/Logic/SorvelReminders.h"
#include "SorvelApp/Reminders/SorvelSystemReminderCenter.h"
#include "SorvelApp/Reminders/Logic/tests/FakeReminderCenter.h"
#include "SorvelApp/tests/AppTestSupport.h"
#include "SorvelApp/tests/PrivateBus.h"
#include "platform/UserDefaults.h"
#include "platform/tests/ScratchFolder.h"

#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusVirtualObject>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <deque>

namespace sorvel {
namespace {

using ReminderStatus = SorvelReminders::Status;

using reminders_testing::RemindersHarness;

using test::PrivateBus;

// org.freedesktop.Notifications as far as the reminder uses it.
class FakeNotificationServer : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    // Returning false tells QtDBus that the message was not handled, and the caller then gets an
    // error.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() == QLatin1String("GetServerInformation")) {
            connection.send(message.createReply(QVariantList{QStringLiteral("fake"), QStringLiteral("test"),
                                                             QStringLiteral("1"), QStringLiteral("1.2")}));
            return true;
        }
        if (message.member() == QLatin1String("Notify")) {
            notifications.push_back(message.arguments());
            // The id is the count so far, so the first notification gets 1, the id used in the
            // click below.
            connection.send(message.createReply(QVariantList{uint(notifications.size())}));
            return true;
        }
        return false;
    }
    std::vector<QVariantList> notifications;
};

// Follows one reminder from a bus without the service through turning on, restart, a missed week
// and a click to turning off. The time zone is set to UTC because due times are worked out in
// local time, and the expected seconds hold only there.
TEST(SorvelSystemReminderCenter, WeeklyScheduleOnAPrivateBusUnderAFakeClock) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    PrivateBus bus;
    QDBusConnection server = bus.connect(QStringLiteral("reminder-server"));
    FakeNotificationServer fake;
    RemindersHarness h;
    using namespace std::chrono;
    // Wednesday 2026-12-16 12:00 UTC.
    system_clock::time_point now = system_clock::from_time_t(1'797'422'400);
    std::vector<std::string> activated;
    // `now` is captured by reference, so moving it moves the clock of every center made here.
    auto makeCenter = [&] {
        return std::make_unique<SorvelSystemReminderCenter>(
            bus.connect(QStringLiteral("reminder-client")), h.defaults,
            SorvelSystemReminderCenter::Options{[&] { return now; }, hours(1),
                                                [&](const std::string& id) { activated.push_back(id); }});
    };
    auto center = makeCenter();

    // No service on the bus yet: not authorized.
    std::optional<bool> authorized;
    // Nobody owns the service's name yet, so the call ends in an error, which counts as not
    // authorized.
    center->isAuthorized([&](bool answer) { authorized = answer; });
    ASSERT_TRUE(test::waitUntil([&] { return authorized.has_value(); }, 10'000));
    EXPECT_FALSE(*authorized);

    // The object is registered before the name, so it can answer as soon as the service is found.
    ASSERT_TRUE(server.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), &fake));
    ASSERT_TRUE(server.registerService(QStringLiteral("org.freedesktop.Notifications")));
    SorvelReminders reminders(*center, h.defaults);
    bool done = false;
    reminders.setEnabled(true, [&] { done = true; });
    ASSERT_TRUE(test::waitUntil([&] { return done; }, 10'000));
    // From Wednesday 12:00 to Monday 10:00 is 4 days and 22 hours, or 424'800 seconds, which takes
    // 1'797'422'400 to 1'797'847'200.
    EXPECT_EQ(reminders.status.get(), ReminderStatus::scheduled);
    // Next Monday 10:00.
    EXPECT_EQ(center->nextFireDate(), system_clock::from_time_t(1'797'847'200));

    // The schedule survives a restart; not due yet, nothing shown.
    auto restarted = makeCenter();
    EXPECT_EQ(restarted->pending()->weekday, 2);
    restarted->fireDue();
    // Gives a notification sent by mistake the chance to arrive before the check that there is
    // none.
    test::processEvents();
    EXPECT_TRUE(fake.notifications.empty());

    // Due after a week asleep: shown once, with our texts, then due again the Monday after.
    now = system_clock::from_time_t(1'797'847'200 + 7 * 86'400 + 60);
    // The clock stands one week and one minute after the due time. That week's 10:00 has passed as
    // well, so the next due time is 14 days after the first, not 7.
    restarted->fireDue();
    ASSERT_TRUE(test::waitUntil([&] { return fake.notifications.size() == 1; }, 10'000));
    // Positions 3 and 4 are the title and the body in the arguments of `Notify`.
    EXPECT_EQ(fake.notifications[0].at(3).toString(), QStringLiteral("Time for a quick tidy-up"));
    EXPECT_EQ(fake.notifications[0].at(4).toString().toStdString(), SorvelReminders::body);
    EXPECT_EQ(restarted->nextFireDate(), system_clock::from_time_t(1'797'847'200 + 14 * 86'400));
    // The due time has already moved on, so a second look at the same clock shows nothing.
    restarted->fireDue();
    test::processEvents();
    EXPECT_EQ(fake.notifications.size(), 1u);

    // A click on it is reported with the reminder's identifier.
    QDBusMessage click =
        QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                   QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("ActionInvoked"));
    // Only `restarted` sent the notification and knows id 1. `center` has no such entry, so the
    // click is reported once.
    click << uint(1) << QStringLiteral("default");
    server.send(click);
    ASSERT_TRUE(test::waitUntil([&] { return !activated.empty(); }, 10'000));
    EXPECT_EQ(activated, std::vector<std::string>{"sorvel.weekly-scan-reminder"});

    // Off: nothing stays scheduled, also after a restart.
    done = false;
    reminders.setEnabled(false, [&] { done = true; });
    // Turning off asks the service nothing, so `done` has run before `setEnabled` returns.
    ASSERT_TRUE(done);
    // `restarted` stored the current schedule, but `center` finds and removes it through the
    // shared defaults.
    EXPECT_EQ(center->pending(), std::nullopt);
    EXPECT_EQ(makeCenter()->nextFireDate(), std::nullopt);
    ::unsetenv("TZ");
    ::tzset();
}

// An unconnected bus must still give an answer, or the first operation would never finish and
// block those queued after it.
TEST(SorvelSystemReminderCenter, WithoutASessionBusTurningOnIsRefusedAndLaterChangesStillRun) {
    RemindersHarness h;
    SorvelSystemReminderCenter center(QDBusConnection(QStringLiteral("never-connected")), h.defaults, {});
    SorvelReminders reminders(center, h.defaults);
    bool on = false, off = false;
    reminders.setEnabled(true, [&] { on = true; });
    reminders.setEnabled(false, [&] { off = true; });
    // The refusal comes from a timer, so the event loop has to run. It ends the first operation as
    // `denied`, and the queued one then sets `off`.
    ASSERT_TRUE(test::waitUntil([&] { return on && off; }, 10'000));
    EXPECT_EQ(reminders.status.get(), ReminderStatus::off);
    // The switch is stored as false, not removed, so there is a value to read.
    EXPECT_EQ(h.defaults.object(SorvelReminders::enabledKey)->boolValue(), false);

    bool refused = false;
    reminders.setEnabled(true, [&] { refused = true; });
    ASSERT_TRUE(test::waitUntil([&] { return refused; }, 10'000));
    EXPECT_EQ(reminders.status.get(), ReminderStatus::denied);
}

}  // namespace
}  // namespace sorvel
