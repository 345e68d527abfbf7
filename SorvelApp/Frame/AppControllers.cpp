/*
 * Wires the application's cleanup, scan, helper and relocation controllers to the desktop, the
 * data folders and Qt's main thread. The arguments set the order of building: the admin helper
 * comes before the cleanup coordinator, which the other controllers take, and the leftovers
 * controller comes before the Home scan that refreshes it. Settings and exclusions go in as
 * callbacks that read the value when called, so a change reaches a controller without rebuilding
 * it. Many of those callbacks hold references to the objects passed in, which must therefore
 * outlive the controller returned.
 */
#include "SorvelApp/Frame/AppControllers.h"

#include "SorvelApp/Frame/LauncherIcon.h"

#include "SorvelApp/Home/Logic/Scan/HomeJunkScanController.h"
#include "SorvelApp/Controllers/SkippedFolders.h"
#include "SorvelApp/Shared/DesktopOpening.h"
#include "SorvelApp/Shared/DesktopSettingsPage.h"
#include "SorvelApp/Shared/Logic/NotificationCenter.h"
#include "SorvelApp/Shared/PoliteQuit.h"
#include "SorvelApp/Toolkit/QtBackgroundRunner.h"
#include "SorvelApp/Toolkit/QtMainThreadExecutor.h"
#include "SorvelScanner/Applications/ApplicationInventory.h"
#include "SorvelScanner/Applications/SorvelAdminHelper.h"
#include "SorvelScanner/Applications/SystemJunk.h"
#include "SorvelScanner/Applications/SystemdServiceControl.h"
#include "SorvelScanner/Cleanup/CleanupCoordinator.h"
#include "SorvelApp/Controllers/AppLeftoversController.h"
#include "SorvelApp/Relocation/Logic/RelocationControllers.h"
#include "SorvelApp/Controllers/SystemJunkController.h"
#include "SorvelApp/Telemetry/Logic/SorvelTelemetry.h"
#include "SorvelScanner/RelocationEngine/RelocationLauncher.h"
#include "model/CleanupHistory.h"
#include "platform/CancellationError.h"
#include "model/ScanHistory.h"
#include "platform/UserDefaults.h"
#include "platform/UserDirectories.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QProcess>

#include <filesystem>

#include <unistd.h>

