#include "SorvelApp/Frame/SorvelMainApp.h"
#include "SorvelApp/Shared/DesktopOpening.h"
#include "SorvelApp/Toolkit/SessionBus.h"

#include "SorvelApp/Acknowledgements/SorvelAcknowledgements.h"
#include "SorvelApp/Cleanup/CleanupResultNotice.h"
#include "SorvelApp/Relocation/Logic/RelocationControllers.h"
#include "SorvelApp/Controllers/SkippedFolders.h"
#include "SorvelApp/DesignSystem/BundleImage.h"
#include "SorvelApp/DesignSystem/SorvelAppearance.h"
#include "SorvelApp/DesignSystem/DialogSheet.h"
#include "SorvelApp/DesignSystem/SorvelDialog.h"
#include "SorvelApp/DesignSystem/SorvelFont.h"
#include "SorvelApp/Frame/AppControllers.h"
#include "SorvelApp/Frame/AuxiliaryWindows.h"
#include "SorvelApp/Frame/Logic/LaunchScan.h"
#include "SorvelApp/Frame/MenuBarWiring.h"
#include "SorvelApp/MenuBar/MenuBarExtra.h"
#include "SorvelApp/MenuBar/SorvelMenuBarView.h"
#include "SorvelApp/MenuBar/Logic/SorvelScanSummary.h"
#include "SorvelApp/Shared/PoliteQuit.h"
#include "SorvelApp/Frame/ScanReportMode.h"
#include "SorvelApp/Frame/SorvelAppDelegate.h"
#include "SorvelApp/Frame/SorvelInputModality.h"
#include "SorvelApp/Frame/SorvelMainWindow.h"
#include "SorvelApp/Frame/SorvelMenuCommands.h"
#include "SorvelApp/Frame/SorvelShell.h"
#include "SorvelApp/Frame/SorvelUpdateSettings.h"
#include "SorvelApp/Home/Logic/QuitAndClean/HomeCleanupRun.h"
#include "SorvelApp/Home/Logic/QuitAndClean/HomeQuitController.h"
#include "SorvelApp/Home/Logic/Scan/HomeJunkScanController.h"
#include "SorvelApp/Reminders/Logic/SorvelReminders.h"
#include "SorvelApp/Reminders/SorvelSystemReminderCenter.h"
#include "SorvelApp/Session/Logic/DuplicatesController.h"
#include "SorvelApp/Session/Logic/ScanNavigation.h"
#include "SorvelApp/Session/Logic/ScanSession.h"
#include "SorvelApp/Home/Logic/Common/HomeScanActivity.h"
#include "SorvelApp/Shared/Logic/NotificationCenter.h"
#include "SorvelApp/Shared/DefaultNotificationCenter.h"
#include "SorvelApp/Shared/OperationLockPublisher.h"
#include "SorvelApp/DesignSystem/SorvelTextSizePreference.h"
#include "SorvelApp/Frame/OnboardingHost.h"
#include "SorvelApp/Shared/SorvelFullDiskAccess.h"
#include "SorvelApp/Shared/SorvelFullDiskAccessNotice.h"
#include "SorvelApp/Shared/SorvelStorageStatusStore.h"
#include "SorvelApp/Telemetry/AppInfoDictionary.h"
#include "SorvelApp/Telemetry/SharedTelemetry.h"
#include "SorvelApp/Telemetry/SorvelServiceConfiguration.h"
#include "SorvelApp/Telemetry/Logic/SorvelTelemetry.h"
#include "SorvelApp/Toolkit/Observe.h"
#include "SorvelApp/Toolkit/QtBackgroundRunner.h"
#include "SorvelApp/Toolkit/QtMainThreadExecutor.h"
#include "SorvelApp/Settings/Logic/SettingsController.h"
#include "SorvelApp/Shared/SystemURLOpener.h"
#include "SorvelApp/Vitals/Logic/SorvelSecurityOverviewStore.h"
#include "SorvelApp/Vitals/SorvelSecurityOverview.h"
#include "SorvelApp/Vitals/SystemSecurityOverviewStore.h"
#include "platform/SharedFormatters.h"
#include "platform/UserDirectories.h"
#include "SorvelApp/Frame/FolderDialog.h"
#include "SorvelApp/Toolkit/SystemAppearance.h"
#include "SorvelApp/Toolkit/UserDefaultBinding.h"
#include "SorvelApp/Updates/SorvelUpdatePrompt.h"
#include "SorvelApp/Updates/SorvelUpdater.h"
#include "SorvelScanner/Applications/SorvelAdminHelper.h"
#include "SorvelScanner/Applications/SystemJunk.h"
#include "SorvelScanner/Cleanup/CleanupCoordinator.h"
#include "SorvelApp/Controllers/AppLeftoversController.h"
#include "SorvelApp/DesignSystem/SorvelReducedMotion.h"
#include "SorvelApp/Controllers/SystemJunkController.h"
#include "model/ScanHistory.h"
#include "platform/UserDefaults.h"

