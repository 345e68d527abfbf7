/*
 * Builds the screen for a section out of the services the shell holds. make tests the optional
 * services a section needs and, where one is absent, leaves the switch and returns an empty page,
 * so a caller gets a widget either way. The controllers put together here are new on each call and
 * are moved into the screen, while the session, the cleanup coordinator and the like are shared
 * between screens. Several callbacks hold parts of the shell's services by reference, so those
 * have to outlive the screens.
 */
#include "SorvelApp/Frame/SectionScreenCatalog.h"

#include "SorvelApp/Applications/ApplicationsView.h"
#include "SorvelApp/Applications/DesktopHandoff.h"
#include "SorvelApp/Shared/PoliteQuit.h"
#include "SorvelApp/Developer/Logic/DeveloperCleanerController.h"
#include "SorvelApp/Developer/DeveloperStorageView.h"
#include "SorvelApp/Cleanup/PermanentDeleteConfirmation.h"
#include "SorvelApp/Duplicates/Logic/SimilarPhotosController.h"
#include "SorvelApp/Duplicates/Logic/DuplicatesScreenController.h"
#include "SorvelApp/Duplicates/DuplicatesView.h"
#include "SorvelApp/Frame/FolderDialog.h"
#include "SorvelApp/Shared/FolderPanel.h"
#include "SorvelApp/Session/Logic/DuplicatesController.h"
#include "SorvelApp/Controllers/SkippedFolders.h"
#include "SorvelApp/Shared/RevealInFileManager.h"
#include "SorvelApp/Explore/ContentView.h"
#include "SorvelApp/Explore/Logic/ExploreServices.h"
#include "SorvelApp/Explore/Logic/ExploreTelemetry.h"
#include "SorvelApp/Frame/ShellServices.h"
#include "SorvelApp/History/HistoryView.h"
#include "SorvelApp/Relocation/RelocationView.h"
#include "SorvelApp/Home/HomeJunkScanView.h"
#include "SorvelApp/Home/Logic/Overview/OverviewLargeFileSearch.h"
#include "SorvelApp/Home/Overview/OverviewView.h"
#include "SorvelApp/Session/Logic/ScanSession.h"
#include "SorvelApp/Toolkit/QtBackgroundRunner.h"
#include "SorvelApp/Toolkit/QtMainThreadExecutor.h"
#include "SorvelApp/Vitals/Logic/StartupInspectionController.h"
#include "SorvelApp/Controllers/SystemJunkController.h"
#include "SorvelApp/Vitals/ActivityView.h"
#include "SorvelApp/Shared/SystemURLOpener.h"
#include "vitals/ActivityMonitor.h"
#include "SorvelScanner/Cleanup/CleanupCoordinator.h"
#include "SorvelScanner/RunningApps/RunningApplication.h"
#include "SorvelApp/Telemetry/RunningAppIdentity.h"

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>

#include <algorithm>

