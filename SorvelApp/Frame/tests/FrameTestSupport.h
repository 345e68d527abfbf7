// The application's controllers for the frame's tests (a real scan session, navigation, duplicate analysis and
// cleanup engine whose work never comes back, so a test sets their published values itself; a stand-in for the
// Home scan controller) and a harness that builds a shell on its own user defaults, notification centre, lock and
// telemetry.
#pragma once

#include "SorvelApp/Frame/Logic/CleanupFeedbackScope.h"
#include "SorvelApp/Frame/ShellServices.h"
#include "SorvelApp/Frame/SorvelInputModality.h"
#include "SorvelApp/Frame/SorvelMainApp.h"
#include "SorvelApp/Frame/SorvelShell.h"
#include "SorvelApp/Shared/SorvelStorageStatusStore.h"
#include "SorvelApp/Session/Logic/tests/ScanSessionTestSupport.h"
#include "SorvelApp/Home/Logic/Common/HomeScanActivity.h"
#include "SorvelApp/Shared/Logic/NotificationCenter.h"
#include "SorvelApp/Shared/OperationLockPublisher.h"
#include "SorvelApp/Shared/PoliteQuit.h"
#include "SorvelApp/Shared/SectionScreen.h"
#include "SorvelApp/Shared/SorvelFullDiskAccess.h"
#include "SorvelApp/Telemetry/Logic/tests/TelemetryTestSupport.h"
#include "SorvelApp/tests/AppTestSupport.h"
#include "SorvelApp/Toolkit/QtMainThreadExecutor.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QWindow>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace sorvel::frame_testing {

class FakeHomeScanActivity : public HomeScanActivity {
public:
    HomeScanTerminalState terminalState() const override { return terminal; }
    std::optional<std::int64_t> resultCandidateCount() const override { return candidates; }
    void startScan() override { ++starts; }

    HomeScanTerminalState terminal = HomeScanTerminalState::none;
    std::optional<std::int64_t> candidates;
    int starts = 0;
};

// An outcome of the engine with one entry per request, counted as given; the rest of the requests cancelled.
inline CleanupOutcome outcomeCounted(const CleanupOutcomeCounts& counts) {
    CleanupOutcome outcome;
    outcome.id = counts.id;
    const auto add = [&](std::int64_t count, CleanupStatus status) {
        for (std::int64_t i = 0; i < count; ++i) outcome.entries.push_back({FileURL("/item"), status, "", 0});
    };
    add(counts.deleted, CleanupStatus::deleted);
    add(counts.blocked, CleanupStatus::blocked);
    add(counts.failed, CleanupStatus::failed);
    add(counts.unconfirmed, CleanupStatus::unconfirmed);
    add(counts.requested - static_cast<std::int64_t>(outcome.entries.size()), CleanupStatus::cancelled);
    return outcome;
}

// A screen that counts how often each section's screen is made.
struct ScreenCounter {
    std::map<SorvelSection, int> made;
    std::function<SectionScreen*(SorvelSection)> factory() {
        return [this](SorvelSection section) {
            ++made[section];
            return new EmptySectionPage(section);
        };
    }
};

struct FrameHarness {
    FrameHarness()
        : lockPublisher(lock, notifications),
          storage(
              notifications,
              [this](const FileURL& location) {
                  readLocations.push_back(location);
                  return volume;
              },
              nullptr,
              // Read at once on the main thread: the tests see every location asked for in order.
              [](std::function<void()> job) { job(); }) {
        telemetry.telemetry.setConsent(true, false);
        telemetry.analytics.events.clear();
    }

    // A cleanup run reports progress, as the engine does while it holds the lock.
    void publishCleanupProgress() { cleanup->progress = CleanupProgress{}; }
    // The run ends with an outcome of these counts.
    void finishCleanup(const CleanupOutcomeCounts& counts) {
        cleanup->progress = std::nullopt;
        cleanup->cancellationRequested = false;
        const CleanupOutcome outcome = outcomeCounted(counts);
        cleanup->lastOutcome = outcome;
        cleanup->outcomes.notify(outcome);
    }

    ShellServices services(bool connected = true) {
        return ShellServices{
            .defaults = telemetry.defaults,
            .skippedFolders = session->skippedFolders,
            .notifications = notifications,
            .telemetry = telemetry.telemetry,
            .operationLock = lockPublisher,
            .storage = storage,
            .inputModality = modality,
            .fullDiskAccess = fullDiskAccess,
            .politeQuit = politeQuit,
            .session = connected ? session.get() : nullptr,
            .navigation = connected ? &session->navigation : nullptr,
            .duplicates = connected ? &session->duplicateAnalysis : nullptr,
            .cleanup = connected ? cleanup.get() : nullptr,
            .stopCleanup = [this] { cleanup->cancel(); },
            .homeScan = connected ? &homeScan : nullptr,
            .openSettings = [this] { ++settingsOpened; },
            .makeScreen = screens.factory(),
            .chooseFolder =
                [this](const std::optional<std::string>& start) {
                    panelStarts.push_back(start);
                    return panelAnswer;
                },
            .makeResultNotice = [](const Uuid& outcome, std::function<void()> dismiss) -> QWidget* {
                auto* notice = new QPushButton(QString::fromStdString("Result " + outcome.uuidString()));
                notice->setObjectName(QStringLiteral("result-notice"));
                QObject::connect(notice, &QPushButton::clicked, notice, [dismiss] { dismiss(); });
                return notice;
            },
        };
    }