namespace sorvel {

// The callbacks keep references to `skipped`, `helper` and `notifications`, so all three must live
// as long as the coordinator.
std::unique_ptr<CleanupCoordinator> AppControllers::cleanup(OperationLock& lock, NotificationCenter& notifications,
                                                            const SkippedFolders& skipped, bool keepsHistories,
                                                            SorvelAdminHelper& helper) {
    CleanupCoordinator::Providers providers;
    providers.exclusions = [&skipped] { return skipped.current(); };
    CleanupCoordinator::PrivilegedRemoval removal;
    // As last read: the service manager is asked at activation and after each change, never here.
    removal.isReady = [&helper] { return helper.status->kind == SorvelAdminHelper::Status::Kind::on; };
    removal.remove = [&helper](const ReviewedItem& item, const std::string& bundleID) {
        return helper.removeApplication(item, bundleID);
    };
    removal.removeSystem = [&helper](const ReviewedItem& item, SystemJunk::Kind kind) {
        return helper.removeSystemItem(item, kind);
    };
    providers.privilegedRemoval = std::move(removal);
    // The coordinator announces events by name, while the centre takes typed notifications.
    // StorageChanged is the one name translated here; any other is dropped, so a new event needs
    // its own branch.
    const auto post = [&notifications](std::string_view name) {
        if (name == Notifications::StorageChanged::name) notifications.post(Notifications::StorageChanged{});
    };
    // Without histories the cleanup history directory is nullopt, but the "Relocations" folder is
    // passed either way.
    return std::make_unique<CleanupCoordinator>(
        homeDirectory(), ScanHistory::directory().appending("Relocations", true),
        keepsHistories ? std::optional(CleanupHistory::directory()) : std::nullopt, std::move(providers), lock,
        QtMainThreadExecutor::shared(), post);
}

std::unique_ptr<HomeJunkScanController> AppControllers::homeScan(CleanupCoordinator& cleanup,
                                                                 const SkippedFolders& skipped, bool keepsHistories,
                                                                 AppLeftoversController& leftovers,
                                                                 const PoliteQuit& quit,
                                                                 std::function<bool()> resultCurrent) {
    HomeScanOperations operations = HomeScanOperations::system();
    // reachable() wraps the listing function and the result is called at once, so each call of
    // runningApps takes a new list of running apps.
    operations.runningApps = [&quit] {
        return quit.reachable([] { return CleanupRunningApp::running(std::nullopt); })();
    };
    auto home = std::make_unique<HomeJunkScanController>(HomeJunkScanController::Services{
        .executor = QtMainThreadExecutor::shared(),
        .clock = QtHomeScanClock::shared(),
        .cleanup = cleanup,
        .skippedFolders = skipped,
        .home = homeDirectory(),
        .operations = std::move(operations),
        .historyDirectory = keepsHistories ? std::optional(ScanHistory::directory()) : std::nullopt,
        .canStartScan = [&cleanup] { return !cleanup.busy.get(); },
        // Without it the Home card would wait for a search nothing started.
        .scanLeftovers =
            [&leftovers](std::stop_token stop, std::function<void(std::exception_ptr)> done) {
                // refresh() reports a plain bool, while the scan expects an exception pointer:
                // cancelled becomes a CancellationError, anything else a null pointer, which
                // stands for success. `done` has to be called in both cases, or the scan keeps
                // waiting for this step.
                leftovers.refresh(std::move(stop), [done = std::move(done)](bool cancelled) {
                    done(cancelled ? std::make_exception_ptr(CancellationError()) : nullptr);
                });
            },
        .resultCurrent = std::move(resultCurrent),
        .background = qtBackgroundRunner(),
    });
    // Set before the caller gets the controller, so the first scan it starts is already a deep
    // one.
    home->setScanMode(JunkScanMode::deep);
    return home;
}

std::unique_ptr<SorvelAdminHelper> AppControllers::adminHelper() {
    std::error_code ignored;
    // /proc/self/exe is Linux's link to the running program's file. With the error_code overload a
    // failed read gives an empty path instead of an exception, so the helper then gets an empty
    // executable string.
    SorvelAdminHelper::Environment environment{
        .executable = std::filesystem::read_symlink("/proc/self/exe", ignored).string(),
        .installedApplication = SORVEL_INSTALLED_APPLICATION,
        .control = SystemdServiceControl::make(),
        .loaderVariables = SorvelAdminHelper::loaderVariablesOf(environ),
        .background = qtBackgroundRunner(),
    };
    // The desktop's start-up programs page when it has one.
    environment.control.openApprovalSettings = [] {
        // Replaces this one action of the control that make() returned; its other actions stay as
        // they were.
        return openDesktopSettings(DesktopSettingsPage::startupItems(), startDetachedProgram);
    };
    return std::make_unique<SorvelAdminHelper>(std::move(environment), QtMainThreadExecutor::shared());
}

std::unique_ptr<AppLeftoversController> AppControllers::leftovers(const SkippedFolders& skipped,
                                                                  CleanupCoordinator& cleanup) {
    const FileURL home = homeDirectory();
    AppLeftoversController::Environment environment;
    // Called for the current list each time, so `skipped` must outlive the controller.
    environment.exclusions = [&skipped] { return skipped.current(); };
    environment.background = qtBackgroundRunner();
    auto leftovers = std::make_unique<AppLeftoversController>(home, ApplicationInventory::defaultRoots(home),
                                                              QtMainThreadExecutor::shared(), std::move(environment));
    // Subscribed before the controller is handed out, so a cleanup that the caller starts
    // afterwards is not missed.
    leftovers->followCleanups(cleanup);
    return leftovers;
}

std::unique_ptr<SystemJunkController> AppControllers::systemJunk(UserDefaults& defaults, const SkippedFolders& skipped,
                                                                 CleanupCoordinator& cleanup) {
    SystemJunkController::Environment environment;
    // The switch is read from the defaults at each call, not captured as a bool, so turning it on
    // or off takes effect without a new controller.
    environment.enabled = [&defaults] { return SystemJunkController::scanSystemJunkEnabled(defaults); };
    environment.exclusions = [&skipped] { return skipped.current(); };
    environment.background = qtBackgroundRunner();
    auto systemJunk = std::make_unique<SystemJunkController>(ApplicationInventory::defaultRoots(homeDirectory()),
                                                             SystemJunk::library(), 0, QtMainThreadExecutor::shared(),
                                                             std::move(environment));
    // As with the leftovers, the subscription is in place before anyone can use the controller.
    systemJunk->followCleanups(cleanup);
    return systemJunk;
}

std::unique_ptr<RelocationControllers> AppControllers::relocation(CleanupCoordinator& cleanup, UserDefaults& defaults,
                                                                  SorvelTelemetry& telemetry) {
    RelocationEnvironment environment;
    // The launcher is located from the running program's own path, looked up at each call. A
    // failed read yields an empty path rather than an exception.
    environment.launcherExecutable = [] {
        std::error_code ignored;
        const FileURL executable(std::filesystem::read_symlink("/proc/self/exe", ignored).string());
        return RelocationLauncher::shippedExecutable(executable);
    };
    environment.launcherIcon = [](const FileURL& app) { return LauncherIcon::of(app); };
    environment.openApplication = [](const FileURL& app, std::function<void(std::optional<std::string>)> done) {
        // For an app at "/drive/Foo.app" this is "/drive/Foo.app/Contents/MacOS/" followed by the
        // launcher's executable name.
        const FileURL program =
            app.appending("Contents").appending("MacOS").appending(RelocationLauncher::executableName);
        // The launcher's exit status tells whether the app on the drive started; its alert has already said why
        // not, and a failed open must not count as the check that frees the original.
        auto* launcher = new QProcess(qApp);
        // The path goes to QProcess as the program itself, not as a command line, so spaces in an
        // app's name need no quoting.
        launcher->setProgram(QString::fromStdString(program.path));
        // Nobody reads the launcher's output; without the null device QProcess would collect it in
        // memory for as long as the launcher runs.
        launcher->setStandardOutputFile(QProcess::nullDevice());
        launcher->setStandardErrorFile(QProcess::nullDevice());
        // QProcess emits no finished() when the program fails to start, so that case is reported
        // here. Other errors are left alone: a crash, for instance, is followed by finished(), and
        // answering in both handlers would call `done` twice.
        QObject::connect(launcher, &QProcess::errorOccurred, launcher, [launcher, done](QProcess::ProcessError error) {
            if (error != QProcess::FailedToStart) return;
            launcher->deleteLater();
            done("The launcher could not be started.");
        });
        QObject::connect(launcher, &QProcess::finished, launcher,
                         [launcher, done](int status, QProcess::ExitStatus exit) {
                             // The object is inside its own signal here, so it is deleted later
                             // from the event loop rather than at once.
                             launcher->deleteLater();
                             // Both tests are needed, because the exit code means nothing after a
                             // crash. A normal exit with 0 reports no error; a normal exit with 1,
                             // or a crash with any code, reports the message below.
                             if (exit == QProcess::NormalExit && status == 0) return done(std::nullopt);
                             done("The app on the drive didn't start.");
                         });
        // Returns without waiting for the launcher. The handlers are connected first, since a
        // failure to start may be reported from within this call.
        launcher->start();
    };
    environment.openURL = [](const FileURL& folder, std::function<void(bool)> done) {
        DesktopOpening::openFolder(folder, qApp, std::move(done));
    };
    // Relocation names its operations as text. A name that sorvelOperation() doesn't know starts
    // nothing and returns nullopt, which the caller holds in place of an operation's identifier.
    environment.telemetry.startOperation = [&telemetry](std::string_view operation) -> std::optional<Uuid> {
        const auto known = sorvelOperation(operation);
        return known ? telemetry.startOperation(SorvelFeature::ssd, *known) : std::nullopt;
    };
    // The identifier is passed on as it came, nullopt included. A status without a telemetry
    // counterpart is dropped, and no finishOperation() call is made for it.
    environment.telemetry.finishOperation = [&telemetry](const std::optional<Uuid>& operation,
                                                         std::string_view status) {
        if (const auto known = telemetryOperationStatus(status)) telemetry.finishOperation(operation, *known);
    };
    environment.telemetry.trackAction = [&telemetry](std::string_view action) {
        // Unknown action names are ignored rather than reported under some general name.
        if (const auto known = telemetryAction(action)) telemetry.trackFeatureAction(SorvelFeature::ssd, *known);
    };
    return std::make_unique<RelocationControllers>(RelocationServices{
        .cleanup = cleanup,
        .defaults = defaults,
        .executor = QtMainThreadExecutor::shared(),
        .background = qtBackgroundRunner(),
        .environment = std::move(environment),
    });
}

}  // namespace sorvel
