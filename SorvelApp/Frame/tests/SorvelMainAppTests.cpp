// The application's windows, menu commands, quit guard and launch task.
#include "SorvelApp/MenuBar/MenuBarButton.h"
#include "SorvelApp/MenuBar/MenuBarExtra.h"
#include "SorvelApp/MenuBar/SorvelMenuBarView.h"
#include "SorvelApp/MenuBar/Logic/SorvelStorageMonitor.h"
#include "SorvelApp/Frame/SorvelAppDelegate.h"
#include "SorvelApp/Frame/SorvelMainApp.h"
#include "SorvelApp/Home/Logic/Scan/HomeJunkScanController.h"
#include "SorvelApp/Frame/SorvelMenuCommands.h"
#include "SorvelApp/DesignSystem/SorvelSwitchToggle.h"
#include "SorvelApp/Frame/SorvelUpdateSettings.h"
#include "SorvelApp/Acknowledgements/SorvelAcknowledgements.h"
#include "SorvelApp/Acknowledgements/SorvelAcknowledgementsView.h"
#include "SorvelApp/DesignSystem/SorvelButton.h"
#include "SorvelApp/Updates/SorvelUpdater.h"
#include "SorvelApp/DesignSystem/DialogSheet.h"
#include "SorvelApp/DesignSystem/SorvelDialog.h"
#include "SorvelApp/DesignSystem/SorvelReducedMotion.h"
#include "SorvelApp/Toolkit/Sheets.h"
#include "SorvelApp/Toolkit/Environment.h"
#include "SorvelApp/Toolkit/SystemAppearance.h"
#include "SorvelApp/DesignSystem/Text.h"

#include "FrameTestSupport.h"
#include "SorvelApp/Onboarding/SorvelOnboardingView.h"
#include "SorvelScanner/Cleanup/CleanupCoordinator.h"
#include "model/FileIdentity.h"

#include <QtGui/QAction>
#include <QtTest/QTest>
#include <QtGui/QScreen>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMenu>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace sorvel {
namespace {

using namespace frame_testing;

struct AppHarness : FrameHarness {
    explicit AppHarness(std::vector<std::string> arguments = {"/app/Sorvel"}, bool connected = true) {
        SorvelMainApp::Services services = appServices(std::move(arguments), connected);
        services.environment = [this](const char* name) -> std::optional<std::string> {
            const auto found = environment.find(name);
            return found == environment.end() ? std::nullopt : std::optional(found->second);
        };
        app = std::make_unique<SorvelMainApp>(std::move(services));
        using namespace Notifications;
        observations.push_back(record<Navigate>([](const Navigate& note) { return note.target; }));
        observations.push_back(record<HomeScan>(
            [](const HomeScan& note) { return std::string(HomeScanCommands::rawValue(note.command)); }));
        observations.push_back(record<MenuAction>(
            [](const MenuAction& note) { return std::string(ItemMenuActions::rawValue(note.action)); }));
        observations.push_back(record<RequestOpenPanel>(nullptr));
    }
    ~AppHarness() {
        app.reset();
        SystemAppearance::instance().setColorSchemeOverride(std::nullopt);
    }

    // Records the notification as its name, with "=" and its payload's raw text when it has one.
    template <class Note>
    NotificationCenter::Observation record(std::function<std::string(const Note&)> payload) {
        return notifications.observe<Note>([this, payload](const Note& note) {
            posted.push_back(std::string(Note::name) + (payload ? "=" + payload(note) : std::string()));
        });
    }

    QAction* action(const char* title) { return app->commands().action(QString::fromUtf8(title)); }
    std::vector<std::string> takePosted() {
        test::processEvents();
        return std::exchange(posted, {});
    }