#include <QtCore/QProcess>
#include <QtCore/QTimer>
#include <QtDBus/QDBusConnection>
#include <QtGui/QGuiApplication>
#include <QtGui/QIcon>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QMessageBox>

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace sorvel {

SorvelMainApp::SorvelMainApp(Services services, QObject* parent)
    : QObject(parent),
      services_(std::move(services)),
      lockPublisher_(std::make_unique<OperationLockPublisher>(lock_, services_.notifications)),
      skippedFolders_(std::make_unique<SkippedFolders>(services_.defaults, QtMainThreadExecutor::shared())),
      adminHelper_(AppControllers::adminHelper()),
      cleanup_(AppControllers::cleanup(lock_, services_.notifications, *skippedFolders_, services_.keepsHistories,
                                       *adminHelper_)),
      cleanupLockObservation_(lockPublisher_->state.observeChanges(
          [cleanup = cleanup_.get()](const OperationLock::State&) { cleanup->syncWithLock(); })),
      leftovers_(AppControllers::leftovers(*skippedFolders_, *cleanup_)),
      systemJunk_(AppControllers::systemJunk(services_.defaults, *skippedFolders_, *cleanup_)),
      navigation_(std::make_unique<ScanNavigation>(services_.telemetry)),
      scanSession_(std::make_unique<ScanSession>(ScanSession::Services{
          .executor = QtMainThreadExecutor::shared(),
          .cleanup = *cleanup_,
          .navigation = *navigation_,
          .defaults = services_.defaults,
          .skippedFolders = *skippedFolders_,
          .telemetry = services_.telemetry,
          .scanner = VolumeScanner(0),
          .historyDirectory = services_.keepsHistories ? std::optional(ScanHistory::directory()) : std::nullopt,
      })),
      duplicates_(std::make_unique<DuplicatesController>(DuplicatesController::Services{
          .executor = QtMainThreadExecutor::shared(),
          .session = *scanSession_,
          .cleanup = *cleanup_,
          .skippedFolders = *skippedFolders_,
          .telemetry = services_.telemetry,
      })),
      politeQuit_(std::make_unique<PoliteQuit>(PoliteQuit::system())),
      home_(services_.homeScan ? nullptr
                               : AppControllers::homeScan(
                                     *cleanup_, *skippedFolders_, services_.keepsHistories, *leftovers_, *politeQuit_,
                                     [this] { return !homeQuit_ || !homeQuit_->needsRescan.get(); })),
      delegate_(std::make_unique<SorvelAppDelegate>(services_.defaults, services_.telemetry, services_.notifications,
                                                    services_.arguments)),
      commands_(std::make_unique<SorvelMenuCommands>(services_.notifications)),
      storageMonitor_(MenuBarWiring::storageMonitor(services_.defaults)),
      menuBarExtra_(std::make_unique<MenuBarExtra>(services_.defaults, storageMonitor_.get())),
      updater_(std::make_unique<SorvelUpdater>(services_.defaults, updaterOptions())),
      reminderCenter_(std::make_unique<SorvelSystemReminderCenter>(
          SessionBus::connection(), services_.defaults,
          SorvelSystemReminderCenter::Options{
              .activated = [this](const std::string& identifier) { delegate_->handleNotificationResponse(identifier); },
          })),
      reminders_(std::make_unique<SorvelReminders>(*reminderCenter_, services_.defaults)) {
    if (home_) {
        services_.homeScan = home_.get();
        homeQuit_ = std::make_unique<HomeQuitController>(HomeQuitController::Services{
            .scan = *home_, .cleanup = *cleanup_, .requestQuit = politeQuit_->requester()});
        homeRun_ = std::make_unique<HomeCleanupRun>(HomeCleanupRun::Services{
            .scan = *home_,
            .quit = *homeQuit_,
            .cleanup = *cleanup_,
            .leftovers = leftovers_.get(),
            .systemJunk = systemJunk_.get(),
            .background = qtBackgroundRunner(),
        });
        scanReport_ = std::make_unique<ScanReportMode>(ScanReportMode::Services{
            .controller = *home_,
            .cleanup = *cleanup_,
            .notifications = services_.notifications,
            .arguments = services_.arguments,
        });
    }
    systemJunk_->refresh();
    delegate_->activateApplication = [this] { openWindow("main"); };
    delegate_->refreshReminders = [this] { reminders_->refresh(); };
    delegate_->updateRelaunchReserved = [this] {
        return updater_->installation() != nullptr && updater_->installation()->reserved();
    };
    const auto& links = SorvelServiceConfiguration::shared();
    const auto openLink = [](const std::optional<std::string>& link) {
        if (link) DesktopOpening::openAddress(*link, nullptr, DesktopOpening::pageText());
    };
    commands_->setHelpLinks(links.supportURL.has_value(), links.privacyURL.has_value());
    commands_->openSupport = [openLink, &links] { openLink(links.supportURL); };
    commands_->openPrivacy = [openLink, &links] { openLink(links.privacyURL); };
    commands_->openAcknowledgements = [this] { openWindow("acknowledgements"); };
    commands_->showAbout = [this] { showAbout(); };
    commands_->checkForUpdates = [this] { checkForUpdates(); };
    Observe::changes(this, updater_->canCheck, [this] { commands_->setCanCheckForUpdates(updater_->canCheck.get()); });
    Observe::changes(this, updater_->available, [this] { offerUpdate(); });
    commands_->openSettings = [this] { openSettings(); };
    commands_->quit = [this] { delegate_->requestQuit(); };
    menuBarExtra_->openMainWindow = [this] { openWindow("main"); };
    menuBarExtra_->makePanelContent = [this]() -> QWidget* {
        // The panel window itself carries the text size, so that a sheet on it (a quit confirmation) follows it.
        if (QWidget* panel = menuBarExtra_->panel()) SorvelTextSizePreference::apply(panel, services_.defaults);
        return MenuBarWiring::panelContent(MenuBarWiring::PanelServices{
            .monitor = *storageMonitor_,
            .defaults = services_.defaults,
            .cleanup = *cleanup_,
            .home = home_.get(),
            .homeQuit = homeQuit_.get(),
            .quit = *politeQuit_,
            .showSection =
                [this](const std::string& section) {
                    openWindow("main");
                    services_.notifications.post(Notifications::Navigate{section});
                },
            .openSettings = [this] { openWindow("menu-bar-settings"); },
            .dismiss = [this] { menuBarExtra_->hidePanel(); },
        });
    };
    menuBarExtra_->panelShown = [this] {
        if (auto* view = menuBarExtra_->panel()->findChild<SorvelMenuBarView*>()) view->panelShown();
    };
    menuBarExtra_->panelHidden = [this] {
        if (auto* view = menuBarExtra_->panel()->findChild<SorvelMenuBarView*>()) view->panelHidden();
    };
    // Every Home result, the one current now included, becomes the menu bar's last scan.
    if (home_) {
        homeResultObservation_ = home_->result.subscribe([this](const std::optional<JunkScanResult>& result) {
            // A scan's worker summed its result already: a pass over tens of thousands of locations here would
            // hold up the window as the result arrives.
            const HomeResultFigures* figures = home_->preparedFigures();
            if (result && figures) {
                storageMonitor_->recordHomeScan(SorvelScanSummary{
                    .date = result->date, .readyBytes = figures->readyBytes, .foundBytes = figures->discoveredBytes});
            } else {
                storageMonitor_->recordHomeScan(result);
            }
        });
    }
    // The helper's status is read again whenever the application becomes active.
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(application, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive) adminHelper_->refresh();
        });
    }

    UserDefaultBinding::bind(this, services_.defaults, std::string(SorvelAppearance::defaultsKey),
                             [](const UserDefaultBinding& binding) { applyAppearance(binding.stringValue()); });
    Observe::changes(this, navigation_->exploreActive, navigation_->selection, scanSession_->scanRootID,
                     scanSession_->isScanning, [this] { updateMenuState(); });
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { delegate_->flushTelemetry(); });
}

