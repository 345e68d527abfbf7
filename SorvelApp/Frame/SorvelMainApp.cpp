#include "SorvelApp/Frame/SorvelMainApp.h"
#include "SorvelApp/Toolkit/SessionBus.h"

#include "SorvelApp/DesignSystem/BundleImage.h"
#include "SorvelApp/DesignSystem/SorvelFont.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SorvelReducedMotion.h"
#include "SorvelApp/DesignSystem/SorvelTextSize.h"
#include "SorvelApp/Home/QuitAndClean/HomeCleanupRun.h"
#include "SorvelApp/Home/Scan/HomeJunkScanController.h"
#include "SorvelApp/Home/QuitAndClean/HomeQuitController.h"
#include "platform/CancellationError.h"
#include "SorvelApp/Shared/HomeScanActivity.h"
#include "SorvelApp/Acknowledgements/SorvelAcknowledgements.h"
#include "SorvelApp/Acknowledgements/SorvelAcknowledgementsView.h"
#include "SorvelApp/DesignSystem/SorvelDialog.h"
#include "SorvelApp/Frame/LaunchScan.h"
#include "SorvelApp/Frame/ScanReportMode.h"
#include "SorvelApp/Reminders/SorvelReminders.h"
#include "SorvelApp/Reminders/SorvelSystemReminderCenter.h"
#include "SorvelApp/Telemetry/AppInfoDictionary.h"
#include "SorvelApp/Telemetry/SorvelServiceConfiguration.h"
#include "SorvelApp/Updates/SorvelUpdatePrompt.h"
#include "SorvelApp/Updates/SorvelUpdater.h"
#include "SorvelApp/Frame/MenuBarExtra.h"
#include "SorvelApp/Shared/OperationLockPublisher.h"
#include "SorvelApp/Shared/SectionScreen.h"
#include "SorvelApp/Frame/SorvelAppDelegate.h"
#include "SorvelApp/Frame/SorvelInputModality.h"
#include "SorvelApp/Frame/SorvelMenuCommands.h"
#include "SorvelApp/Frame/SorvelShell.h"
#include "SorvelApp/Shared/SorvelStorageStatusStore.h"
#include "SorvelApp/Frame/SorvelSwitchToggle.h"
#include "SorvelApp/Frame/SorvelUpdateSettings.h"
#include "SorvelApp/Session/DuplicatesController.h"
#include "SorvelApp/Session/ScanExclusions.h"
#include "SorvelApp/Session/ScanNavigation.h"
#include "SorvelApp/Session/ScanSession.h"
#include "SorvelApp/Shared/NotificationCenter.h"
#include "SorvelApp/Shared/SorvelFullDiskAccess.h"
#include "SorvelApp/Telemetry/SorvelTelemetry.h"
#include "SorvelApp/Toolkit/Accessibility.h"
#include "SorvelApp/Toolkit/Box.h"
#include "SorvelApp/Toolkit/Environment.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/Toolkit/Observe.h"
#include "SorvelApp/Toolkit/QtMainThreadExecutor.h"
#include "SorvelApp/Toolkit/SystemAppearance.h"
#include "SorvelApp/Toolkit/UserDefaultBinding.h"
#include "SorvelScanner/Applications/SorvelAdminHelper.h"
#include "SorvelScanner/Applications/SystemdServiceControl.h"
#include "SorvelScanner/Applications/ApplicationInventory.h"
#include "SorvelScanner/Cleanup/CleanupCoordinator.h"
#include "SorvelScanner/Uninstall/AppLeftoversController.h"
#include "SorvelScanner/Applications/SystemJunk.h"
#include "SorvelScanner/Uninstall/SystemJunkController.h"
#include "model/CleanupHistory.h"
#include "model/ScanHistory.h"
#include "platform/UserDefaults.h"
#include "platform/UserDirectories.h"

#include <QtCore/QProcess>
#include <QtCore/QThreadPool>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtDBus/QDBusConnection>
#include <QtGui/QDesktopServices>
#include <QtGui/QGuiApplication>
#include <QtGui/QCloseEvent>
#include <QtGui/QIcon>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QStackedLayout>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include <unistd.h>

