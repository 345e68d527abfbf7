// The reminder's notification service on Linux: freedesktop notifications over D-Bus, with a weekly schedule of
// our own kept in the user defaults (so it survives restarts) and a timer to the next due time. The service
// counts as authorized when it answers on the bus. A click on a shown reminder calls `activated`. Main thread.
#pragma once

#include "SorvelApp/Reminders/Logic/SorvelReminderCenter.h"

#include <QtCore/QObject>
#include <QtCore/QTimer>
#include <QtDBus/QDBusConnection>

#include <chrono>
#include <functional>
#include <optional>
#include <map>
#include <string>

namespace sorvel {

class UserDefaults;

class SorvelSystemReminderCenter : public QObject, public SorvelReminderCenter {
    Q_OBJECT

public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;
    static constexpr std::string_view scheduleKey = "weeklyReminderSchedule";

    struct Options {
        Clock now = [] { return std::chrono::system_clock::now(); };
        // The longest the timer waits before it looks at the clock again (the machine may have slept).
        std::chrono::milliseconds longestWait{60 * 60 * 1000};
        std::function<void(const std::string& identifier)> activated;
    };

    SorvelSystemReminderCenter(QDBusConnection bus, UserDefaults& defaults, Options options, QObject* parent = nullptr);

    void isAuthorized(std::function<void(bool authorized)> done) override;
    void requestAuthorization(std::function<void(std::optional<bool> granted)> done) override;
    void add(ReminderRequest request, std::function<void(bool added)> done) override;
    void removePending(const std::vector<std::string>& identifiers) override;

    // The request kept, and when it is next due; none when nothing is scheduled.
    std::optional<ReminderRequest> pending() const;
    std::optional<std::chrono::system_clock::time_point> nextFireDate() const;
    // Shows the reminder when it is due, then moves to its next week.
    void fireDue();

    // The first local time after `after` on that weekday (1 = Sunday), hour and minute.
    static std::chrono::system_clock::time_point nextOccurrence(std::chrono::system_clock::time_point after,
                                                                int weekday, int hour, int minute);

private slots:
    void onActionInvoked(uint id, const QString& action);

private:
    void store(const ReminderRequest& request, std::chrono::system_clock::time_point next);
    void arm();
    void serverAnswers(std::function<void(bool answered)> done);

    QDBusConnection bus_;
    UserDefaults& defaults_;
    Options options_;
    QTimer timer_;
    std::map<uint, std::string> shown_;
};

}  // namespace sorvel
