// The settings window's state and commands: every setting it shows, read from the user defaults as its type and
// published only when it really changes (also when another window wrote it); the selected tab and the window's
// few view states; the usage events and the consent call that follow a change; the skipped folders; and the
// commands that hand the reminder, the administrator helper and Full Disk Access their requests. Main thread only;
// it starts no background work of its own.
#pragma once

#include "SorvelApp/Controllers/AdminHelperSetUp.h"
#include "SorvelApp/Controllers/StoredDefault.h"
#include "SorvelApp/Telemetry/Logic/TelemetryAction.h"
#include "model/FullDiskAccessStatus.h"
#include "platform/Published.h"
#include "platform/PublishedView.h"
#include "platform/Subscription.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sorvel {

class MainThreadExecutor;
class SkippedFolders;
class SorvelAdminHelper;
class SorvelReminders;
class SorvelTelemetry;
class UserDefaults;

class SettingsController {
public:
    struct Services {
        UserDefaults& defaults;
        SorvelTelemetry& telemetry;
        SorvelReminders& reminders;
        // Full Disk Access as the application's one store of it sees it (only the store sets it), and the requests
        // that go to that store: probe again, open the permission's settings (false when nothing opened them),
        // relaunch the application.
        PublishedView<FullDiskAccessStatus> accessStatus;
        std::function<void()> reprobeAccess;
        std::function<bool()> openAccessSettings;
        std::function<void()> relaunch;
        SkippedFolders& skippedFolders;
        // Absent where the application has no helper client (tests of other parts).
        SorvelAdminHelper* adminHelper;
        MainThreadExecutor& executor;
        // The folder chooser for "Add folder…"; nothing when it was cancelled.
        std::function<std::optional<std::string>()> chooseFolder = {};
        // Brings the main window forward.
        std::function<void()> openMainWindow = {};
        // Opens an address with the desktop; `answered` gets whether anything opened it.
        std::function<void(const std::string& url, std::function<void(bool opened)> answered)> openURL = {};
    };

    explicit SettingsController(Services services);
    ~SettingsController();
    SettingsController(const SettingsController&) = delete;
    SettingsController& operator=(const SettingsController&) = delete;

    // The window's view state; a new window starts on "General".
    Published<std::string> selectedTab;
    Published<std::optional<std::string>> adminHelperMessage;
    Published<bool> accessAttempted{false};
    Published<bool> accessSettingsOpened{false};

    // The settings, each bound to its key.
    StoredDefault<std::string> appearance;
    StoredDefault<std::string> textSize;
    StoredDefault<std::string> density;
    StoredDefault<bool> menuBarMonitor;
    StoredDefault<bool> reduceAnimations;
    StoredDefault<bool> scanSystemJunk;
    StoredDefault<bool> shareAnonymousAnalytics;
    StoredDefault<bool> shareCrashDiagnostics;
    StoredDefault<bool> onboardingReplay;
    // The reminder's stored switch and time, shown here and written only through the reminder's operations.
    StoredDefault<bool> weeklyReminder;
    StoredDefault<std::int64_t> reminderWeekday;
    StoredDefault<std::int64_t> reminderHour;
    StoredDefault<std::int64_t> reminderMinute;

    // For views that bind their own keys, such as the menu-bar meters.
    UserDefaults& defaults() const { return services_.defaults; }
    SorvelTelemetry& telemetry() const { return services_.telemetry; }
    SorvelReminders& reminders() const { return services_.reminders; }
    PublishedView<FullDiskAccessStatus> accessStatus() const { return services_.accessStatus; }
    SorvelAdminHelper* adminHelper() const { return services_.adminHelper; }
    SkippedFolders& skippedFolders() const { return services_.skippedFolders; }

    void selectTab(const std::string& title);
    // The window came on screen: the skipped folders are read again and Full Disk Access is probed again. Only
    // while it is shown do changes send their usage events and the consents.
    void appeared();
    void disappeared() { shown_ = false; }
    void addSkippedFolder();
    void removeSkippedFolder(const std::string& entry);

    // Through the reminder's operations, which run one after another, so the user's last change wins.
    void setReminderEnabled(bool enabled);
    void setReminderDay(int weekday);
    void setReminderTime(int hour, int minute);

    void showWelcome();
    void sendTestEvent();
    // `answered` gets false when nothing opened it.
    void openLink(const std::string& url, std::function<void(bool opened)> answered);

    void changeAccessSettings();
    void relaunch();
    void turnOnHelper();
    void turnOffHelper();
    void openHelperSettings();

private:
    void track(TelemetryAction action);

    Services services_;
    // The day and time last chosen in this window, sent with the other half of the next change.
    bool shown_ = false;
    std::optional<int> chosenDay_;
    std::optional<std::pair<int, int>> chosenTime_;
    AdminHelperSetUp helperSetUp_;
    std::vector<Subscription> subscriptions_;
};

}  // namespace sorvel