namespace sorvel {

namespace {

// The main window: its close goes through the quit guard, and each showing runs the launch task.
class SorvelMainWindow : public QMainWindow {
public:
    std::function<bool()> mayClose;
    std::function<void()> shown;

protected:
    void closeEvent(QCloseEvent* event) override {
        if (mayClose && !mayClose()) {
            event->ignore();
            return;
        }
        QMainWindow::closeEvent(event);
    }
    void showEvent(QShowEvent* event) override {
        QMainWindow::showEvent(event);
        if (shown) shown();
    }
};

// A window's root: the user's text size and reduced-motion setting below it.
void applyPreferences(QWidget* root, UserDefaults& defaults) {
    SorvelTextSizePreference::apply(root, defaults);
    SorvelReducedMotionPreference::apply(root, defaults);
}

// A window that follows only the system's reduced motion, not the app's own setting.
void applyTextSizeOnly(QWidget* root, UserDefaults& defaults) {
    SorvelTextSizePreference::apply(root, defaults);
    Environment::setReduceMotion(root, false);
}

// The application's one cleanup engine: on the lock, posting through the centre, keeping its history in the data
// folder when histories are kept, reading the user's exclusions at each run.
std::unique_ptr<CleanupCoordinator> makeCleanupCoordinator(OperationLock& lock, NotificationCenter& notifications,
                                                           UserDefaults& defaults, bool keepsHistories) {
    CleanupCoordinator::Providers providers;
    providers.exclusions = [&defaults] { return ScanExclusions::read(defaults); };
    const auto post = [&notifications](std::string_view name) {
        if (name == Notifications::StorageChanged::name) notifications.post(Notifications::StorageChanged{});
    };
    return std::make_unique<CleanupCoordinator>(
        homeDirectory(), ScanHistory::directory().appending("Relocations", true),
        keepsHistories ? std::optional(CleanupHistory::directory()) : std::nullopt, std::move(providers), lock,
        QtMainThreadExecutor::shared(), post);
}

// The application's Home scan: Full scans, no scan while the engine is busy, every completed result told to the
// engine, and its result brought up to date after every cleanup that removed or may have removed files.
std::unique_ptr<HomeJunkScanController> makeHomeController(CleanupCoordinator& cleanup, UserDefaults& defaults,
                                                           bool keepsHistories) {
    auto home = std::make_unique<HomeJunkScanController>(HomeJunkScanController::Services{
        .executor = QtMainThreadExecutor::shared(),
        .clock = QtHomeScanClock::shared(),
        .cleanup = cleanup,
        .defaults = defaults,
        .home = homeDirectory(),
        .historyDirectory = keepsHistories ? std::optional(ScanHistory::directory()) : std::nullopt,
    });
    home->setScanMode(JunkScanMode::deep);
    home->canStartScan = [&cleanup] { return !cleanup.busy.get(); };
    return home;
}

bool removedSomething(const CleanupOutcome& outcome) {
    return std::any_of(outcome.entries.begin(), outcome.entries.end(), [](const CleanupEntryOutcome& entry) {
        return entry.status == CleanupStatus::deleted || entry.status == CleanupStatus::unconfirmed;
    });
}

// The administrator helper's client for this process: the running program against the installed application, the
// helper's systemd unit, and the approval page the texts name (no desktop here handles that address).
std::unique_ptr<SorvelAdminHelper> makeAdminHelper() {
    std::error_code ignored;
    SorvelAdminHelper::Environment environment{
        .executable = std::filesystem::read_symlink("/proc/self/exe", ignored).string(),
        .installedApplication = SORVEL_INSTALLED_APPLICATION,
        .control = SystemdServiceControl::make(),
        .loaderVariables = SorvelAdminHelper::loaderVariablesOf(environ),
        .background = [](std::function<void()> job) { QThreadPool::globalInstance()->start(std::move(job)); },
    };
    environment.control.openApprovalSettings = [] {
        QDesktopServices::openUrl(
            QUrl(QStringLiteral("x-apple.systempreferences:com.apple.LoginItems-Settings.extension")));
    };
    return std::make_unique<SorvelAdminHelper>(std::move(environment), QtMainThreadExecutor::shared());
}

// The one leftovers controller: the user's Library and the standard application folders, reading the user's
// exclusions at each search.
std::unique_ptr<AppLeftoversController> makeLeftoversController(UserDefaults& defaults, CleanupCoordinator& cleanup) {
    const FileURL home = homeDirectory();
    AppLeftoversController::Environment environment;
    environment.exclusions = [&defaults] { return ScanExclusions::read(defaults); };
    auto leftovers = std::make_unique<AppLeftoversController>(home, ApplicationInventory::defaultRoots(home),
                                                              QtMainThreadExecutor::shared(), std::move(environment));
    leftovers->followCleanups(cleanup);
    return leftovers;
}

// The one Mac-wide junk controller: root-owned items under "/Library", reading the switch and the user's exclusions
// at each check.
std::unique_ptr<SystemJunkController> makeSystemJunkController(UserDefaults& defaults, CleanupCoordinator& cleanup) {
    SystemJunkController::Environment environment;
    environment.enabled = [&defaults] { return SystemJunkController::scanSystemJunkEnabled(defaults); };
    environment.exclusions = [&defaults] { return ScanExclusions::read(defaults); };
    auto systemJunk = std::make_unique<SystemJunkController>(ApplicationInventory::defaultRoots(homeDirectory()),
                                                             SystemJunk::library(), 0, QtMainThreadExecutor::shared(),
                                                             std::move(environment));
    systemJunk->followCleanups(cleanup);
    return systemJunk;
}

}  // namespace

SorvelMainApp::SorvelMainApp(Services services, QObject* parent)
    : QObject(parent),
      services_(std::move(services)),
      lockPublisher_(std::make_unique<OperationLockPublisher>(lock_, services_.notifications)),
      cleanup_(makeCleanupCoordinator(lock_, services_.notifications, services_.defaults, services_.keepsHistories)),
      cleanupLockObservation_(lockPublisher_->state.observeChanges(
          [cleanup = cleanup_.get()](const OperationLock::State&) { cleanup->syncWithLock(); })),
      leftovers_(makeLeftoversController(services_.defaults, *cleanup_)),
      systemJunk_(makeSystemJunkController(services_.defaults, *cleanup_)),
      navigation_(std::make_unique<ScanNavigation>(services_.telemetry)),
      scanSession_(std::make_unique<ScanSession>(ScanSession::Services{
          .executor = QtMainThreadExecutor::shared(),
          .cleanup = *cleanup_,
          .navigation = *navigation_,
          .defaults = services_.defaults,
          .telemetry = services_.telemetry,
          .scanner = VolumeScanner(0),
          .historyDirectory = services_.keepsHistories ? std::optional(ScanHistory::directory()) : std::nullopt,
      })),
      duplicates_(std::make_unique<DuplicatesController>(DuplicatesController::Services{
          .executor = QtMainThreadExecutor::shared(),
          .session = *scanSession_,
          .cleanup = *cleanup_,
          .defaults = services_.defaults,
          .telemetry = services_.telemetry,
      })),
      home_(services_.homeScan ? nullptr : makeHomeController(*cleanup_, services_.defaults, services_.keepsHistories)),
      adminHelper_(makeAdminHelper()),
      delegate_(std::make_unique<SorvelAppDelegate>(services_.defaults, services_.telemetry, services_.notifications,
                                                    services_.arguments)),
      commands_(std::make_unique<SorvelMenuCommands>(services_.notifications)),
      menuBarExtra_(std::make_unique<MenuBarExtra>(services_.defaults)),
      updater_(std::make_unique<SorvelUpdater>(services_.defaults, updaterOptions())),
      reminderCenter_(std::make_unique<SorvelSystemReminderCenter>(
          SessionBus::connection(), services_.defaults,
          SorvelSystemReminderCenter::Options{
              .activated = [this](const std::string& identifier) { delegate_->handleNotificationResponse(identifier); },
          })),
      reminders_(std::make_unique<SorvelReminders>(*reminderCenter_, services_.defaults)) {
    if (home_) {
        services_.homeScan = home_.get();
        // A full Home scan ends with a fresh list of removed apps' leftovers; without it the Home card would wait
        // for a search nothing started.
        home_->scanLeftovers = [leftovers = leftovers_.get()](std::function<void(std::exception_ptr)> done) {
            leftovers->refresh(std::stop_token(), [done = std::move(done)](bool cancelled) {
                done(cancelled ? std::make_exception_ptr(CancellationError()) : nullptr);
            });
        };
        homeOutcomeObservation_ =
            cleanup_->lastOutcome.observeChanges([home = home_.get()](const std::optional<CleanupOutcome>& outcome) {
                if (!outcome || !removedSomething(*outcome)) return;
                if (home->scanning.get()) home->cancel();
                home->applyCleanupOutcome(*outcome);
            });
        homeQuit_ =
            std::make_unique<HomeQuitController>(HomeQuitController::Services{.scan = *home_, .cleanup = *cleanup_});
        homeRun_ = std::make_unique<HomeCleanupRun>(HomeCleanupRun::Services{
            .scan = *home_,
            .quit = *homeQuit_,
            .cleanup = *cleanup_,
            .leftovers = leftovers_.get(),
            .systemJunk = systemJunk_.get(),
        });
        scanReport_ = std::make_unique<ScanReportMode>(ScanReportMode::Services{
            .controller = *home_,
            .cleanup = *cleanup_,
            .notifications = services_.notifications,
            .arguments = services_.arguments,
        });
        hooks_.runScanReportIfRequested = [this] { return scanReport_->runIfRequested(); };
    }
    systemJunk_->refresh();
    delegate_->activateApplication = [this] { openWindow("main"); };
    delegate_->refreshReminders = [this] { reminders_->refresh(); };
    delegate_->updateRelaunchReserved = [this] {
        return updater_->installation() != nullptr && updater_->installation()->reserved();
    };
    hooks_.startUpdater = [this] { updater_->start(*cleanup_, QtMainThreadExecutor::shared()); };
    hooks_.makeAcknowledgementsContent = [] { return new SorvelAcknowledgementsView(); };
    const auto& links = SorvelServiceConfiguration::shared();
    const auto openLink = [](const std::optional<std::string>& link) {
        if (link) QDesktopServices::openUrl(QUrl(QString::fromStdString(*link)));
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
    installAdminHelper();

    UserDefaultBinding::bind(this, services_.defaults, std::string(appearanceKey),
                             [](const UserDefaultBinding& binding) { applyAppearance(binding.stringValue()); });
    for (std::string_view key : {onboardingVersionKey, onboardingReplayKey}) {
        UserDefaultBinding::bind(this, services_.defaults, std::string(key),
                                 [this](const UserDefaultBinding&) { updateOnboarding(); });
    }
    Observe::changes(this, navigation_->exploreActive, navigation_->selection, scanSession_->scanRootID,
                     scanSession_->isScanning, [this] { updateMenuState(); });
    if (HomeScanActivity* homeScan = services_.homeScan) {
        Observe::changes(this, homeScan->scanning, [this, homeScan] {
            if (!homeScan->scanning.get() && hooks_.recordHomeScan) hooks_.recordHomeScan();
        });
    }
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { delegate_->flushTelemetry(); });
}

SorvelMainApp::~SorvelMainApp() {
    for (auto& [identifier, window] : windows_) delete window.data();
    SystemAppearance::instance().setColorSchemeOverride(std::nullopt);
}

SorvelMainApp::Services SorvelMainApp::standardServices(int argc, char** argv) {
    std::vector<std::string> arguments(argv, argv + argc);
    return Services{
        .defaults = UserDefaults::standard(),
        .notifications = NotificationCenter::defaultCenter(),
        .telemetry = SorvelTelemetry::shared(),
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
    menuBarExtra_->makePanelContent = hooks_.makeMenuBarPanel;
    if (const auto mark = bundleImage(QStringLiteral("SorvelMark"), QStringLiteral("Sorvel/Brand"), 2.0)) {
        QApplication::setWindowIcon(QIcon(QPixmap::fromImage(*mark)));
    }
    openWindow("main");
    QTimer::singleShot(0, this, [this] { delegate_->finishLaunching(); });
}

// Appearance and onboarding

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

bool SorvelMainApp::onboardingRequested(const UserDefaults& defaults) {
    const bool finished = defaults.object(onboardingVersionKey) && defaults.integerForKey(onboardingVersionKey) >= 1;
    return !finished || defaults.boolForKey(onboardingReplayKey);
}

bool SorvelMainApp::onboardingShowing() const {
    return static_cast<bool>(hooks_.makeOnboardingOverlay) && onboardingRequested(services_.defaults);
}

void SorvelMainApp::updateOnboarding() {
    const bool showing = onboardingShowing();
    if (shell_) {
        // Covered: no control reacts, no screen is active, assistive technologies skip it.
        shell_->setPresented(!showing);
        shell_->setEnabled(!showing);
        Accessibility::setHidden(shell_, showing);
    }
    if (rootContent_) {
        if (showing && !overlay_) {
            overlay_ = hooks_.makeOnboardingOverlay();
            if (overlay_) {
                auto* stack = static_cast<QStackedLayout*>(rootContent_->layout());
                stack->addWidget(overlay_);
                overlay_->raise();
            }
        } else if (!showing && overlay_) {
            overlay_->hide();
            overlay_->deleteLater();
            overlay_ = nullptr;
        }
    }
    updateMenuState();
}

void SorvelMainApp::updateMenuState() {
    MenuCommandState state;
    state.onboardingShowing = onboardingShowing();
    state.folderScanAvailable = true;
    state.homeScanAvailable = services_.homeScan != nullptr;
    state.exploreActive = navigation_->exploreActive.get();
    state.selection = navigation_->selection.get();
    state.scanRootID = scanSession_->scanRootID.get();
    state.isScanning = scanSession_->isScanning.get();
    commands_->setState(state);
}

void SorvelMainApp::finishOnboarding(bool startScan) {
    const bool scanNow =
        startScan && !lock_.busy() && services_.homeScan != nullptr && !services_.homeScan->scanning.get();
    services_.telemetry.track(TelemetryEvent::onboardingCompleted,
                              {{"route", SorvelTelemetryProperty::text(startScan ? "start_scan" : "explore")}});
    services_.notifications.post(Notifications::Navigate{"overview"});
    services_.defaults.set(onboardingVersionKey, PropertyListValue(1));
    services_.defaults.set(onboardingReplayKey, PropertyListValue(false));
    if (scanNow) services_.homeScan->startScan();
}

// Windows

QWidget* SorvelMainApp::existingWindow(std::string_view identifier) const {
    const auto found = windows_.find(identifier);
    return found == windows_.end() ? nullptr : found->second.data();
}

SorvelShell* SorvelMainApp::shell() const { return shell_.data(); }

QWidget* SorvelMainApp::onboardingOverlay() const { return overlay_.data(); }

QMainWindow* SorvelMainApp::mainWindow() const { return qobject_cast<QMainWindow*>(existingWindow("main")); }

QWidget* SorvelMainApp::openWindow(std::string_view identifier) {
    QWidget* window = existingWindow(identifier);
    if (window == nullptr) {
        if (identifier == "main") {
            window = makeMainWindow();
        } else if (identifier == "settings") {
            window = makeSettingsWindow();
        } else if (identifier == "menu-bar-settings") {
            window = makeMenuBarSettingsWindow();
        } else if (identifier == "acknowledgements") {
            window = makeAcknowledgementsWindow();
        } else {
            return nullptr;
        }
        window->setObjectName(QString::fromUtf8(identifier.data(), static_cast<qsizetype>(identifier.size())));
        windows_[std::string(identifier)] = window;
    }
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
        .notifications = services_.notifications,
        .telemetry = services_.telemetry,
        .operationLock = *lockPublisher_,
        .storage = services_.storage,
        .inputModality = services_.inputModality,
        .fullDiskAccess = services_.fullDiskAccess,
        .session = scanSession_.get(),
        .navigation = navigation_.get(),
        .duplicates = duplicates_.get(),
        .cleanup = cleanup_.get(),
        .adminHelper = adminHelper_.get(),
        .leftovers = leftovers_.get(),
        .systemJunk = systemJunk_.get(),
        .homeScan = services_.homeScan,
        .homeController = home_.get(),
        .homeQuit = homeQuit_.get(),
        .homeRun = homeRun_.get(),
        .openSettings = [this] { openSettings(); },
        .chooseFolder = services_.chooseFolder,
        .makeResultNotice = hooks_.makeCleanupResultNotice,
        .makeFullDiskAccessNotice = hooks_.makeFullDiskAccessNotice,
    };
    auto* root = new QWidget;
    root->setObjectName(QStringLiteral("root-content"));
    auto* stack = new QStackedLayout(root);
    stack->setStackingMode(QStackedLayout::StackAll);
    shell_ = new SorvelShell(std::move(shellServices), true);
    stack->addWidget(shell_);
    root->setMinimumSize(1040, 600);
    applyPreferences(root, services_.defaults);
    rootContent_ = root;
    window->setCentralWidget(root);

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

    updateOnboarding();
    return window;
}

QWidget* SorvelMainApp::makeSettingsWindow() {
    auto* window = new QWidget(nullptr, Qt::Window);
    window->setWindowTitle(QStringLiteral("Sorvel Settings"));
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* content = new Box(Box::Axis::vertical, Qt::AlignLeft, 0);
    content->background(SorvelPalette::canvas);
    Environment::setForeground(content, SorvelPalette::ink);
    content->setObjectName(QStringLiteral("settings-content"));
    QWidget* page = hooks_.makeSettingsContent ? hooks_.makeSettingsContent() : nullptr;
    content->add(fillWidth(page != nullptr ? page : makeTitledEmptyPage(QStringLiteral("Settings"))));
    content->addSpacer();
    layout->addWidget(content);
    applyPreferences(window, services_.defaults);
    window->setMinimumSize(600, 600);
    window->resize(900, 860);
    return window;
}

QWidget* SorvelMainApp::makeMenuBarSettingsWindow() {
    auto* window = new QWidget(nullptr, Qt::Window);
    window->setWindowTitle(QStringLiteral("Sorvel Settings · Menu bar"));
    auto* content = new Box(Box::Axis::vertical, Qt::AlignLeft, 0);
    content->setObjectName(QStringLiteral("menu-bar-settings-content"));
    content->background(SorvelPalette::card);
    Environment::setForeground(content, SorvelPalette::ink);

    auto* toggle = new SorvelSwitchToggle(QStringLiteral("Show Sorvel in the menu bar"), SorvelPalette::violet);
    toggle->setObjectName(QStringLiteral("menu-bar-switch"));
    UserDefaultBinding::bind(toggle, services_.defaults, std::string(menuBarMonitorKey),
                             [toggle](const UserDefaultBinding& binding) { toggle->setOn(binding.boolValue(false)); });
    connect(toggle, &QAbstractButton::toggled, this,
            [this](bool on) { services_.defaults.set(menuBarMonitorKey, PropertyListValue(on)); });
    content->add(fillWidth(padded(toggle, Edges::all(20))));
    auto* divider = new Box(Box::Axis::vertical, {}, 0);
    divider->background(SorvelPalette::line);
    divider->setFixedHeight(1);
    content->add(fillWidth(divider));
    if (hooks_.makeMenuBarPreferences) {
        if (QWidget* preferences = hooks_.makeMenuBarPreferences()) content->add(fillWidth(preferences));
    }

    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    applyTextSizeOnly(window, services_.defaults);
    window->setFixedWidth(520);
    window->adjustSize();
    return window;
}

QWidget* SorvelMainApp::makeAcknowledgementsWindow() {
    auto* window = new QWidget(nullptr, Qt::Window);
    window->setWindowTitle(QStringLiteral("Acknowledgements"));
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* content = new Box(Box::Axis::vertical, Qt::AlignLeft, 0);
    content->background(SorvelPalette::canvas);
    Environment::setForeground(content, SorvelPalette::ink);
    QWidget* page = hooks_.makeAcknowledgementsContent ? hooks_.makeAcknowledgementsContent() : nullptr;
    content->add(fillWidth(page != nullptr ? page : makeTitledEmptyPage(QStringLiteral("Acknowledgements"))));
    content->addSpacer();
    layout->addWidget(content);
    applyTextSizeOnly(window, services_.defaults);
    window->resize(860, 600);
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
        SorvelDialog::presentSheet(QStringLiteral("Updates unavailable"), std::nullopt, QString::fromStdString(status),
                                   {}, QStringLiteral("OK"), SorvelDialog::Intent::information, [] {});
    });
}