SorvelMainApp::~SorvelMainApp() {
    lifetime_.end();
    for (auto& [identifier, window] : windows_) delete window.data();
    SystemAppearance::instance().setColorSchemeOverride(std::nullopt);
}

SorvelMainApp::Services SorvelMainApp::standardServices(int argc, char** argv) {
    std::vector<std::string> arguments(argv, argv + argc);
    return Services{
        .defaults = UserDefaults::standard(),
        .notifications = defaultNotificationCenter(),
        .telemetry = sharedTelemetry(),
        .storage = SorvelStorageStatusStore::shared(),
        .inputModality = SorvelInputModality::shared(),
        .fullDiskAccess = SorvelFullDiskAccess::shared(),
        .arguments = std::move(arguments),
        .environment = [](const char* name) -> std::optional<std::string> {
            const char* value = std::getenv(name);
            return value ? std::optional<std::string>(value) : std::nullopt;
        },
    };
}

void SorvelMainApp::run() {
    QApplication::setQuitOnLastWindowClosed(false);
    if (const auto mark = bundleImage(QStringLiteral("SorvelMark"), QStringLiteral("Sorvel/Brand"), 2.0)) {
        QApplication::setWindowIcon(QIcon(QPixmap::fromImage(*mark)));
    }
    openWindow("main");
    QTimer::singleShot(0, this, [this] { delegate_->finishLaunching(); });
    // The first date shown reads the locale's calendar and time-zone data from disk, 100 ms and more when it is
    // not cached: read now, off the interface thread, rather than as the first scan result appears.
    qtBackgroundRunner()([] { (void)sharedDateTimeFormatter().string(std::chrono::system_clock::now()); });
}

