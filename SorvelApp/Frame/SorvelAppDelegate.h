// The application's delegate: the start-up work once launching has finished, the quit guard that refuses
// to quit while a file operation holds the one-operation lock, the telemetry flush at the end, and the
// answer to the weekly reminder.
#pragma once

#include <QtCore/QObject>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvel {

class NotificationCenter;
class OperationLock;
class SorvelTelemetry;
class UserDefaults;

class SorvelAppDelegate : public QObject {
    Q_OBJECT

public:
    enum class TerminationReply { terminateNow, terminateCancel };

    static constexpr std::string_view reminderIdentifier = "sorvel.weekly-scan-reminder";
    static constexpr std::string_view scanReportOption = "--sorvel-scan-report";

    SorvelAppDelegate(UserDefaults& defaults, SorvelTelemetry& telemetry, NotificationCenter& notifications,
                      std::vector<std::string> arguments, QObject* parent = nullptr);

    bool isScanReportMode() const;

    // Preference migration, adoption of the former data folder, the privacy-prompt probe, input-modality
    // tracking, the reminder, telemetry (not in scan-report mode), then the application comes forward.
    void finishLaunching();

    // The quit guard.
    TerminationReply terminationReply();
    // Quits when the guard allows it; false when it refused.
    bool requestQuit();
    // The analytics queue and, with consent, the crash reporter; nothing in scan-report mode.
    void flushTelemetry();

    // This platform shows no privacy prompt a protected read could wait on.
    static bool isConsentDialogVisible();

    // The weekly reminder's notification was answered: Home comes forward.
    void handleNotificationResponse(std::string_view identifier);

    // The lock the quit guard watches, handed over by the main window's launch task; until then quitting is
    // never refused.
    void setOperationLock(const OperationLock* lock) { lock_ = lock; }
    const OperationLock* operationLock() const { return lock_; }

    // True while an update's relaunch has been allowed to go ahead; the guard then lets the application
    // end even with the lock held.
    std::function<bool()> updateRelaunchReserved;
    // Refreshes the weekly reminder's schedule.
    std::function<void()> refreshReminders;
    // Brings the application and its main window forward.
    std::function<void()> activateApplication;

protected:
    // Every way of quitting (a menu command, QCoreApplication::quit() from a relaunch, the desktop's
    // request) reaches the application as one Quit event: the guard answers it.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    UserDefaults& defaults_;
    SorvelTelemetry& telemetry_;
    NotificationCenter& notifications_;
    std::vector<std::string> arguments_;
    const OperationLock* lock_ = nullptr;
    bool quitApproved_ = false;
};

}  // namespace sorvel