void SorvelMainApp::offerUpdate() {
    const auto& update = updater_->available.get();
    if (!update) return;
    // The answer may come after the application has gone.
    SorvelUpdatePrompt::present(update->version, updater_->currentVersion(),
                                [app = QPointer<SorvelMainApp>(this)](SorvelUpdatePrompt::Answer answer) {
                                    if (app) SorvelUpdatePrompt::apply(*app->updater_, answer);
                                });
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

void SorvelMainApp::installAdminHelper() {
    hooks_.installPrivilegedRemoval = [this] {
        SorvelAdminHelper* helper = adminHelper_.get();
        CleanupCoordinator::PrivilegedRemoval removal;
        // As last read: the service manager is asked at activation and after each change, never here.
        removal.isReady = [helper] { return helper->status->kind == SorvelAdminHelper::Status::Kind::on; };
        removal.remove = [helper](const ReviewedItem& item, const std::string& bundleID) {
            return helper->removeApplication(item, bundleID);
        };
        removal.removeSystem = [helper](const ReviewedItem& item, SystemJunk::Kind kind) {
            return helper->removeSystemItem(item, kind);
        };
        cleanup_->privilegedRemoval = std::move(removal);
    };
    hooks_.shareOperationLockWithHelper = [this] {
        adminHelper_->operationLock = SorvelAdminHelper::OperationLockCalls{
            [this](std::string label) {
                helperOperation_ = cleanup_->beginExternalOperation(std::move(label));
                return helperOperation_.has_value();
            },
            [this] {
                if (helperOperation_) cleanup_->endExternalOperation(*std::exchange(helperOperation_, std::nullopt));
            }};
    };
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(application, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive) adminHelper_->refresh();
        });
    }
}