// Appearance and menus

WindowSize SorvelMainApp::defaultMainWindowSize() {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return MainWindowPlacement::defaultSize(std::nullopt);
    const QRect visible = screen->availableGeometry();
    return MainWindowPlacement::defaultSize(
        WindowSize{static_cast<double>(visible.width()), static_cast<double>(visible.height())});
}

std::optional<ColorScheme> SorvelMainApp::preferredColorScheme(const std::optional<std::string>& stored) {
    const std::string value = stored.value_or("system");
    if (value == "system") return std::nullopt;
    return value == "dark" ? ColorScheme::dark : ColorScheme::light;
}

void SorvelMainApp::applyAppearance(const std::optional<std::string>& stored) {
    SystemAppearance::instance().setColorSchemeOverride(preferredColorScheme(stored));
}

void SorvelMainApp::updateMenuState() {
    MenuCommandState state;
    state.folderScanAvailable = true;
    state.homeScanAvailable = services_.homeScan != nullptr;
    state.exploreActive = navigation_->exploreActive.get();
    state.selection = navigation_->selection.get();
    state.scanRootID = scanSession_->scanRootID.get();
    state.isScanning = scanSession_->isScanning.get();
    state.onboardingShowing = onboarding_ && onboarding_->guideShowing();
    commands_->setState(state);
}

// Windows

QWidget* SorvelMainApp::existingWindow(std::string_view identifier) const {
    const auto found = windows_.find(identifier);
    return found == windows_.end() ? nullptr : found->second.data();
}

SorvelShell* SorvelMainApp::shell() const { return shell_.data(); }

QMainWindow* SorvelMainApp::mainWindow() const { return qobject_cast<QMainWindow*>(existingWindow("main")); }