    std::map<std::string, std::string, std::less<>> environment;
    std::unique_ptr<SorvelMainApp> app;
    std::vector<NotificationCenter::Observation> observations;
    std::vector<std::string> posted;
};

TEST(SorvelMainApp, AFirstLaunchShowsTheWelcomeGuideUntilItIsFinishedOrReplayed) {
    AppHarness h({"/app/Sorvel"}, false);
    h.telemetry.defaults.removeObject("onboardingCompletedVersion");
    h.telemetry.defaults.set("textSize", PropertyListValue(std::string("larger")));
    auto* main = qobject_cast<QMainWindow*>(h.app->openWindow("main"));
    ASSERT_NE(main, nullptr);
    test::processEvents();
    const auto guide = [&] {
        auto* view = main->findChild<SorvelOnboardingView*>();
        return view != nullptr && view->isVisible() ? view : nullptr;
    };
    // The menu commands that would start or stop work behind the guide.
    const auto commandsEnabled = [&] {
        std::vector<bool> enabled;
        for (const char* name : {"Open Folder or Volume\u2026", "Scan for Temporary Files", "Cancel Scan"})
            enabled.push_back(h.action(name)->isEnabled());
        for (const char* menu : {"Scan", "Go", "Item"})
            enabled.push_back(h.app->commands().menu(QString::fromUtf8(menu))->menuAction()->isEnabled());
        return enabled;
    };
    ASSERT_NE(guide(), nullptr);
    EXPECT_FALSE(h.app->shell()->isVisible());
    EXPECT_EQ(commandsEnabled(), std::vector<bool>(6, false)) << "the menus wait for the guide";
    // The guide is set at the person's text size, as the screens behind it and the sheets on the window are.
    EXPECT_DOUBLE_EQ(Environment::of(guide()).sorvelTextScale, 1.3);
    auto* sheetContent = new QWidget;
    SheetWindow* sheet = Sheets::present(main, sheetContent, [](int) {});
    ASSERT_NE(sheet, nullptr);
    EXPECT_DOUBLE_EQ(Environment::of(sheetContent).sorvelTextScale, 1.3);
    Sheets::end(sheet, 0);
    test::processEvents();

    guide()->guide().skipSetup();
    h.takePosted();
    EXPECT_EQ(guide(), nullptr);
    EXPECT_TRUE(h.app->shell()->isVisible());
    EXPECT_EQ(h.telemetry.defaults.object("onboardingCompletedVersion")->integerValue(), 1);
    EXPECT_EQ(commandsEnabled(), std::vector<bool>(6, true));

    h.telemetry.defaults.set("onboardingReplayRequested", PropertyListValue(true));
    test::processEvents();
    ASSERT_NE(guide(), nullptr);
    EXPECT_EQ(commandsEnabled(), std::vector<bool>(6, false)) << "a replay turns them off again";
    EXPECT_EQ(guide()->guide().page.get(), SorvelOnboardingStep::welcome);
    guide()->guide().skipSetup();
    test::processEvents();
    EXPECT_EQ(guide(), nullptr);
    EXPECT_EQ(h.telemetry.defaults.object("onboardingReplayRequested")->boolValue(), false);
}

TEST(SorvelMainApp, WindowsOpenByTheirIdentifiers) {
    AppHarness h;
    auto* main = qobject_cast<QMainWindow*>(h.app->openWindow("main"));
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->objectName(), QStringLiteral("main"));
    EXPECT_EQ(main->windowTitle(), QStringLiteral("Sorvel"));
    EXPECT_EQ(main->centralWidget()->minimumSize(), QSize(1040, 600));
    EXPECT_EQ(h.app->openWindow("main"), main);
    ASSERT_NE(h.app->shell(), nullptr);

    QWidget* settings = h.app->openWindow("settings");
    EXPECT_EQ(settings->windowTitle(), QStringLiteral("General"));
    EXPECT_EQ(settings->minimumSize(), QSize(600, 600));
    QWidget* menuBar = h.app->openWindow("menu-bar-settings");
    EXPECT_EQ(menuBar->objectName(), QStringLiteral("menu-bar-settings"));
    EXPECT_EQ(menuBar->windowTitle(), QStringLiteral("Sorvel Settings · Menu bar"));
    EXPECT_EQ(menuBar->width(), 520);
    QWidget* acknowledgements = h.app->openWindow("acknowledgements");
    EXPECT_EQ(acknowledgements->windowTitle(), QStringLiteral("Acknowledgements"));
    EXPECT_EQ(h.app->openWindow("elsewhere"), nullptr);
    // Each opens inside its screen's visible area, however much it would like.
    for (QWidget* window : {settings, menuBar, acknowledgements}) {
        const QRect visible = window->screen()->availableGeometry();
        EXPECT_TRUE(visible.contains(window->frameGeometry()))
            << window->objectName().toStdString() << " " << window->frameGeometry().height() << " in "
            << visible.height();
    }

