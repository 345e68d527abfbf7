// The application and its composition root: it builds every application-wide service once (the one-operation
// lock, the cleanup engine with its history, the scan session with the scan history, its navigation and duplicate
// analysis, the delegate, the menu commands, the menu-bar extra) and hands each screen and controller what it
// needs through a struct of named fields. It declares the windows: the main window ("main") with the shell, the settings window ("settings"), the menu-bar settings window
// ("menu-bar-settings") and the acknowledgements window ("acknowledgements").
#pragma once

#include "SorvelApp/Frame/MainWindowPlacement.h"
#include "SorvelApp/Frame/ShellServices.h"
#include "SorvelApp/Settings/SorvelSettings.h"
#include "SorvelApp/Updates/SorvelUpdater.h"
#include "SorvelApp/Toolkit/DynamicColor.h"
#include "SorvelScanner/Cleanup/OperationLock.h"
#include "platform/Lifetime.h"
#include "platform/Subscription.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QMainWindow;

namespace sorvel {

class AppLeftoversController;
class SystemJunkController;
class HomeCleanupRun;
class HomeJunkScanController;
class HomeQuitController;
class MenuBarExtra;
class PoliteQuit;
class SorvelStorageMonitor;
class SkippedFolders;
class SorvelAdminHelper;
class SorvelAppDelegate;
class SorvelReminders;
class SorvelSystemReminderCenter;
class SorvelMenuCommands;
class ScanReportMode;
class SorvelShell;
class OnboardingHost;

class SorvelMainApp : public QObject {
    Q_OBJECT

public:
    // What the process gives the application; everything else it builds itself.
    struct Services {
        UserDefaults& defaults;
        NotificationCenter& notifications;
        SorvelTelemetry& telemetry;
        SorvelStorageStatusStore& storage;
        SorvelInputModality& inputModality;
        SorvelFullDiskAccess& fullDiskAccess;
        // The process's arguments, the program's path first.
        std::vector<std::string> arguments;
        // Reads an environment variable; none when it is not set.
        std::function<std::optional<std::string>(const char* name)> environment;
        // The scan and cleanup histories are read and written in the application's data folder; off, nothing
        // is read or written.
        bool keepsHistories = true;
        // Another Home scan controller (a test's); null: the application builds its own.
        HomeScanActivity* homeScan = nullptr;
        // The open panel; the platform's folder dialog when empty.
        std::function<std::optional<FileURL>(const std::optional<std::string>& startFolder)> chooseFolder = {};
    };

    explicit SorvelMainApp(Services services, QObject* parent = nullptr);
    ~SorvelMainApp() override;

    // The process's services: the standard user defaults, the default notification centre, the shared
    // telemetry, storage store, input-modality monitor and full-disk-access store, the real arguments and
    // environment.
    static Services standardServices(int argc, char** argv);

    const Services& services() const { return services_; }

    // Shows the main window; the delegate's launch work follows once the event loop runs.
    void run();

    // At most 1280 x 820, within the primary screen's visible area.
    static WindowSize defaultMainWindowSize();
    // "system" (and no setting) follows the desktop: none; "dark" is dark; anything else is light.
    static std::optional<ColorScheme> preferredColorScheme(const std::optional<std::string>& stored);
    // Sets the application-wide appearance for every window.
    static void applyAppearance(const std::optional<std::string>& stored);

    // Opens (creating it on first use) and raises the window with that identifier; nullptr for an
    // unknown one.
    QWidget* openWindow(std::string_view identifier);
    // The window with that identifier if it has been created.
    QWidget* existingWindow(std::string_view identifier) const;
    void openSettings() { openWindow("settings"); }