QWidget* SorvelMainApp::openWindow(std::string_view identifier) {
    QWidget* window = existingWindow(identifier);
    if (window == nullptr) {
        if (identifier == "main") {
            window = makeMainWindow();
        } else if (identifier == "settings") {
            window = AuxiliaryWindows::settings(settingsServices(), services_.defaults);
        } else if (identifier == "menu-bar-settings") {
            window = AuxiliaryWindows::menuBarSettings(services_.defaults);
        } else if (identifier == "acknowledgements") {
            window = AuxiliaryWindows::acknowledgements(services_.defaults);
        } else {
            return nullptr;
        }
        window->setObjectName(QString::fromUtf8(identifier.data(), static_cast<qsizetype>(identifier.size())));
        windows_[std::string(identifier)] = window;
    }
    // The main window places itself (launchTask); the others open inside the screen, title bar and all.
    if (identifier != "main") MainWindowPlacement::placeInsideScreen(window, mainWindow());
    // A minimised window shows nothing on show() alone: opening it again brings it back.
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

QWidget* SorvelMainApp::makeMainWindow() {
    auto* window = new SorvelMainWindow;
    window->setWindowTitle(QStringLiteral("Sorvel"));
    window->setAttribute(Qt::WA_DeleteOnClose, false);

    ShellServices shellServices{
        .defaults = services_.defaults,
        .skippedFolders = *skippedFolders_,
        .notifications = services_.notifications,
        .telemetry = services_.telemetry,
        .operationLock = *lockPublisher_,
        .storage = services_.storage,
        .inputModality = services_.inputModality,
        .fullDiskAccess = services_.fullDiskAccess,
        .politeQuit = *politeQuit_,
        .session = scanSession_.get(),
        .navigation = navigation_.get(),
        .duplicates = duplicates_.get(),
        .cleanup = cleanup_.get(),
        .stopCleanup = [cleanup = cleanup_.get()] { cleanup->cancel(); },
        .adminHelper = adminHelper_.get(),
        .leftovers = leftovers_.get(),
        .systemJunk = systemJunk_.get(),
        .homeScan = services_.homeScan,
        .homeController = home_.get(),
        .homeQuit = homeQuit_.get(),
        .homeRun = homeRun_.get(),
        .openSettings = [this] { openSettings(); },
        .chooseFolder = services_.chooseFolder,
        .makeResultNotice = [this](const Uuid& id, std::function<void()> dismiss) -> QWidget* {
            const auto& outcome = cleanup_->lastOutcome.get();
            if (!outcome || outcome->id != id) return nullptr;
            return new CleanupResultNotice(*outcome, std::move(dismiss));
        },
        .makeFullDiskAccessNotice =
            [this] {
                return new SorvelFullDiskAccessNotice(services_.fullDiskAccess, services_.defaults,
                                                      services_.telemetry);
            },
        .makeRelocation =
            [this] { return AppControllers::relocation(*cleanup_, services_.defaults, services_.telemetry); },
    };
    shell_ = new SorvelShell(std::move(shellServices), true);
    shell_->setMinimumSize(1040, 600);
    if (home_) {
        // Without the session's own Home scan (a test's stand-in) there is no first scan to guide.
        onboarding_ = new OnboardingHost(shell_, OnboardingHost::Services{
                                                     .defaults = services_.defaults,
                                                     .telemetry = services_.telemetry,
                                                     .notifications = services_.notifications,
                                                     .homeScan = *home_,
                                                     .cleanup = *cleanup_,
                                                     .systemJunk = *systemJunk_,
                                                     .fullDiskAccess = services_.fullDiskAccess,
                                                     .adminHelper = *adminHelper_,
                                                     .relaunch = [this] { services_.fullDiskAccess.relaunch(); },
                                                 });
        connect(onboarding_, &QStackedWidget::currentChanged, this, [this] { updateMenuState(); });
        window->setCentralWidget(onboarding_);
    } else {
        window->setCentralWidget(shell_);
    }
    // On the window itself: the first-run guide in place of the shell and the sheets on the window follow them too.
    AuxiliaryWindows::applyPreferences(window, services_.defaults);

    QMenuBar* bar = window->menuBar();
    bar->setFont(sorvelFont(13));
    commands_->install(bar);
    connect(shell_, &SorvelShell::sectionChanged, this, [this] { updateMenuState(); });

    const WindowSize size = defaultMainWindowSize();
    window->resize(static_cast<int>(size.width), static_cast<int>(size.height));

    window->mayClose = [this] {
        // With the menu-bar extra the application lives on without its window.
        if (menuBarExtra_->isInserted() && menuBarExtra_->trayIcon() != nullptr) return true;
        return delegate_->requestQuit();
    };
    window->shown = [this] { QTimer::singleShot(0, this, [this] { launchTask(); }); };

    updateMenuState();
    return window;
}

void SorvelMainApp::showAbout() {
    QMessageBox::about(mainWindow(), QStringLiteral("About Sorvel"),
                       QStringLiteral("<p><b>Sorvel</b> ") + QString::fromStdString(updaterOptions().currentVersion) +
                           QStringLiteral("</p><p><small>") + SorvelAcknowledgements::creditsText().toHtmlEscaped() +
                           QStringLiteral("</small></p>"));
}

void SorvelMainApp::checkForUpdates() {
    updater_->checkForUpdates([](const std::string& status) {
        DialogSheet::present(QStringLiteral("Updates unavailable"), std::nullopt, QString::fromStdString(status), {},
                             QStringLiteral("OK"), SorvelDialog::Intent::information, [] {});
    });
}

void SorvelMainApp::offerUpdate() {
    const auto& update = updater_->available.get();
    if (!update) return;
    // The answer may come after the application has gone.
    SorvelUpdatePrompt::present(
        update->version, updater_->currentVersion(),
        lifetime_.guard([this](SorvelUpdatePrompt::Answer answer) { SorvelUpdatePrompt::apply(*updater_, answer); }));
}

SorvelSettings::Services SorvelMainApp::settingsServices() {
    auto chooseFolder = [this]() -> std::optional<std::string> {
        const auto chosen = services_.chooseFolder ? services_.chooseFolder(std::nullopt)
                                                   : FolderDialog::choose(existingWindow("settings"), std::nullopt,
                                                                          QStringLiteral("Choose a folder for Sorvel "
                                                                                         "to skip when scanning."),
                                                                          QStringLiteral("Skip Folder"));
        return chosen ? std::optional(chosen->path) : std::nullopt;
    };
    auto controller = std::make_unique<SettingsController>(SettingsController::Services{
        .defaults = services_.defaults,
        .telemetry = services_.telemetry,
        .reminders = *reminders_,
        .accessStatus = services_.fullDiskAccess.status,
        .reprobeAccess = [&access = services_.fullDiskAccess] { access.reprobe(); },
        .openAccessSettings = [&access = services_.fullDiskAccess] { return access.openSettings(); },
        .relaunch = [&access = services_.fullDiskAccess] { access.relaunch(); },
        .skippedFolders = *skippedFolders_,
        .adminHelper = adminHelper_.get(),
        .executor = QtMainThreadExecutor::shared(),
        .chooseFolder = std::move(chooseFolder),
        .openMainWindow = [this] { openWindow("main"); },
        .openURL = [](const std::string& url,
                      std::function<void(bool)> answered) { openSystemURL(url, nullptr, std::move(answered)); },
    });
    return SorvelSettings::Services{
        .controller = std::move(controller),
        .makeUpdateControls = [this] { return makeUpdateSettings(); },
        .makeSecurityOverview = &SorvelMainApp::makeSecurityOverview,
        .home = homeDirectory().path,
    };
}

QWidget* SorvelMainApp::makeSecurityOverview(QWidget* parent) {
    std::shared_ptr<SorvelSecurityOverviewStore> store = makeSystemSecurityOverviewStore();
    auto* view = new SorvelSecurityOverview(*store, std::nullopt, std::nullopt, parent);
    // The connection's functor is released only once the view is gone, and the store with it.
    QObject::connect(view, &QObject::destroyed, [store] {});
    return view;
}

QWidget* SorvelMainApp::makeUpdateSettings() {
    return new SorvelUpdateSettings(*updater_, updaterOptions().currentVersion, [this] { checkForUpdates(); });
}

SorvelUpdater::Options SorvelMainApp::updaterOptions() {
    SorvelUpdater::Options options;
    options.installationFolder = SorvelUpdater::defaultInstallationFolder();
    const auto& info = AppInfoDictionary::main();
    const auto version = info.find(AppInfoDictionary::versionKey);
    if (version != info.end() && version->second.stringValue() != nullptr) {
        options.currentVersion = *version->second.stringValue();
    }
    // The new build starts, and this one quits: the gate holds the lock, so the quit guard lets it go.
    options.relaunch = [this](const std::string& folder) {
        QProcess::startDetached(QString::fromStdString(folder + "/bin/SorvelApp"), {});
        delegate_->requestQuit();
    };
    return options;
}

// Launch

void SorvelMainApp::launchTask() {
    // A main window that opened at its narrow launch size grows to the default size.
    QScreen* screen = QGuiApplication::primaryScreen();
    const double limit = MainWindowPlacement::heightLimit(
        screen ? std::optional<double>(screen->availableGeometry().height()) : std::nullopt);
    const WindowSize preferred = defaultMainWindowSize();
    QTimer::singleShot(
        0, this, [this, limit, preferred] { placeMainWindow(MainWindowPlacement::launchWidth, limit, preferred); });

    // The monitor samples only while its icon is in a tray: the extra starts it when the icon goes in.
    if (services_.defaults.boolForKey(MenuBarExtra::monitorKey) && menuBarExtra_->trayIcon() != nullptr)
        storageMonitor_->start();

    // The quit guard watches the one-operation lock from now on; the updater starts.
    delegate_->setOperationLock(&lock_);
    updater_->start(*cleanup_, QtMainThreadExecutor::shared());

    // The cleanup engine removes root-owned items through the administrator helper, which shares the lock.
    shareOperationLockWithHelper();

    // Once per process: the scan-report mode, else the folder named at launch.
    if (launchScanHandled_) return;
    launchScanHandled_ = true;
    if (scanReport_ && scanReport_->runIfRequested()) return;
    scanLaunchPath();
}

void SorvelMainApp::shareOperationLockWithHelper() {
    auto operation = cleanup_->tokenlessOperation();
    adminHelper_->operationLock =
        SorvelAdminHelper::OperationLockCalls{std::move(operation.begin), std::move(operation.end)};
}

void SorvelMainApp::scanLaunchPath() {
    const std::optional<std::string> environmentPath =
        services_.environment ? services_.environment("SORVEL_SCAN_PATH") : std::nullopt;
    LaunchScan::scanLaunchPath(services_.arguments, environmentPath,
                               [this](const FileURL& folder) { scanSession_->startScan(folder); });
}

void SorvelMainApp::placeMainWindow(double width, double heightLimit, WindowSize preferred) {
    QMainWindow* window = mainWindow();
    if (window == nullptr || !window->isVisible()) return;
    QScreen* screen = window->screen() != nullptr ? window->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    const QRect visible = screen->availableGeometry();
    const QRect frame = window->frameGeometry();
    const auto grown = MainWindowPlacement::grownFrame(
        WindowRect{double(frame.x()), double(frame.y()), double(frame.width()), double(frame.height())},
        WindowRect{double(visible.x()), double(visible.y()), double(visible.width()), double(visible.height())}, width,
        heightLimit, preferred);
    const bool animated = grown && !ReducedMotion::isOn(services_.defaults);
    if (grown) MainWindowPlacement::setFrame(window, *grown, animated);
    // The window system may add its title bar only after the frame was chosen: once any growth is over, the
    // window is moved back inside the screen with the decorations it has by then. A window that needed no growth
    // (its restored frame already as large as the screen) needs this as much.
    // A window already inside stays where the window manager put it.
    QTimer::singleShot(animated ? 300 : 100, window, [window] {
        const QScreen* screen = window->screen();
        if (screen != nullptr && !screen->availableGeometry().contains(window->frameGeometry()))
            MainWindowPlacement::placeInsideScreen(window, nullptr);
    });
}

}  // namespace sorvel