    // "settings" through navigation and the sidebar open the same window, also brought back when minimised.
    settings->hide();
    h.navigate("Settings");
    EXPECT_TRUE(settings->isVisible());
    settings->showMinimized();
    h.navigate("Settings");
    EXPECT_FALSE(settings->isMinimized());
    main->showMinimized();
    EXPECT_EQ(h.app->openWindow("main"), main);
    EXPECT_FALSE(main->isMinimized());
}

// The app's own reduced-motion setting reaches the main window, not the menu-bar settings or the
// acknowledgements, which follow only the system's.
TEST(SorvelMainApp, OnlyTheMainWindowsFollowTheAppsReducedMotion) {
    AppHarness h;
    h.telemetry.defaults.set(std::string(ReducedMotion::defaultsKey), PropertyListValue(true));
    const bool system = SystemAppearance::instance().reduceMotion();
    h.app->openWindow("main");
    EXPECT_TRUE(Environment::of(h.app->shell()).sorvelReduceMotion);
    for (const char* identifier : {"menu-bar-settings", "acknowledgements"}) {
        QWidget* window = h.app->openWindow(identifier);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(Environment::of(window).sorvelReduceMotion, system) << identifier;
    }
}

TEST(SorvelMainApp, TheMenuBarSwitchInsertsTheExtra) {
    AppHarness h;
    QWidget* window = h.app->openWindow("menu-bar-settings");
    auto* toggle = window->findChild<SorvelSwitchToggle*>(QStringLiteral("menu-bar-switch"));
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->label()->text(), QStringLiteral("Show Sorvel in the menu bar"));
    EXPECT_FALSE(toggle->isOn());
    EXPECT_FALSE(h.app->menuBarExtra().isInserted());
    FrameHarness::click(toggle);
    EXPECT_TRUE(h.telemetry.defaults.boolForKey("menuBarMonitor"));
    EXPECT_TRUE(h.app->menuBarExtra().isInserted());
    EXPECT_EQ(h.app->menuBarExtra().isWaitingForTray(), h.app->menuBarExtra().trayIcon() == nullptr)
        << "without a tray it waits for one";
    h.telemetry.defaults.set("menuBarMonitor", false);
    test::processEvents();
    EXPECT_FALSE(toggle->isOn());
    EXPECT_FALSE(h.app->menuBarExtra().isInserted());
    EXPECT_FALSE(h.app->menuBarExtra().isWaitingForTray());
    // The extra's click opens its panel, a second click closes it and a double click leaves it open; its "Open
    // Sorvel" brings the main window and closes the panel.
    h.app->menuBarExtra().activate();
    QWidget* panel = h.app->menuBarExtra().panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    h.app->menuBarExtra().activate();
    EXPECT_FALSE(panel->isVisible());
    h.app->menuBarExtra().activate();
    h.app->menuBarExtra().activate(QSystemTrayIcon::DoubleClick);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(h.app->storageMonitor().isPanelVisible() || !h.app->storageMonitor().isRunning());
    auto* view = panel->findChild<SorvelMenuBarView*>();
    ASSERT_NE(view, nullptr);
    view->openButton()->click();
    EXPECT_NE(h.app->mainWindow(), nullptr);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(h.app->storageMonitor().isPanelVisible());
}

// Only a tray shows what the storage monitor samples: without one it does not run at launch, and turning the setting
// off stops a monitor that the panel started.
TEST(SorvelMainApp, WithoutATrayTheStorageMonitorDoesNotSample) {
    AppHarness h;
    h.telemetry.defaults.set("menuBarMonitor", true);
    test::processEvents();
    if (h.app->menuBarExtra().trayIcon() != nullptr) GTEST_SKIP() << "this display has a tray";
    h.app->launchTask();
    EXPECT_FALSE(h.app->storageMonitor().isRunning()) << "sampling at launch with nothing to show it";
    h.app->menuBarExtra().activate();
    EXPECT_TRUE(h.app->storageMonitor().isRunning()) << "the open panel shows the readings";
    h.app->menuBarExtra().hidePanel();
    h.telemetry.defaults.set("menuBarMonitor", false);
    test::processEvents();
    EXPECT_FALSE(h.app->storageMonitor().isRunning()) << "still sampling after the setting was turned off";
    EXPECT_FALSE(h.app->menuBarExtra().isWaitingForTray());
}