    QMainWindow* mainWindow() const;
    SorvelShell* shell() const;
    SorvelAppDelegate& delegate() const { return *delegate_; }
    OperationLock& operationLock() { return lock_; }
    OperationLockPublisher& operationLockPublisher() const { return *lockPublisher_; }
    // The application-wide controllers it built.
    CleanupCoordinator& cleanup() const { return *cleanup_; }
    AppLeftoversController& leftovers() const { return *leftovers_; }
    SystemJunkController& systemJunk() const { return *systemJunk_; }
    ScanSession& scanSession() const { return *scanSession_; }
    ScanNavigation& navigation() const { return *navigation_; }
    DuplicatesController& duplicates() const { return *duplicates_; }
    // Null when the services brought another Home scan.
    HomeJunkScanController* homeController() const { return home_.get(); }
    const HomeCleanupRun* homeRun() const { return homeRun_.get(); }
    SorvelAdminHelper& adminHelper() const { return *adminHelper_; }
    SkippedFolders& skippedFolders() const { return *skippedFolders_; }
    SorvelMenuCommands& commands() const { return *commands_; }
    MenuBarExtra& menuBarExtra() const { return *menuBarExtra_; }
    SorvelStorageMonitor& storageMonitor() const { return *storageMonitor_; }
    SorvelUpdater& updater() const { return *updater_; }
    SorvelReminders& reminders() const { return *reminders_; }
    // The About panel, with the credits.
    void showAbout();
    // "Check for Updates…": the updater's check, or the "Updates unavailable" sheet explaining why not.
    void checkForUpdates();
    // Asks the user about the update the updater found, when a window can take the question.
    void offerUpdate();
    // The settings window's updates section, following this run's updater.
    QWidget* makeUpdateSettings();
    // The settings window's Mac security check, over a store that lives as long as the view it is made for.
    static QWidget* makeSecurityOverview(QWidget* parent);

    // The main window's launch task: runs each time its content is shown; the launch scan once only.
    void launchTask();
    bool launchScanHandled() const { return launchScanHandled_; }

private:
    QWidget* makeMainWindow();
    SorvelSettings::Services settingsServices();
    void placeMainWindow(double width, double heightLimit, WindowSize preferred);
    void updateMenuState();
    void scanLaunchPath();
    SorvelUpdater::Options updaterOptions();
    // The launch step that gives the helper the one-operation lock.
    void shareOperationLockWithHelper();

    Services services_;
    // Each service is declared after those it uses, so it goes before them.
    OperationLock lock_;
    std::unique_ptr<OperationLockPublisher> lockPublisher_;
    std::unique_ptr<SkippedFolders> skippedFolders_;
    // The administrator helper's client; the engine removes root-owned items through it.
    std::unique_ptr<SorvelAdminHelper> adminHelper_;
    std::unique_ptr<CleanupCoordinator> cleanup_;
    // The engine follows the lock when other operations take it.
    Subscription cleanupLockObservation_;
    std::unique_ptr<AppLeftoversController> leftovers_;
    std::unique_ptr<SystemJunkController> systemJunk_;
    std::unique_ptr<ScanNavigation> navigation_;
    std::unique_ptr<ScanSession> scanSession_;
    std::unique_ptr<DuplicatesController> duplicates_;
    // Asks running apps to quit or come forward; the Home scan and the screens ask through it.
    std::unique_ptr<PoliteQuit> politeQuit_;
    std::unique_ptr<HomeJunkScanController> home_;
    // Home's quitting apps and cleanup run, over the Home scan; they go before the controller.
    std::unique_ptr<HomeQuitController> homeQuit_;
    std::unique_ptr<HomeCleanupRun> homeRun_;
    std::unique_ptr<SorvelAppDelegate> delegate_;
    std::unique_ptr<SorvelMenuCommands> commands_;
    // The menu-bar extra's data source, for the application's whole life; the extra shows it.
    std::unique_ptr<SorvelStorageMonitor> storageMonitor_;
    std::unique_ptr<MenuBarExtra> menuBarExtra_;
    Subscription homeResultObservation_;
    // The updater's gate takes the cleanup engine's lock, so it goes first.
    std::unique_ptr<SorvelUpdater> updater_;
    std::unique_ptr<SorvelSystemReminderCenter> reminderCenter_;
    std::unique_ptr<SorvelReminders> reminders_;
    // The command-line scan report, with the application's own Home scan; it goes before the controller.
    std::unique_ptr<ScanReportMode> scanReport_;
    std::map<std::string, QPointer<QWidget>, std::less<>> windows_;
    QPointer<SorvelShell> shell_;
    QPointer<OnboardingHost> onboarding_;
    bool launchScanHandled_ = false;
    // Ended first in the destructor: answers that come later do nothing.
    Lifetime lifetime_;
};

}  // namespace sorvel