void SorvelMainApp::launchTask() {
    // The menu bar's storage monitor, when the extra is on.
    if (services_.defaults.boolForKey(menuBarMonitorKey) && hooks_.startStorageMonitor) hooks_.startStorageMonitor();

    // A main window that opened at its narrow launch size grows to the default size.
    QScreen* screen = QGuiApplication::primaryScreen();
    const double limit = MainWindowPlacement::heightLimit(
        screen ? std::optional<double>(screen->availableGeometry().height()) : std::nullopt);
    const WindowSize preferred = defaultMainWindowSize();
    QTimer::singleShot(
        0, this, [this, limit, preferred] { placeMainWindow(MainWindowPlacement::launchWidth, limit, preferred); });

    // The quit guard watches the one-operation lock from now on; the updater starts.
    delegate_->setOperationLock(&lock_);
    if (hooks_.startUpdater) hooks_.startUpdater();

    // The cleanup engine's privileged removal, and the administrator helper on the same lock.
    if (hooks_.installPrivilegedRemoval) hooks_.installPrivilegedRemoval();
    if (hooks_.shareOperationLockWithHelper) hooks_.shareOperationLockWithHelper();

    // Once per process: the scan-report mode, else the folder named at launch.
    if (launchScanHandled_) return;
    launchScanHandled_ = true;
    if (hooks_.runScanReportIfRequested && hooks_.runScanReportIfRequested()) return;
    scanLaunchPath();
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
    if (!grown) return;
    MainWindowPlacement::setFrame(window, *grown, !ReducedMotion::isOn(services_.defaults));
}

}  // namespace sorvel
