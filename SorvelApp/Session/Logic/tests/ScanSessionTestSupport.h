// A scan session in a temporary home as the frame builds it (with its navigation, its duplicate analysis and a
// cleanup engine on a lock), driven headless through a queued executor, with recorded telemetry.
#pragma once

#include "SorvelApp/Controllers/SkippedFolders.h"
#include "SorvelApp/Session/Logic/DuplicatesController.h"
#include "SorvelApp/Session/Logic/ScanNavigation.h"
#include "SorvelApp/Session/Logic/ScanSession.h"
#include "SorvelApp/Telemetry/Logic/tests/TelemetryTestSupport.h"
#include "SorvelScanner/Cleanup/CleanupCoordinator.h"
#include "SorvelScanner/Cleanup/OperationLock.h"
#include "SorvelScanner/Scanning/NodeLookup.h"
#include "platform/MainThreadExecutor.h"
#include "model/ScanHistory.h"
#include "platform/UserDefaults.h"
#include "platform/UserDirectories.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace sorvel::session_testing {

namespace fs = std::filesystem;

// Points HOME at a fresh temporary folder for the life of the object.
class TemporaryHome {
public:
    TemporaryHome() {
        if (const char* home = std::getenv("HOME")) previous_ = home;
        home = fs::canonical(scratch_.path()).string() + "/home";
        fs::create_directories(home);
        ::setenv("HOME", home.c_str(), 1);
    }
    ~TemporaryHome() {
        if (previous_)
            ::setenv("HOME", previous_->c_str(), 1);
        else
            ::unsetenv("HOME");
    }
    TemporaryHome(const TemporaryHome&) = delete;
    TemporaryHome& operator=(const TemporaryHome&) = delete;

    std::string path(const std::string& relative) const {
        return fs::canonical(scratch_.path()).string() + "/" + relative;
    }
    std::string historyFile() const { return home + "/Library/Application Support/Sorvel/history.json"; }

    std::string home;

private:
    testing::ScratchFolder scratch_;
    std::optional<std::string> previous_;
};

// The navigation a session keeps in step and the skipped folders it leaves out; a base, so that they are made
// before the session and go after it.
struct NavigationHolder {
    NavigationHolder(SorvelTelemetry& telemetry, UserDefaults& defaults, MainThreadExecutor& executor)
        : navigation(telemetry), skippedFolders(defaults, executor) {}
    ScanNavigation navigation;
    SkippedFolders skippedFolders;
};

// A session with its navigation and the duplicate analysis that follows it, on the given engine.
class TestSession : public NavigationHolder, public ScanSession {
public:
    TestSession(MainThreadExecutor& executor, CleanupCoordinator& cleanup, UserDefaults& defaults,
                SorvelTelemetry& telemetry, std::optional<FileURL> historyDirectory, int scanThreads = 2,
                ReadObserver readObserver = {})
        : NavigationHolder(telemetry, defaults, executor),
          ScanSession(Services{
              .executor = executor,
              .cleanup = cleanup,
              .navigation = navigation,
              .defaults = defaults,
              .skippedFolders = skippedFolders,
              .telemetry = telemetry,
              .scanner = VolumeScanner(scanThreads, std::move(readObserver)),
              .historyDirectory = std::move(historyDirectory),
          }),
          duplicateAnalysis(DuplicatesController::Services{
              .executor = executor,
              .session = *this,
              .cleanup = cleanup,
              .skippedFolders = skippedFolders,
              .telemetry = telemetry,
          }) {}

    DuplicatesController duplicateAnalysis;
};

// A cleanup engine for tests: no history, the lock and executor given, nothing posted.
inline std::unique_ptr<CleanupCoordinator>
makeTestCleanup(OperationLock& lock, MainThreadExecutor& executor,
                std::optional<CleanupCoordinator::PrivilegedRemoval> privilegedRemoval = std::nullopt) {
    CleanupCoordinator::Providers providers;
    providers.privilegedRemoval = std::move(privilegedRemoval);
    return std::make_unique<CleanupCoordinator>(homeDirectory(),
                                                ScanHistory::directory().appending("Relocations", true), std::nullopt,
                                                std::move(providers), lock, executor, [](std::string_view) {});
}

inline void writeFile(const std::string& path, std::size_t bytes, char fill = 'x') {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out << std::string(bytes, fill);
}

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class ScanSessionTest : public ::testing::Test {
protected:
    ScanSessionTest()
        : defaults("local.sorvel.session-tests", FileURL(home.path("prefs"), true)),
          telemetry(
              &analytics, nullptr, defaults, [] { return 1.0; }, [](std::string_view) {}) {
        telemetry.setConsent(true, false);
        analytics.events.clear();
    }

    std::unique_ptr<TestSession> makeSession(bool histories = true, ReadObserver readObserver = {}) {
        return std::make_unique<TestSession>(executor, *cleanup, defaults, telemetry,
                                             histories ? std::optional(ScanHistory::directory()) : std::nullopt, 2,
                                             std::move(readObserver));
    }

    // Runs posted work until the session has neither a scan nor an analysis running.
    void settle(TestSession& session) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            executor.runPending();
            if (!session.isScanning.get() && !session.duplicateAnalysis.duplicateBusy.get()) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        executor.runPending();
        ASSERT_FALSE(session.isScanning.get());
        ASSERT_FALSE(session.duplicateAnalysis.duplicateBusy.get());
    }

    // The statuses of the finished operations, in order.
    std::vector<std::string> finishedStatuses() const {
        std::vector<std::string> statuses;
        for (const auto& event : analytics.events) {
            if (event.name != "operation_finished") continue;
            const auto found = event.properties.find("status");
            statuses.push_back(found != event.properties.end() && found->second.textValue() ? *found->second.textValue()
                                                                                            : std::string("?"));
        }
        return statuses;
    }

    std::vector<std::string> featureActions() const {
        std::vector<std::string> actions;
        for (const auto& event : analytics.events) {
            if (event.name != "feature_action") continue;
            const auto found = event.properties.find("action");
            if (found != event.properties.end() && found->second.textValue())
                actions.push_back(*found->second.textValue());
        }
        return actions;
    }

    TemporaryHome home;
    UserDefaults defaults;
    telemetry_testing::RecordingAnalyticsClient analytics;
    SorvelTelemetry telemetry;
    QueuedExecutor executor;
    OperationLock lock{[](std::string_view) {}};
    // The engine every session of the test shares, as the application's one engine.
    std::unique_ptr<CleanupCoordinator> cleanup = makeTestCleanup(lock, executor);
};

// A session over a folder tree in the temporary home: the test writes the tree and makes the session.
class ScannedTreeTest : public ScanSessionTest {
protected:
    // Scans the tree and waits for its result.
    void scan() {
        session->startScan(FileURL(root, true));
        settle(*session);
        ASSERT_TRUE(session->store.get());
    }

    // The node at `relative` in the scanned tree ("" is its root); a test failure when there is none.
    NodeID node(const std::string& relative) const {
        const auto id = NodeLookup::nodeID(relative.empty() ? root : root + "/" + relative, *session->store.get());
        EXPECT_TRUE(id.has_value()) << relative;
        return id.value_or(invalidNodeID);
    }

    std::string root = home.path("tree");
    std::unique_ptr<TestSession> session;
};

}  // namespace sorvel::session_testing
