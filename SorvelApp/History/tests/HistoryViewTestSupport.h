// A history screen on a real scan session (its histories in a temporary HOME), its own
// telemetry with usage tracking on, and its own notification centre.
#pragma once

#include "SorvelApp/Shared/Logic/NotificationCenter.h"
#include "SorvelApp/History/HistoryView.h"
#include "SorvelApp/Session/Logic/tests/ScanSessionTestSupport.h"
#include "SorvelApp/Telemetry/Logic/tests/TelemetryTestSupport.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/tests/AppTestSupport.h"
#include "SorvelScanner/Cleanup/CleanupCoordinator.h"
#include "SorvelScanner/Cleanup/OperationLock.h"
#include "platform/MainThreadExecutor.h"
#include "SorvelApp/Toolkit/QtMainThreadExecutor.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace sorvel::history_testing {

// Points HOME at a folder of its own while it lives.
class ScopedHome {
public:
    explicit ScopedHome(const std::string& path) {
        if (const char* home = std::getenv("HOME")) saved_ = home;
        std::filesystem::create_directories(path);
        ::setenv("HOME", path.c_str(), 1);
    }
    ~ScopedHome() {
        if (saved_)
            ::setenv("HOME", saved_->c_str(), 1);
        else
            ::unsetenv("HOME");
    }
    ScopedHome(const ScopedHome&) = delete;
    ScopedHome& operator=(const ScopedHome&) = delete;

private:
    std::optional<std::string> saved_;
};

struct HistoryHarness {
    HistoryHarness() {
        telemetry.telemetry.setConsent(true, false);
        telemetry.analytics.events.clear();
    }

    telemetry_testing::TelemetryHarness telemetry;
    ScopedHome home{telemetry.scratch.path() + "/home"};
    QueuedExecutor executor;
    OperationLock lock{[](std::string_view) {}};
    std::unique_ptr<CleanupCoordinator> cleanup = session_testing::makeTestCleanup(lock, executor);
    session_testing::TestSession session{executor, *cleanup, telemetry.defaults, telemetry.telemetry,
                                         ScanHistory::directory()};
    NotificationCenter notifications{QtMainThreadExecutor::shared()};
    std::unique_ptr<HistoryView> view = std::make_unique<HistoryView>(HistoryView::Services{
        .session = session,
        .navigation = session.navigation,
        .cleanup = *cleanup,
        .telemetry = telemetry.telemetry,
        .notifications = notifications,
    });

    // Runs the session's posted work until the scan has been applied.
    bool scan(const std::string& folder) {
        session.startScan(FileURL(folder, true));
        return test::waitUntil(
            [&] {
                executor.runPending();
                return !session.isScanning.get();
            },
            20000);
    }

    // The feature actions sent, as "action" or "action compatible=<flag>".
    std::vector<std::string> featureActions() const {
        std::vector<std::string> actions;
        for (const auto& event : telemetry.analytics.events) {
            if (event.name != "feature_action") continue;
            std::string text = *event.properties.at("action").textValue();
            if (auto found = event.properties.find("compatible"); found != event.properties.end())
                text += std::string(" compatible=") + (*found->second.flagValue() ? "true" : "false");
            text = *event.properties.at("feature").textValue() + " " + text;
            actions.push_back(text);
        }
        return actions;
    }
};

// The Text showing exactly this text below the widget; null when there is none.
inline Text* findText(const QWidget* root, const QString& text) {
    for (Text* candidate : root->findChildren<Text*>()) {
        if (candidate->text() == text && candidate->isVisibleTo(root->window())) return candidate;
    }
    return nullptr;
}

}  // namespace sorvel::history_testing
