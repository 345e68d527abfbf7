#include "SorvelApp/Frame/MenuBarWiring.h"

#include "SorvelApp/DesignSystem/SorvelTextSizePreference.h"
#include "SorvelApp/Home/Logic/QuitAndClean/HomeQuitController.h"
#include "SorvelApp/Home/Logic/Scan/HomeJunkScanController.h"
#include "SorvelApp/MenuBar/SorvelMenuBarView.h"
#include "SorvelApp/Shared/PoliteQuit.h"
#include "SorvelApp/Shared/SystemURLOpener.h"
#include "SorvelApp/Toolkit/QtBackgroundRunner.h"
#include "SorvelApp/Toolkit/QtMainThreadExecutor.h"
#include "SorvelScanner/Cleanup/CleanupCoordinator.h"
#include "SorvelScanner/ReviewedDeletion/FreedesktopTrash.h"
#include "platform/DateFormatter.h"
#include "platform/UserDirectories.h"
#include "vitals/ActivityReader.h"
#include "vitals/VitalsSampler.h"

#include <QtCore/QDir>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>

#include <unistd.h>

namespace sorvel::MenuBarWiring {

std::vector<SorvelMenuBarProcess> runningApps() {
    std::vector<SorvelMenuBarProcess> apps;
    for (RunningApplication& application : RunningApplications::list()) {
        const auto usage = ActivityReader::processUsage(application.processID);
        // Gone, or its id now names a later process.
        if (!usage || (application.startTime != 0 && usage->start != application.startTime)) continue;
        apps.push_back({std::move(application), usage->residentBytes});
    }
    return apps;
}

std::string trashFilesFolder() { return FreedesktopTrash::homeTrash().appending("files", true).path; }

std::unique_ptr<SorvelStorageMonitor> storageMonitor(UserDefaults& defaults) {
    return std::make_unique<SorvelStorageMonitor>(SorvelStorageMonitor::Services{
        .executor = QtMainThreadExecutor::shared(),
        .background = qtBackgroundRunner(),
        .defaults = defaults,
        .schedule =
            [](std::chrono::milliseconds interval, std::function<void()> tick) {
                // Common modes are the Qt event loop's only mode: the timer also fires while a menu is open.
                auto timer = std::make_shared<QTimer>();
                timer->setInterval(interval);
                QObject::connect(timer.get(), &QTimer::timeout, std::move(tick));
                timer->start();
                return std::shared_ptr<void>(timer);
            },
        .newSampler =
            [] {
                return SorvelStorageMonitor::Sampler(
                    [sampler = VitalsSampler()](auto now) mutable { return sampler.sample(now); });
            },
        .runningApps = runningApps,
    });
}

namespace {

// Stands in for the Home flags the panel reads when there is no Home screen; the view owns it.
class IdleFlag : public QObject {
public:
    Published<bool> value{false};
};

}  // namespace

QWidget* panelContent(PanelServices services) {
    auto* idleFlag = new IdleFlag;
    Published<bool>& idle = idleFlag->value;
    HomeJunkScanController* home = services.home;
    const PoliteQuit& quit = services.quit;
    const auto formatter =
        std::make_shared<DateFormatter>(DateFormatter::DateStyle::abbreviated, DateFormatter::TimeStyle::shortened);
    auto* view = new SorvelMenuBarView(SorvelMenuBarView::Services{
        .monitor = services.monitor,
        .defaults = services.defaults,
        .scanning = home ? home->scanning : idle,
        .preparingCleanup = services.homeQuit ? services.homeQuit->preparingCleanup : idle,
        .cleanupBusy = services.cleanup.busy,
        .startFullScan =
            [home] {
                if (!home) return;
                home->setScanMode(JunkScanMode::deep);
                home->startScan(std::nullopt);
            },
        .showSection =
            [dismiss = services.dismiss, show = services.showSection](const std::string& section) {
                dismiss();
                show(section);
            },
        .openSettings =
            [dismiss = services.dismiss, open = services.openSettings] {
                dismiss();
                open();
            },
        .openTrash =
            [dismiss = services.dismiss](std::function<void()> notOpened) {
                const QString trash = QString::fromStdString(trashFilesFolder());
                QDir().mkpath(trash);
                // The panel stays until the desktop has answered, so a Trash nothing opened is said in it.
                openOnDesktop(QUrl::fromLocalFile(trash), nullptr,
                              [dismiss, notOpened = std::move(notOpened)](bool opened) {
                                  if (opened) {
                                      dismiss();
                                  } else {
                                      notOpened();
                                  }
                              });
            },
        .dismiss = services.dismiss,
        .stillRunning = [&quit](const RunningApplication& app) { return quit.canAsk(app.processID, app.startTime); },
        .requestQuit = [&quit](const RunningApplication& app) { return quit.request(app.processID, app.startTime); },
        .ownProcessID = static_cast<std::int32_t>(::getpid()),
        .logicalCores = QThread::idealThreadCount(),
        .date = [formatter](std::chrono::system_clock::time_point date) { return formatter->string(date); },
        .screenHeight = []() -> std::optional<double> {
            if (QScreen* screen = QGuiApplication::primaryScreen()) return screen->availableGeometry().height();
            return std::nullopt;
        },
    });
    // Destroyed after the view's own members, which read it.
    idleFlag->setParent(view);
    // The user's text size reaches the panel as it reaches every window.
    SorvelTextSizePreference::apply(view, services.defaults);
    return view;
}

}  // namespace sorvel::MenuBarWiring
