// The weekly reminder to look for temporary files: the user's switch and chosen time in the user defaults, the
// one repeating request with the notification service, and a status for the settings window. Operations run
// one after another; after each answer of the service the switch is read again, so turning it off always leaves
// nothing scheduled. Main thread only.
#pragma once

#include "SorvelApp/Reminders/Logic/SorvelReminderCenter.h"
#include "platform/Published.h"

#include <deque>
#include <functional>
#include <string_view>

namespace sorvel {

class UserDefaults;

class SorvelReminders {
public:
    enum class Status { off, scheduled, denied, failed };

    static constexpr std::string_view enabledKey = "weeklyReminder";
    static constexpr std::string_view weekdayKey = "reminderWeekday";
    static constexpr std::string_view hourKey = "reminderHour";
    static constexpr std::string_view minuteKey = "reminderMinute";
    static constexpr std::string_view requestIdentifier = "sorvel.weekly-scan-reminder";
    static constexpr std::string_view title = "Time for a quick tidy-up";
    static constexpr std::string_view body =
        "Open Sorvel to scan for junk. Nothing is scanned or cleaned until you choose.";
    static constexpr std::string_view notificationSettingsURL =
        "x-apple.systempreferences:com.apple.Notifications-Settings.extension";

    // Asks the service nothing; the status starts as the switch says.
    SorvelReminders(SorvelReminderCenter& center, UserDefaults& defaults);

    Published<Status> status{Status::off};

    // The stored values when they are integers, else 2 (Monday), 10 and 0.
    int weekday() const;
    int hour() const;
    int minute() const;

    // Each runs after the operations started before it have ended; `done` (optional) when it has ended.
    void refresh(std::function<void()> done = {});
    void setEnabled(bool enabled, std::function<void()> done = {});
    void setTime(int weekday, int hour, int minute, std::function<void()> done = {});
    void schedule(std::function<void()> done = {});

    // The request a scheduling adds now: the stored time limited to its range.
    ReminderRequest request() const;

private:
    using Operation = std::function<void(std::function<void()> finished)>;
    void enqueue(Operation operation, std::function<void()> done);
    void runNext();
    void scheduleNow(std::function<void()> finished);
    bool wanted() const;
    void removePending();
    // With the switch off: removes the request, reports off and answers true.
    bool endIfTurnedOff();

    SorvelReminderCenter& center_;
    UserDefaults& defaults_;
    std::deque<std::pair<Operation, std::function<void()>>> queue_;
    bool running_ = false;
};

}  // namespace sorvel
