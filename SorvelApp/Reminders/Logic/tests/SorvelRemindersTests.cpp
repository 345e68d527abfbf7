// The weekly reminder's switch, time and status over a notification service whose answers the test releases.
#include "SorvelApp/Reminders/Logic/SorvelReminders.h"
#include "SorvelApp/Reminders/Logic/tests/FakeReminderCenter.h"
#include "platform/UserDefaults.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace sorvel {
namespace {

using ReminderStatus = SorvelReminders::Status;
using reminders_testing::RemindersHarness;

// Covers the first turning on, then the limits at both ends of the time, and last a stored value
// of the wrong type.
TEST(SorvelReminders, TurningOnSchedulesMondaysAtTenAndStoredTimesAreLimited) {
    RemindersHarness h;
    SorvelReminders reminders(h.center, h.defaults);
    EXPECT_EQ(reminders.status.get(), ReminderStatus::off);
    // Two answers are needed here: the authorization, and the addition that it leads to.
    // `answerAll` releases both.
    reminders.setEnabled(true);
    h.center.answerAll();
    EXPECT_EQ(reminders.status.get(), ReminderStatus::scheduled);
    EXPECT_TRUE(h.defaults.boolForKey(SorvelReminders::enabledKey));
    ASSERT_EQ(h.center.pending.size(), 1u);
    EXPECT_EQ(h.center.pending[0], (ReminderRequest{"sorvel.weekly-scan-reminder", "Time for a quick tidy-up",
                                                    std::string(SorvelReminders::body), 2, 10, 0}));

    struct Case {
        int weekday, hour, minute;
        ReminderRequest expected;
    };
    // Only the times are compared, so the texts in `expected` do not matter. The first case lies
    // below, above and below the ranges, the second above, below and above, and the third sits on
    // the upper limits and must pass unchanged.
    for (const auto& c : {Case{0, 25, -5, {"", "", "", 1, 23, 0}}, Case{9, -1, 60, {"", "", "", 7, 0, 59}},
                          Case{7, 23, 59, {"", "", "", 7, 23, 59}}}) {
        reminders.setTime(c.weekday, c.hour, c.minute);
        h.center.answerAll();
        ASSERT_EQ(h.center.pending.size(), 1u);  // replaced, never doubled
        const auto& got = h.center.pending[0];
        EXPECT_EQ(std::tuple(got.weekday, got.hour, got.minute),
                  std::tuple(c.expected.weekday, c.expected.hour, c.expected.minute));
        EXPECT_EQ(h.defaults.integerForKey(SorvelReminders::weekdayKey), c.weekday);  // stored unlimited
    }
    // A text has no integer value, so `hour` falls back to 10.
    h.defaults.set(SorvelReminders::hourKey, "nine");
    EXPECT_EQ(reminders.hour(), 10);
}

// Walks one set of defaults through refusal, a failed request and a failed addition, then a second
// object over the same defaults. Each step starts from what the one before it stored.
TEST(SorvelReminders, DeniedFailedAndOffLeaveTheRightState) {
    RemindersHarness h;
    SorvelReminders reminders(h.center, h.defaults);
    // With the switch off the operation ends after storing, without asking the service.
    reminders.setTime(3, 8, 30);
    h.center.answerAll();
    EXPECT_TRUE(h.center.pending.empty());  // off: stored, nothing scheduled
    EXPECT_EQ(reminders.weekday(), 3);

    h.center.grant = false;
    reminders.setEnabled(true);
    h.center.answerAll();
    EXPECT_EQ(reminders.status.get(), ReminderStatus::denied);
    EXPECT_FALSE(h.defaults.boolForKey(SorvelReminders::enabledKey));

    // Refusal and failure end alike: the switch is stored as off and the status is `denied`.
    h.center.grant = std::nullopt;  // the request failed
    reminders.setEnabled(true);
    h.center.answerAll();
    EXPECT_EQ(reminders.status.get(), ReminderStatus::denied);

    h.center.grant = true;
    // The switch is stored once authorization is granted, before the addition is tried, so a
    // failed addition leaves it on.
    h.center.addSucceeds = false;
    reminders.setEnabled(true);
    h.center.answerAll();
    EXPECT_EQ(reminders.status.get(), ReminderStatus::failed);
    EXPECT_TRUE(h.defaults.boolForKey(SorvelReminders::enabledKey));

    // At launch, notifications since denied: denied, the setting stays on.
    h.center.authorized = false;
    // The constructor goes by the switch alone, so it reports `scheduled` although the last
    // addition failed and nothing is pending.
    SorvelReminders relaunched(h.center, h.defaults);
    EXPECT_EQ(relaunched.status.get(), ReminderStatus::scheduled);
    relaunched.refresh();
    h.center.answerAll();
    EXPECT_EQ(relaunched.status.get(), ReminderStatus::denied);
    EXPECT_TRUE(h.defaults.boolForKey(SorvelReminders::enabledKey));
}

// Three ways for the switch to go off while an answer is outstanding: by a queued operation,
// during an addition, and during a refresh.
TEST(SorvelReminders, OffAfterOnAlwaysEndsWithNothingScheduled) {
    // Off requested while on waits for authorization; and the setting turned off elsewhere mid-scheduling.
    RemindersHarness h;
    SorvelReminders reminders(h.center, h.defaults);
    std::vector<std::string> order;
    reminders.setEnabled(true, [&] { order.push_back("on"); });
    reminders.setEnabled(false, [&] { order.push_back("off"); });
    // Turning off needs no answer itself, but it sits in the queue, so the only question is the
    // first operation's authorization.
    EXPECT_EQ(h.center.answers.size(), 1u);  // the second waits for the first
    // Releases the authorization and then the addition. The first `done` runs, and the queued
    // operation then removes the request just added.
    h.center.answerAll();
    EXPECT_EQ(order, (std::vector<std::string>{"on", "off"}));
    EXPECT_TRUE(h.center.pending.empty());
    EXPECT_EQ(reminders.status.get(), ReminderStatus::off);
    EXPECT_FALSE(h.defaults.boolForKey(SorvelReminders::enabledKey));

    reminders.setEnabled(true);
    // Run in place, this answer appends the addition to `answers`. Appending to a deque leaves
    // references to its elements valid, and the pop that follows removes the answered question,
    // not the new one.
    h.center.answers.front()();  // authorization granted: the addition is now outstanding
    h.center.answers.pop_front();
    h.defaults.set(SorvelReminders::enabledKey, false);
    // The addition succeeds and the request is pending for a moment; the switch is then read
    // again, found off, and the request is removed.
    h.center.answerAll();
    EXPECT_TRUE(h.center.pending.empty());
    EXPECT_EQ(reminders.status.get(), ReminderStatus::off);

    h.defaults.set(SorvelReminders::enabledKey, true);
    // The switch is still on here, so the service is asked. Its answer is yes, and only the second
    // look at the switch keeps the status from becoming `scheduled`.
    reminders.refresh();
    h.defaults.set(SorvelReminders::enabledKey, false);
    h.center.answerAll();
    EXPECT_EQ(reminders.status.get(), ReminderStatus::off);
}

}  // namespace
}  // namespace sorvel