TEST(SorvelMenuCommands, EnabledAndDisabledAsTheStateSays) {
    AppHarness h;
    h.app->openWindow("main");
    test::processEvents();
    const char* always[] = {"Open Folder or Volume…",
                            "Scan for Temporary Files",
                            "Cancel Scan",
                            "Home",
                            "Apps",
                            "Files",
                            "Duplicates",
                            "Developer",
                            "Move to SSD",
                            "Activity",
                            "Scan history"};
    const char* itemMenu[] = {"Reveal in Finder", "Open", "Get Info", "Copy Path", "Delete Permanently…"};
    for (const char* title : always) EXPECT_TRUE(h.action(title)->isEnabled()) << title;
    for (const char* title : itemMenu) EXPECT_FALSE(h.action(title)->isEnabled()) << title;

    // Files shows a scan: a selected file enables every item; the scanned folder all but the delete.
    h.app->navigation().exploreActive = true;
    h.app->scanSession().scanRootID = 0;
    h.app->navigation().selection = 4;
    for (const char* title : itemMenu) EXPECT_TRUE(h.action(title)->isEnabled()) << title;
    h.app->navigation().selection = 0;
    EXPECT_TRUE(h.action("Get Info")->isEnabled());
    EXPECT_FALSE(h.action("Delete Permanently…")->isEnabled());
    h.app->navigation().selection = 4;
    h.app->scanSession().isScanning = true;
    for (const char* title : itemMenu) EXPECT_FALSE(h.action(title)->isEnabled()) << title;
    h.app->scanSession().isScanning = false;
}

TEST(SorvelMenuCommands, TheFramesOwnHomeScanControllerTurnsItsCommandOn) {
    AppHarness h({"/app/Sorvel"}, false);
    h.app->openWindow("main");
    test::processEvents();
    // The frame always has its scan session, and builds its Home scan controller when given none.
    ASSERT_NE(h.app->homeController(), nullptr);
    // Its full scans end with the leftovers search the Home card waits for.
    EXPECT_TRUE(h.app->homeController()->scansLeftovers());
    EXPECT_TRUE(h.action("Open Folder or Volume…")->isEnabled());
    EXPECT_TRUE(h.action("Scan for Temporary Files")->isEnabled());
    EXPECT_TRUE(h.action("Scan history")->isEnabled());
    EXPECT_FALSE(h.action("Get Info")->isEnabled());
}

TEST(SorvelMenuCommands, ItemsPostTheirNotifications) {
    AppHarness h;
    h.app->openWindow("main");
    test::processEvents();
    h.takePosted();
    h.action("Scan for Temporary Files")->trigger();
    EXPECT_EQ(h.takePosted(), (std::vector<std::string>{"Sorvel.navigate=overview", "Sorvel.homeScanCommand=start"}));
    h.action("Cancel Scan")->trigger();
    EXPECT_EQ(h.takePosted(), std::vector<std::string>{"Sorvel.homeScanCommand=cancel"});
    h.action("Open Folder or Volume…")->trigger();
    EXPECT_EQ(h.takePosted(), std::vector<std::string>{"Sorvel.requestOpenPanel"});

    const std::pair<const char*, const char*> go[] = {
        {"Home", "overview"},       {"Apps", "applications"}, {"Files", "explore"},     {"Duplicates", "duplicates"},
        {"Developer", "developer"}, {"Move to SSD", "ssd"},   {"Activity", "activity"}, {"Scan history", "history"}};
    for (std::size_t i = 0; i < std::size(go); ++i) {
        QAction* item = h.action(go[i].first);
        EXPECT_EQ(item, h.app->commands().goItems()[i]);
        EXPECT_EQ(item->shortcut(), QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_1 + static_cast<int>(i))));
        item->trigger();
        EXPECT_EQ(h.takePosted(), std::vector<std::string>{std::string("Sorvel.navigate=") + go[i].second});
    }
    EXPECT_EQ(h.app->shell()->section(), SorvelSection::history);

    // The Item menu works on a selected item of the Files screen.
    h.app->navigation().exploreActive = true;
    h.app->scanSession().scanRootID = 0;
    h.app->navigation().selection = 4;
    const std::pair<const char*, const char*> items[] = {{"Reveal in Finder", "reveal"},
                                                         {"Open", "open"},
                                                         {"Get Info", "getInfo"},
                                                         {"Copy Path", "copyPath"},
                                                         {"Delete Permanently…", "trash"}};
    for (const auto& [title, value] : items) {
        h.action(title)->trigger();
        EXPECT_EQ(h.takePosted(), std::vector<std::string>{std::string("Sorvel.menuAction=") + value});
    }
    EXPECT_EQ(h.action("Open Folder or Volume…")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
    EXPECT_EQ(h.action("Scan for Temporary Files")->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R));
    EXPECT_EQ(h.action("Cancel Scan")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Period));
    EXPECT_EQ(h.action("Reveal in Finder")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_R));
    EXPECT_EQ(h.action("Get Info")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_I));
}

