// The leftovers screen over a fixture home: what removed apps left in its Library, the real finder and measurements
// run in place of the controller's workers, and the real cleanup engine, whose outcomes the controller follows as
// the application wires it.
#pragma once

#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Session/Logic/tests/ScanSessionTestSupport.h"
#include "SorvelApp/Telemetry/Logic/tests/TelemetryTestSupport.h"
#include "SorvelApp/Uninstall/AppLeftoversView.h"
#include "SorvelApp/tests/AppTestSupport.h"
#include "SorvelScanner/Applications/tests/ApplicationsFixture.h"
#include "SorvelApp/Controllers/AppLeftoversController.h"
#include "platform/MainThreadExecutor.h"

#include <chrono>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace sorvel::uninstall_testing {

struct LeftoversHarness {
    LeftoversHarness() {
        tree.folder("home/Library");
        tree.folder("Applications");
        telemetry.telemetry.setConsent(true, false);
        telemetry.analytics.events.clear();
        AppLeftoversController::Environment environment;
        environment.runningOwners = [] { return std::set<std::string>{}; };
        environment.exclusions = [this] { return exclusions; };
        environment.background = [](std::function<void()> job) { job(); };
        environment.find = [this](const AppLeftoversController::SearchInputs& inputs, std::stop_token stop) {
            if (findFails) throw std::runtime_error("inventory unreadable");
            return AppLeftoversController::findLeftovers(inputs, {}, stop);
        };
        leftovers = std::make_unique<AppLeftoversController>(
            tree.url("home", true), std::vector<FileURL>{tree.url("Applications", true)}, executor, environment);
        leftovers->followCleanups(*cleanup);
    }

    // A file a removed app left at home/Library/<relative>, its top item in the Library folder not used for a month.
    void leave(const std::string& relative, std::size_t bytes) {
        tree.file("home/Library/" + relative, std::string(bytes, 'x'));
        const auto now = std::chrono::system_clock::now();
        testing::age(tree / ("home/Library/" + relative), now, 30);
        const auto slash = relative.find('/', relative.find('/') + 1);
        if (slash != std::string::npos) testing::age(tree / ("home/Library/" + relative.substr(0, slash)), now, 30);
    }

    AppLeftoversView& makeView(std::set<std::string> known = {}) {
        view = std::make_unique<AppLeftoversView>(
            AppLeftoversView::Services{
                .leftovers = *leftovers,
                .cleanup = *cleanup,
                .telemetry = telemetry.telemetry,
                .reveal = [this](const FileURL& url) { revealed.push_back(url.path); },
            },
            std::move(known));
        view->resize(760, 720);
        return *view;
    }

    // Runs posted work until no search, measurement or cleanup is left, then the view's one redraw after it.
    bool settle() {
        const bool settled = test::waitUntil(
            [&] {
                executor.runPending();
                return executor.pendingCount() == 0 && !cleanup->busy.get() && !leftovers->loading.get() &&
                       !leftovers->measuring.get();
            },
            20000);
        test::processEvents();
        return settled;
    }

    std::string path(const std::string& relative) const { return tree / ("home/Library/" + relative); }

    // The "feature_action" events as "feature action selected_count".
    std::vector<std::string> featureActions() const {
        std::vector<std::string> actions;
        for (const auto& event : telemetry.analytics.events) {
            if (event.name != "feature_action") continue;
            std::string text =
                *event.properties.at("feature").textValue() + " " + *event.properties.at("action").textValue();
            if (auto count = event.properties.find("selected_count"); count != event.properties.end())
                text += " " + std::to_string(*count->second.numberValue());
            actions.push_back(text);
        }
        return actions;
    }

    testing::ReviewTree tree;
    testing::ScopedHome home{tree / "home"};
    telemetry_testing::TelemetryHarness telemetry;
    QueuedExecutor executor;
    OperationLock lock{[](std::string_view) {}};
    std::unique_ptr<CleanupCoordinator> cleanup = session_testing::makeTestCleanup(lock, executor);
    std::vector<std::string> exclusions;  // the skipped folders
    bool findFails = false;
    std::unique_ptr<AppLeftoversController> leftovers;
    std::vector<std::string> revealed;
    std::unique_ptr<AppLeftoversView> view;
};

// The visible Text showing exactly this text below the widget; null when there is none.
inline Text* findText(const QWidget* root, const QString& text) {
    for (Text* candidate : root->findChildren<Text*>())
        if (candidate->text() == text && candidate->isVisibleTo(root->window())) return candidate;
    return nullptr;
}

}  // namespace sorvel::uninstall_testing
