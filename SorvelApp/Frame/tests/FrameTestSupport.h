// Stand-ins for the controllers the frame talks to (scan session, cleanup engine, Home scan controller)
// and a harness that builds a shell on its own user defaults, notification centre, lock and telemetry.
#pragma once

#include "SorvelApp/Frame/CleanupActivity.h"
#include "SorvelApp/Frame/FolderScanSession.h"
#include "SorvelApp/Frame/HomeScanActivity.h"
#include "SorvelApp/Frame/NotificationCenter.h"
#include "SorvelApp/Frame/OperationLockPublisher.h"
#include "SorvelApp/Frame/SectionScreen.h"
#include "SorvelApp/Frame/ShellServices.h"
#include "SorvelApp/Frame/SorvelInputModality.h"
#include "SorvelApp/Frame/SorvelShell.h"
#include "SorvelApp/Frame/SorvelMainApp.h"
#include "SorvelApp/Frame/SorvelStorageStatusStore.h"
#include "SorvelApp/Telemetry/SorvelTelemetryPublisher.h"
#include "SorvelApp/Telemetry/tests/TelemetryTestSupport.h"
#include "SorvelApp/tests/AppTestSupport.h"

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

class FakeFolderScanSession : public FolderScanSession {
public:
    void startScan(const FileURL& folder) override { started.push_back(folder); }
    void cancelScan() override { ++cancels; }
    bool isScanning() const override { return scanning; }
    std::optional<FileURL> lastScannedURL() const override { return lastScanned; }
    std::optional<std::string> errorMessage() const override { return error; }
    void clearErrorMessage() override {
        error.reset();
        emit changed();
    }
    void clearPendingFocus() override { ++pendingFocusCleared; }
    void setRequestedApplicationURL(const FileURL& application) override { requestedApplication = application; }
    bool exploreActive() const override { return explore; }
    NodeID selection() const override { return selected; }
    NodeID scanRootID() const override { return root; }
    std::size_t duplicateGroupCount() const override { return duplicates; }

    void publish() { emit changed(); }

    std::vector<FileURL> started;
    int cancels = 0;
    int pendingFocusCleared = 0;
    bool scanning = false;
    std::optional<FileURL> lastScanned;
    std::optional<std::string> error;
    std::optional<FileURL> requestedApplication;
    bool explore = false;
    NodeID selected = invalidNodeID;
    NodeID root = invalidNodeID;
    std::size_t duplicates = 0;
};

class FakeCleanupActivity : public CleanupActivity {
public:
    bool hasProgress() const override { return progress; }
    bool cancellationRequested() const override { return stopping; }
    bool canCancel() const override { return progress && !stopping; }
    void cancel() override {
        ++cancels;
        stopping = true;
        emit cancellationChanged();
    }
    std::optional<CleanupOutcomeCounts> lastOutcome() const override { return outcome; }

    void publishProgress(bool present) {
        progress = present;
        emit progressPublished();
    }
    void finish(CleanupOutcomeCounts counts) {
        progress = false;
        stopping = false;
        outcome = counts;
        emit lastOutcomeChanged();
    }

    bool progress = false;
    bool stopping = false;
    int cancels = 0;
    std::optional<CleanupOutcomeCounts> outcome;
};

class FakeHomeScanActivity : public HomeScanActivity {
public:
    bool scanning() const override { return running; }
    HomeScanTerminalState terminalState() const override { return terminal; }
    std::optional<std::int64_t> resultCandidateCount() const override { return candidates; }
    void startScan() override { ++starts; }

    void setScanning(bool value) {
        running = value;
        emit scanningChanged();
    }

    bool running = false;
    HomeScanTerminalState terminal = HomeScanTerminalState::none;
    std::optional<std::int64_t> candidates;
    int starts = 0;
};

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
        : lockPublisher(lock, notifications), storage(notifications, [this](const FileURL& location) {
              readLocations.push_back(location);
              return volume;
          }) {
        telemetry.telemetry.setConsent(true, false);
        telemetry.analytics.events.clear();
    }

    ShellServices services(bool connected = true) {
        return ShellServices{
            .defaults = telemetry.defaults,
            .notifications = notifications,
            .telemetry = publisher,
            .operationLock = lockPublisher,
            .storage = storage,
            .inputModality = modality,
            .session = connected ? &session : nullptr,
            .cleanup = connected ? &cleanup : nullptr,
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

    // The application's services on the harness: the given arguments, no environment variables, an open panel that
    // answers "cancelled" at once instead of waiting for a person, and the stand-in controllers when `connected`.
    SorvelMainApp::Services appServices(std::vector<std::string> arguments = {"/app/Sorvel"}, bool connected = true) {
        return SorvelMainApp::Services{
            .defaults = telemetry.defaults,
            .notifications = notifications,
            .telemetry = publisher,
            .storage = storage,
            .inputModality = modality,
            .arguments = std::move(arguments),
            .environment = [](const char*) -> std::optional<std::string> { return std::nullopt; },
            .session = connected ? &session : nullptr,
            .cleanup = connected ? &cleanup : nullptr,
            .homeScan = connected ? &homeScan : nullptr,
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

    void post(std::string_view name, std::any object = {}) {
        notifications.post(name, std::move(object));
        test::processEvents();
    }

    telemetry_testing::TelemetryHarness telemetry;
    SorvelTelemetryPublisher publisher{telemetry.telemetry};
    NotificationCenter notifications;
    OperationLock lock{[](std::string_view) {}};
    OperationLockPublisher lockPublisher;
    std::optional<SorvelStorageStatus> volume = SorvelStorageStatus{"Data", 1'000'000'000'000, 380'000'000'000};
    std::vector<FileURL> readLocations;
    SorvelStorageStatusStore storage;
    SorvelInputModality modality;
    FakeFolderScanSession session;
    FakeCleanupActivity cleanup;
    FakeHomeScanActivity homeScan;
    ScreenCounter screens;
    int settingsOpened = 0;
    std::vector<std::optional<std::string>> panelStarts;
    std::optional<FileURL> panelAnswer;
    std::unique_ptr<QWidget> window;
    SorvelShell* shell = nullptr;
};

}  // namespace sorvel::frame_testing