TEST(SorvelAppDelegate, TheQuitGuardRefusesWhileTheLockIsHeldAndAllowsAfterwards) {
    AppHarness h;
    QWidget* main = h.app->openWindow("main");
    ASSERT_TRUE(test::waitUntil([&] { return main->isActiveWindow(); }));
    SorvelAppDelegate& delegate = h.app->delegate();
    using Reply = SorvelAppDelegate::TerminationReply;

    // Before the launch task hands the lock over, quitting is never refused.
    auto token = h.app->operationLock().begin();
    ASSERT_TRUE(token);
    delegate.setOperationLock(nullptr);
    EXPECT_EQ(delegate.terminationReply(), Reply::terminateNow);
    h.app->launchTask();
    ASSERT_EQ(delegate.operationLock(), &h.app->operationLock());

    EXPECT_EQ(delegate.terminationReply(), Reply::terminateCancel);
    ASSERT_TRUE(test::waitUntil([&] { return DialogSheet::hasActive(main); }));
    SorvelDialog* dialog = DialogSheet::activeDialog(main);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->configuration().title, QStringLiteral("A file operation is still running"));
    EXPECT_EQ(dialog->configuration().message,
              QStringLiteral("Let cleanup or the SSD operation finish before quitting Sorvel."));
    EXPECT_EQ(dialog->configuration().action, QStringLiteral("Keep Sorvel Open"));
    EXPECT_EQ(dialog->configuration().intent, SorvelDialog::Intent::information);

    // A second request while the sheet is up: still refused, no second sheet.
    EXPECT_EQ(delegate.terminationReply(), Reply::terminateCancel);
    EXPECT_EQ(DialogSheet::activeDialog(main), dialog);
    EXPECT_FALSE(delegate.requestQuit());
    // Closing the main window is refused too.
    EXPECT_FALSE(main->close());
    EXPECT_TRUE(main->isVisible());

    // An update's relaunch that was allowed to go ahead is never held back.
    delegate.updateRelaunchReserved = [] { return true; };
    EXPECT_EQ(delegate.terminationReply(), Reply::terminateNow);
    delegate.updateRelaunchReserved = nullptr;

    dialog->configuration().confirm();
    ASSERT_TRUE(test::waitUntil([&] { return !DialogSheet::hasActive(main); }));
    ASSERT_TRUE(h.app->operationLock().end(*token));
    EXPECT_EQ(delegate.terminationReply(), Reply::terminateNow);
    EXPECT_FALSE(DialogSheet::hasActive(main));
}

// Sees the Quit events that reach the application past the quit guard, and keeps them from quitting.
class QuitSentinel : public QObject {
public:
    QuitSentinel() { QCoreApplication::instance()->installEventFilter(this); }
    int seen = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != QCoreApplication::instance() || event->type() != QEvent::Quit) return false;
        ++seen;
        return true;
    }
};