    // The application's services on the harness: the given arguments, no environment variables, no histories, an
    // open panel that answers "cancelled" at once instead of waiting for a person, and the Home scan stand-in when
    // `withHomeScan`.
    SorvelMainApp::Services appServices(std::vector<std::string> arguments = {"/app/Sorvel"},
                                        bool withHomeScan = true) {
        // The application's own Home scan brings the welcome guide to a first launch: these homes finished it.
        if (!withHomeScan) telemetry.defaults.set("onboardingCompletedVersion", PropertyListValue(1));
        return SorvelMainApp::Services{
            .defaults = telemetry.defaults,
            .notifications = notifications,
            .telemetry = telemetry.telemetry,
            .storage = storage,
            .inputModality = modality,
            .fullDiskAccess = fullDiskAccess,
            .arguments = std::move(arguments),
            .environment = [](const char*) -> std::optional<std::string> { return std::nullopt; },
            .keepsHistories = false,
            .homeScan = withHomeScan ? &homeScan : nullptr,
            .chooseFolder = [](const std::optional<std::string>&) { return std::optional<FileURL>(); },
        };
    }

    // A shown shell in a window of the given width.
    SorvelShell* makeShell(bool connected = true, int width = 1280, int height = 820) {
        window = std::make_unique<QWidget>();
        window->resize(width, height);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        shell = new SorvelShell(services(connected), true);
        layout->addWidget(shell);
        window->show();
        window->activateWindow();
        test::waitUntil([this] { return shell->windowWidth() > 0 && window->isActiveWindow(); });
        test::processEvents();
        return shell;
    }

    // Names of the events the analytics client received.
    std::vector<std::string> eventNames(const std::string& filter = {}) const {
        std::vector<std::string> names;
        for (const auto& event : telemetry.analytics.events) {
            if (filter.empty() || event.name == filter) names.push_back(event.name);
        }
        return names;
    }
    std::vector<telemetry_testing::TrackedEvent> events(const std::string& name) const {
        std::vector<telemetry_testing::TrackedEvent> found;
        for (const auto& event : telemetry.analytics.events) {
            if (event.name == name) found.push_back(event);
        }
        return found;
    }

    // Input as the window system delivers it: to the window, which hands it to the widget.
    static void click(QWidget* widget) {
        QWindow* handle = widget->window()->windowHandle();
        const QPointF local(widget->width() / 2.0, widget->height() / 2.0);
        const QPointF inWindow = widget->mapTo(widget->window(), local);
        const QPointF global = widget->mapToGlobal(local);
        QMouseEvent press(QEvent::MouseButtonPress, inWindow, inWindow, global, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(handle, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, inWindow, inWindow, global, Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(handle, &release);
        test::processEvents();
    }
    static void key(QWidget* anyInWindow, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWindow* handle = anyInWindow->window()->windowHandle();
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QCoreApplication::sendEvent(handle, &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers);
        QCoreApplication::sendEvent(handle, &release);
        test::processEvents();
    }

    template <class Note>
    void post(Note note) {
        notifications.post(std::move(note));
        test::processEvents();
    }
    void navigate(std::string target) { post(Notifications::Navigate{std::move(target)}); }

    telemetry_testing::TelemetryHarness telemetry;
    NotificationCenter notifications{QtMainThreadExecutor::shared()};
    OperationLock lock{[](std::string_view) {}};
    OperationLockPublisher lockPublisher;
    // Work of the controllers never comes back: the tests publish what they need.
    QueuedExecutor controllerQueue;
    std::unique_ptr<CleanupCoordinator> cleanup = session_testing::makeTestCleanup(lock, controllerQueue);
    // The engine follows the lock, as the application wires it.
    Subscription cleanupFollowsLock =
        lockPublisher.state.observeChanges([this](const OperationLock::State&) { cleanup->syncWithLock(); });
    std::unique_ptr<session_testing::TestSession> session = std::make_unique<session_testing::TestSession>(
        controllerQueue, *cleanup, telemetry.defaults, telemetry.telemetry, std::nullopt);
    // The folders of the scans the session started, in order (a folder scanned again right after itself once).
    std::vector<FileURL> started;
    Subscription startedObservation =
        session->lastScannedURL.observeChanges([this](const std::optional<FileURL>& folder) {
            if (folder) started.push_back(*folder);
        });
    std::optional<SorvelStorageStatus> volume = SorvelStorageStatus{"Data", 1'000'000'000'000, 380'000'000'000};
    std::vector<FileURL> readLocations;
    SorvelStorageStatusStore storage;
    SorvelInputModality modality;
    SorvelFullDiskAccess fullDiskAccess{[] { return FullDiskAccessStatus::granted; }};
    PoliteQuit politeQuit = PoliteQuit::system();
    FakeHomeScanActivity homeScan;
    ScreenCounter screens;
    int settingsOpened = 0;
    std::vector<std::optional<std::string>> panelStarts;
    std::optional<FileURL> panelAnswer;
    std::unique_ptr<QWidget> window;
    SorvelShell* shell = nullptr;
};

}  // namespace sorvel::frame_testing