namespace sorvel {

namespace {

// The Files screen's controllers on Qt's main thread, timers and thread pool.
ExploreControllers exploreControllers(const ExploreServices& services) {
    // The runner checks it is still alive before any delayed work touches it.
    NameFilterRunner::Scheduling scheduling{
        [](std::chrono::milliseconds delay, std::function<void()> work) { QTimer::singleShot(delay, std::move(work)); },
        qtBackgroundRunner()};
    // The last argument receives a result count and turns it into a telemetry event. It holds the
    // telemetry by reference, so the telemetry has to live as long as the controllers.
    return ExploreControllers::make(services, QtMainThreadExecutor::shared(), std::move(scheduling),
                                    [&telemetry = services.telemetry](std::int64_t count) {
                                        // Asked when the count arrives, not when the filter was
                                        // started: a count that comes with no active screen, or
                                        // with one of another feature, is dropped and not booked
                                        // as a search in Explore.
                                        const auto& screen = telemetry.activeScreen();
                                        if (screen && screen->feature == SorvelFeature::explore)
                                            trackExploreAction(
                                                telemetry, TelemetryAction::search,
                                                {{"result_count", SorvelTelemetryProperty::number(count)}});
                                    });
}

// The Duplicates screen's controllers: the screen's own over the session's analysis, and the photo comparison.
DuplicatesView::Services duplicatesServices(const ShellServices& services) {
    // The shell's chooser stands in for the folder panel where one is given (the frame's tests).
    const auto choose = [choose = services.chooseFolder](const std::optional<std::string>& start,
                                                         const QString& message,
                                                         const QString& accept) -> std::optional<FileURL> {
        if (choose) return choose(start);
        return FolderDialog::choose(QApplication::activeWindow(), start, message, accept);
    };
    // Nothing is deleted here: the sheet gets the names, the size and the files, and onConfirm is
    // handed on to it as the work to run. The exact copies and the similar photos share this one
    // function, so both ask with the same sheet and the same button.
    const auto confirm = [](std::vector<std::string> names, std::int64_t bytes, std::vector<FileURL> urls,
                            std::function<void()> onConfirm) {
        PermanentDeleteConfirmation::presentDeleteConfirmationSheet(
            names, bytes, urls, std::nullopt, QStringLiteral("Delete Permanently"), std::move(onConfirm));
    };
    // This line and those below need the session, the duplicates analysis and the coordinator to
    // be set; make checks all three before it calls this function.
    CleanupCoordinator& cleanup = *services.cleanup;
    auto controller = std::make_unique<DuplicatesScreenController>(DuplicatesScreenController::Services{
        .session = *services.session,
        .duplicates = *services.duplicates,
        .cleanup = cleanup,
        .telemetry = services.telemetry,
        .defaults = services.defaults,
        .chooseFolder =
            [choose](const std::optional<std::string>& start) {
                return choose(start, QStringLiteral("Choose a folder to look for copies in. Looking is read-only."),
                              QStringLiteral("Look for copies"));
            },
        .confirm = confirm,
        .reveal = [](const FileURL& url) { revealInFileManager(url, QApplication::activeWindow()); },
    });
    // The photo comparison is given the scanning state of the session and the busy state of the
    // exact-copy analysis. The skipped folders come through a call, so the list is read when it is
    // asked for and not when the page is built.
    auto similar = std::make_unique<SimilarPhotosController>(SimilarPhotosController::Services{
        .cleanup = cleanup,
        .executor = QtMainThreadExecutor::shared(),
        .background = qtBackgroundRunner(),
        .isScanning = services.session->isScanning,
        .duplicateBusy = services.duplicates->duplicateBusy,
        .exclusions = [&skipped = services.skippedFolders] { return skipped.current(); },
        .chooseFolder = [choose] { return choose(std::nullopt, QString(), QString()); },
        .confirm = confirm,
    });
    return DuplicatesView::Services{
        .controller = std::move(controller),
        .similar = std::move(similar),
        .session = *services.session,
        .duplicates = *services.duplicates,
        .cleanup = cleanup,
    };
}

// Asks the running app at `path` to quit the ordinary way: it may ask to save or refuse; nothing waits for it.
// False only when it runs and nothing could be sent: no window and no quit action to ask.
bool quitRunningApp(const PoliteQuit& quit, const std::string& path) {
    // Paths are compared as plain strings, so `path` has to be spelled as the list spells it. The
    // first match decides: both outcomes below return from inside the loop.
    for (const auto& app : RunningApplications::list())
        if (app.bundleURL && app.bundleURL->path == path) {
            // A process id can be given to a new process after the old one ends, so the start time
            // goes with it to name this very run.
            if (quit.request(app.processID, app.startTime)) return true;
            // An app that ended meanwhile needs no word: its row becomes movable.
            const auto again = RunningApplications::list();
            // Say process 812 could not be asked. If the second list still has 812 with the same
            // start time, the answer is false; if 812 is missing, or is there with another start
            // time, the app has ended and the answer is true.
            return std::none_of(again.begin(), again.end(), [&](const RunningApplication& each) {
                return each.processID == app.processID && each.startTime == app.startTime;
            });
        }
    // No running app has this path, so there is nothing to quit, which counts as success.
    return true;
}

}  // namespace

// Each call builds a new screen with no parent set, so the caller has to give it one or delete it.
// A case that lacks a service breaks out to the empty page at the end.
SectionScreen* SectionScreenCatalog::make(SorvelSection section, const ShellServices& services) {
    // Screens that read the scan session come only with it.
    const bool scanning = services.session && services.navigation && services.cleanup;
    switch (section) {
    case SorvelSection::explore:  // compact and isActive follow from the shell
        if (scanning) {
            const ExploreServices explore{
                .session = *services.session,
                .navigation = *services.navigation,
                .cleanup = *services.cleanup,
                .defaults = services.defaults,
                .telemetry = services.telemetry,
                .notifications = services.notifications,
                .fullDiskAccess = services.fullDiskAccess,
            };
            return new ContentView(explore, exploreControllers(explore));
        }
        break;
    case SorvelSection::overview:  // the disk's overview over the Home scan screen
        // The scan session isn't tested here, because the Home scan takes nothing from it. The
        // leftovers, system junk and admin helper services are handed on as they are and don't
        // decide whether the screen is built.
        if (services.homeController && services.homeQuit && services.homeRun && services.cleanup) {
            HomeJunkScanView::Services home{
                .screen = std::make_unique<HomeScreenController>(HomeScreenController::Services{
                    .scan = *services.homeController,
                    .quit = *services.homeQuit,
                    .run = *services.homeRun,
                    .cleanup = *services.cleanup,
                    .telemetry = services.telemetry,
                    .leftovers = services.leftovers,
                    .systemJunk = services.systemJunk,
                    .adminHelper = services.adminHelper,
                    .systemJunkEnabled =
                        [&defaults = services.defaults] {
                            // Looked up at each call, so the controller gets the setting as it
                            // stands then and not as it stood when the page was built.
                            return SystemJunkController::scanSystemJunkEnabled(defaults);
                        },
                    .activate = [&quit = services.politeQuit](
                                    const HomeQuitApp& app) { return quit.activate(app.id, app.startTime); },
                    .identity = runningAppIdentity,
                }),
                .controller = *services.homeController,
                .quit = *services.homeQuit,
                .run = *services.homeRun,
                .cleanup = *services.cleanup,
                .notifications = services.notifications,
                .telemetry = services.telemetry,
                .fullDiskAccess = &services.fullDiskAccess,
                .leftovers = services.leftovers,
                .systemJunk = services.systemJunk,
                .adminHelper = services.adminHelper,
            };
            // With a scan session and the duplicates analysis the Home scan is wrapped in the
            // overview; with either absent, the same `home` goes to the plain Home scan screen
            // below. It is moved on just one of the two paths, because this one returns.
            if (scanning && services.duplicates) {
                auto largeFiles = std::make_unique<OverviewLargeFileSearch>(OverviewLargeFileSearch::Services{
                    .session = *services.session,
                    .navigation = *services.navigation,
                    .executor = QtMainThreadExecutor::shared(),
                    .background = qtBackgroundRunner(),
                    .home = services.cleanup->home(),
                });
                return new OverviewView(OverviewView::Services{
                    .home = std::move(home),
                    .session = *services.session,
                    .navigation = *services.navigation,
                    .duplicates = *services.duplicates,
                    .capacity = services.storage,
                    .largeFiles = std::move(largeFiles),
                });
            }
            return new HomeJunkScanView(std::move(home));
        }
        break;
    case SorvelSection::applications:  // compact and isActive follow from the shell
        if (services.cleanup) {
            auto list = std::make_unique<ApplicationsController>(ApplicationsController::Services{
                .executor = QtMainThreadExecutor::shared(),
                .defaults = services.defaults,
                .skippedFolders = services.skippedFolders,
                .telemetry = services.telemetry,
                .notifications = services.notifications,
                .cleanup = *services.cleanup,
            });
            // Built after the list controller because it works on it. `*list` stays valid after
            // the moves below: moving a unique_ptr passes on ownership and leaves the controller
            // at its address. The quit channel is made on request, with the timer the controller
            // brings.
            auto uninstall = std::make_unique<AppUninstallController>(AppUninstallController::Services{
                .executor = QtMainThreadExecutor::shared(),
                .telemetry = services.telemetry,
                .cleanup = *services.cleanup,
                .applications = *list,
                .adminHelper = services.adminHelper,
                .quitChannel =
                    [&quit = services.politeQuit](MainThreadTimer& timer) { return quit.uninstallChannel(timer); },
                .openHandoff = openHandoffOnDesktop,
            });
            return new ApplicationsView(ApplicationsView::Services{
                .controller = std::move(list),
                .uninstall = std::move(uninstall),
                .cleanup = *services.cleanup,
                .telemetry = services.telemetry,
                .adminHelper = services.adminHelper,
                .leftovers = services.leftovers,
            });
        }
        break;
    case SorvelSection::duplicates:  // exact copies first, nothing selected
        if (scanning && services.duplicates) return new DuplicatesView(duplicatesServices(services));
        break;
    case SorvelSection::ssd:  // its controllers made once per page
        // Both the coordinator and the factory have to be set. The factory runs once, while the
        // page is built, and the shared pointer takes what it returns.
        if (services.cleanup && services.makeRelocation) {
            return new RelocationView(RelocationView::Services{
                .controllers = std::shared_ptr<RelocationControllers>(services.makeRelocation()),
                .cleanup = *services.cleanup,
                .telemetry = services.telemetry,
                .notifications = services.notifications,
                // The shell's chooser stands in for the folder panel where one is given (the frame's tests).
                .chooseFolders = [choose = services.chooseFolder]() -> std::optional<std::vector<FileURL>> {
                    if (!choose)
                        return FolderPanel::chooseFolders(
                            QApplication::activeWindow(),
                            {QStringLiteral("Add"), QStringLiteral("Choose folders to move")});
                    const auto folder = choose(std::nullopt);
                    if (!folder) return std::nullopt;
                    return std::vector<FileURL>{*folder};
                },
                .quitApp = [&quit =
                                services.politeQuit](const std::string& path) { return quitRunningApp(quit, path); },
            });
        }
        break;
    case SorvelSection::activity:  // its monitor and startup items made once per page
        // Takes none of the pointers the other cases check, so it needs no test and this section
        // never falls back to the empty page.
        return new ActivityView(ActivityView::Services{
            .monitor = std::make_unique<ActivityMonitor>(ActivityMonitor::Services{
                .clock = systemActivityClock(),
                .applications = userProcesses,
            }),
            .startup = std::make_unique<StartupInspectionController>(StartupInspectionController::Services{
                .executor = QtMainThreadExecutor::shared(),
                .background = qtBackgroundRunner(),
                .folders = StartupFolder::standard(),
            }),
            .defaults = services.defaults,
            .telemetry = services.telemetry,
            .notifications = services.notifications,
            .openURL = openSystemURL,
        });
    case SorvelSection::developer:  // its controller made once per page
        if (services.cleanup) {
            return new DeveloperStorageView(DeveloperStorageView::Services{
                .controller = DeveloperCleanerController::make(DeveloperCleanerController::Services{
                    .cleanup = *services.cleanup,
                    .defaults = services.defaults,
                    .skippedFolders = services.skippedFolders,
                    .executor = QtMainThreadExecutor::shared(),
                    .telemetry = &services.telemetry,
                }),
                .telemetry = services.telemetry,
                // The shell's chooser stands in for the folder panel where one is given (the frame's tests).
                .chooseFolders = !services.chooseFolder
                                     ? std::function<std::optional<std::vector<FileURL>>(const FileURL&)>()
                                     : [choose = services.chooseFolder](
                                           const FileURL& start) -> std::optional<std::vector<FileURL>> {
                    const auto folder = choose(start.path);
                    if (!folder) return std::nullopt;
                    return std::vector<FileURL>{*folder};
                },
            });
        }
        break;
    case SorvelSection::history:  // no selection, "Scan comparisons"
        if (scanning) {
            return new HistoryView(HistoryView::Services{
                .session = *services.session,
                .navigation = *services.navigation,
                .cleanup = *services.cleanup,
                .telemetry = services.telemetry,
                .notifications = services.notifications,
            });
        }
        break;
    }
    // Reached by each break above and by a section value no case names.
    return new EmptySectionPage(section);
}

}  // namespace sorvel