// A quit that bypasses requestQuit (QCoreApplication::quit() on a relaunch) still meets the guard.
TEST(SorvelAppDelegate, TheQuitGuardCoversEveryWayOfQuitting) {
    QuitSentinel sentinel;  // filters run newest first: the delegate's guard answers before the sentinel
    AppHarness h;
    QWidget* main = h.app->openWindow("main");
    ASSERT_TRUE(test::waitUntil([&] { return main->isActiveWindow(); }));
    h.app->launchTask();
    auto token = h.app->operationLock().begin();
    ASSERT_TRUE(token);

    QEvent quit(QEvent::Quit);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
    EXPECT_EQ(sentinel.seen, 0) << "quit went through while the lock was held";
    EXPECT_TRUE(main->isVisible());
    ASSERT_TRUE(test::waitUntil([&] { return DialogSheet::hasActive(main); }));
    DialogSheet::activeDialog(main)->configuration().confirm();
    ASSERT_TRUE(test::waitUntil([&] { return !DialogSheet::hasActive(main); }));

    ASSERT_TRUE(h.app->operationLock().end(*token));
    QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
    EXPECT_EQ(sentinel.seen, 1);
}

TEST(SorvelAppDelegate, FlushesTelemetryOnlyAsConsentAndModeAllow) {
    {
        AppHarness h;
        h.telemetry.defaults.set("shareCrashDiagnostics", true);
        h.telemetry.telemetry.setConsent(true, true);
        h.app->delegate().flushTelemetry();
        EXPECT_EQ(h.telemetry.analytics.flushes, 1);
        EXPECT_EQ(h.telemetry.crash.flushTimeouts, std::vector<std::chrono::milliseconds>{std::chrono::seconds(2)});
    }
    {
        AppHarness h({"/app/Sorvel", "--sorvel-scan-report", "/tmp/report.json"});
        h.telemetry.telemetry.setConsent(true, true);
        h.app->delegate().flushTelemetry();
        EXPECT_EQ(h.telemetry.analytics.flushes, 0);
        EXPECT_TRUE(h.telemetry.crash.flushTimeouts.empty());
    }
}

TEST(SorvelAppDelegate, LaunchingFinishesWithTelemetryOutsideScanReportMode) {
    const char* previous = std::getenv("HOME");
    const std::string saved = previous ? previous : "";
    testing::ScratchFolder home;
    ::setenv("HOME", home.path().c_str(), 1);
    for (bool reportMode : {false, true}) {
        SCOPED_TRACE(reportMode);
        AppHarness h(reportMode ? std::vector<std::string>{"/app/Sorvel", "--sorvel-scan-report", "/tmp/r.json"}
                                : std::vector<std::string>{"/app/Sorvel"});
        h.telemetry.analytics.events.clear();
        int activations = 0;
        h.app->delegate().activateApplication = [&] { ++activations; };
        h.app->delegate().finishLaunching();
        EXPECT_EQ(h.eventNames("app_launched").size(), reportMode ? 0u : 1u);
        EXPECT_EQ(activations, 1);
        EXPECT_TRUE(h.telemetry.defaults.object("sorvelPreferencesMigratedFrom"));
    }
    if (previous) ::setenv("HOME", saved.c_str(), 1);
}

TEST(SorvelAppDelegate, TheReminderAnswerBringsHomeForward) {
    AppHarness h;
    h.app->openWindow("main");
    h.navigate("history");
    h.takePosted();
    h.app->delegate().handleNotificationResponse("something.else");
    EXPECT_TRUE(h.takePosted().empty());
    h.app->delegate().handleNotificationResponse(SorvelAppDelegate::reminderIdentifier);
    EXPECT_EQ(h.takePosted(), std::vector<std::string>{"Sorvel.navigate=overview"});
    EXPECT_EQ(h.app->shell()->section(), SorvelSection::overview);
}

TEST(SorvelMainApp, TheLaunchScanRunsOncePerProcess) {
    testing::ScratchFolder scratch;
    std::filesystem::create_directory(scratch.path() + "/Photos");
    AppHarness h({"/app/Sorvel", scratch.path() + "/Photos"});
    h.app->launchTask();
    h.app->launchTask();
    EXPECT_TRUE(h.app->launchScanHandled());
    EXPECT_EQ(h.app->scanSession().lastScannedURL.get(), FileURL(scratch.path() + "/Photos", true));

    // The scan-report mode takes the launch over when asked for, even when it refuses its output path.
    AppHarness report({"/app/Sorvel", scratch.path() + "/Photos", "--sorvel-scan-report"}, false);
    report.app->launchTask();
    EXPECT_FALSE(report.app->scanSession().lastScannedURL.get());

    // The environment's folder wins over the argument.
    std::filesystem::create_directory(scratch.path() + "/Music");
    AppHarness environment({"/app/Sorvel", scratch.path() + "/Photos"});
    environment.environment["SORVEL_SCAN_PATH"] = scratch.path() + "/Music";
    environment.app->launchTask();
    EXPECT_EQ(environment.app->scanSession().lastScannedURL.get(), FileURL(scratch.path() + "/Music", true));
}

TEST(SorvelMainApp, ItsCleanupEngineDeletesPostsTheStorageChangeAndFollowsTheLock) {
    session_testing::TemporaryHome home;
    AppHarness h;
    int storageChanged = 0;
    auto observation = h.notifications.observe<Notifications::StorageChanged>(
        [&](const Notifications::StorageChanged&) { ++storageChanged; });
    session_testing::writeFile(home.home + "/junk/file", 5);
    const FileURL url(home.home + "/junk", true);
    CleanupRequest request{url, FileIdentity::read(url), "Selected"};
    request.bytes = 5;
    std::optional<CleanupOutcome> delivered;
    int announced = 0;
    auto announcements = h.app->cleanup().outcomes.subscribe([&](const CleanupOutcome&) { ++announced; });
    h.app->cleanup().clean({request}, std::nullopt, [&](const CleanupOutcome& outcome) { delivered = outcome; });
    ASSERT_TRUE(test::waitUntil([&] { return delivered.has_value() && storageChanged > 0; }, 20000));
    ASSERT_EQ(delivered->entries.size(), 1u);
    EXPECT_EQ(delivered->entries[0].status, CleanupStatus::deleted);
    EXPECT_FALSE(std::filesystem::exists(url.path));
    EXPECT_EQ(announced, 1);

    // Another component takes the lock: the engine shows it as busy, with its label.
    auto token = h.app->operationLock().begin("Installing the update…");
    ASSERT_TRUE(test::waitUntil([&] { return h.app->cleanup().busy.get(); }));
    EXPECT_EQ(h.app->cleanup().statusText(), "Installing the update…");
    h.app->operationLock().end(*token);
    ASSERT_TRUE(test::waitUntil([&] { return !h.app->cleanup().busy.get(); }));
}

TEST(SorvelMainApp, AppearanceIsSetForTheWholeApplication) {
    EXPECT_EQ(SorvelMainApp::preferredColorScheme(std::nullopt), std::nullopt);
    EXPECT_EQ(SorvelMainApp::preferredColorScheme("system"), std::nullopt);
    EXPECT_EQ(SorvelMainApp::preferredColorScheme("dark"), ColorScheme::dark);
    EXPECT_EQ(SorvelMainApp::preferredColorScheme("Dark"), ColorScheme::light);
    EXPECT_EQ(SorvelMainApp::preferredColorScheme("light"), ColorScheme::light);

    AppHarness h;
    QWidget* menuBarSettings = h.app->openWindow("menu-bar-settings");
    h.telemetry.defaults.set("appearance", std::string("dark"));
    test::processEvents();
    EXPECT_EQ(Environment::of(menuBarSettings).colorScheme, ColorScheme::dark);
    // The menu bar's panel follows the choice like every window, whether it is open or hidden when it changes.
    h.app->menuBarExtra().activate();
    QWidget* panel = h.app->menuBarExtra().panel();
    ASSERT_NE(panel, nullptr);
    const auto* view = panel->findChild<SorvelMenuBarView*>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(Environment::of(view).colorScheme, ColorScheme::dark);
    for (const bool open : {true, false}) {
        for (const char* stored : {"light", "dark"}) {
            SCOPED_TRACE(std::string(stored) + (open ? " open" : " hidden"));
            if (open && !panel->isVisible()) h.app->menuBarExtra().activate();
            if (!open) h.app->menuBarExtra().hidePanel();
            h.telemetry.defaults.set("appearance", std::string(stored));
            test::processEvents();
            if (!panel->isVisible()) h.app->menuBarExtra().activate();
            ASSERT_TRUE(panel->isVisible());
            EXPECT_EQ(Environment::of(view).colorScheme,
                      std::string(stored) == "dark" ? ColorScheme::dark : ColorScheme::light);
        }
    }
    h.telemetry.defaults.set("appearance", std::string("system"));
    test::processEvents();
    SystemAppearance::instance().setColorSchemeOverride(std::nullopt);
    EXPECT_EQ(Environment::of(menuBarSettings).colorScheme, SystemAppearance::instance().colorScheme());
}

TEST(SorvelMainApp, HelpMenuAcknowledgementsAndUpdatesWithoutSettings) {
    AppHarness h;
    auto* main = qobject_cast<QMainWindow*>(h.app->openWindow("main"));
    h.app->launchTask();
    SorvelMenuCommands& commands = h.app->commands();
    // This build has no support or privacy links and no update settings.
    EXPECT_FALSE(commands.action(QStringLiteral("Sorvel Support"))->isEnabled());
    EXPECT_FALSE(commands.action(QStringLiteral("Privacy Policy"))->isEnabled());
    ASSERT_TRUE(commands.action(QStringLiteral("Check for Updates…"))->isEnabled());
    EXPECT_NE(h.app->updater().installation(), nullptr);

    commands.action(QStringLiteral("Check for Updates…"))->trigger();
    ASSERT_TRUE(test::waitUntil([&] { return DialogSheet::hasActive(main); }));
    SorvelDialog* dialog = DialogSheet::activeDialog(main);
    EXPECT_EQ(dialog->configuration().title, QStringLiteral("Updates unavailable"));
    EXPECT_EQ(dialog->configuration().message, QStringLiteral("Updates are not configured in this build."));
    commands.action(QStringLiteral("Check for Updates…"))->trigger();
    EXPECT_EQ(DialogSheet::activeDialog(main), dialog);

    std::unique_ptr<QWidget> settings(h.app->makeUpdateSettings());
    auto* section = static_cast<SorvelUpdateSettings*>(settings.get());
    EXPECT_TRUE(section->checkButton()->isEnabled());
    EXPECT_FALSE(section->automaticSwitch()->isEnabled());
    EXPECT_FALSE(section->automaticSwitch()->isOn());
    EXPECT_EQ(section->statusText()->text(), QStringLiteral("Updates are not configured in this build."));

    commands.action(QStringLiteral("Acknowledgements"))->trigger();
    QWidget* acknowledgements = h.app->existingWindow("acknowledgements");
    ASSERT_NE(acknowledgements, nullptr);
    auto* view = acknowledgements->findChild<SorvelAcknowledgementsView*>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->documents().size(), 1 + SorvelAcknowledgements::noticeFiles().size());
    EXPECT_EQ(view->selection(), "overview");
}

TEST(SorvelMainApp, AFoundUpdateIsAskedAboutOnTheMainWindowAndASkipIsRemembered) {
    AppHarness h;
    auto* main = qobject_cast<QMainWindow*>(h.app->openWindow("main"));
    SorvelUpdater& updater = h.app->updater();
    updater.available = SorvelUpdater::AvailableUpdate{"9.1", "https://updates.example/Sorvel-9.1.tar.gz", "c2ln"};
    ASSERT_TRUE(test::waitUntil([&] { return DialogSheet::hasActive(main); }));
    SorvelDialog* dialog = DialogSheet::activeDialog(main);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->configuration().title, QStringLiteral("Sorvel 9.1 is available"));

    QTest::mouseClick(dialog->alternativeButton(), Qt::LeftButton);
    EXPECT_FALSE(DialogSheet::hasActive(main));
    EXPECT_EQ(h.telemetry.defaults.stringForKey(SorvelUpdater::skippedVersionKey), "9.1");
    EXPECT_EQ(updater.available.get(), std::nullopt);
}

}  // namespace
}  // namespace sorvel
