// Uninstalling several apps in one run, strictly one after another in the caller's order: an app that must quit
// first goes through the batch's own preparation, every other one straight to the cleanup engine. The run is one
// series of the engine's: the outcomes of all apps merge into one, with an entry that says why for every request of
// an app that never started, and the engine announces it; the batch publishes it as its own result too.
//
// Main thread only. The preparation and the engine may answer before the call that started them returns, so the
// steps nest, at most once per app. The batch never deletes anything itself and never retries an app.
#pragma once

#include "SorvelScanner/Uninstall/AppUninstallPreparation.h"
#include "SorvelScanner/Applications/InstalledApplication.h"
#include "SorvelScanner/Cleanup/CleanupCoordinator.h"
#include "SorvelScanner/Cleanup/CleanupOutcome.h"
#include "SorvelScanner/Cleanup/CleanupRequest.h"
#include "platform/Lifetime.h"
#include "platform/Published.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sorvel {

class AppUninstallBatch {
public:
    struct Selection {
        InstalledApplication app;
        std::vector<CleanupRequest> requests;  // one of them removes the bundle itself
        bool needsQuit = false;

        bool operator==(const Selection&) const = default;
    };
    using Completion = std::function<void(const CleanupOutcome& merged)>;

    static constexpr const char* notStartedText = "Not deleted: uninstall stopped before this app started.";

    // Without a preparation the batch makes its own over `cleanup`, quitting through `quit`.
    AppUninstallBatch(CleanupCoordinator& cleanup, std::unique_ptr<AppUninstallPreparation> preparation);
    AppUninstallBatch(CleanupCoordinator& cleanup, AppUninstallPreparation::Quit quit);
    // A batch gone mid-run ends its series, so the engine announces what ran and later runs again.
    ~AppUninstallBatch();
    AppUninstallBatch(const AppUninstallBatch&) = delete;
    AppUninstallBatch& operator=(const AppUninstallBatch&) = delete;

    Published<bool> running{false};
    Published<std::size_t> index{0};  // the app being worked on; equals the apps already finished
    Published<std::size_t> total{0};
    Published<std::string> appName;  // kept after the run
    Published<bool> cancelled{false};
    Published<std::optional<CleanupOutcome>> lastOutcome;

    // Starts when nothing runs, the engine is idle, and every selection is a distinct app with an identifier and a
    // request that removes its bundle, all its requests owned by it. Otherwise changes nothing and never calls back.
    void start(std::vector<Selection> selections, Completion completion);
    // Ends the run after the current app; nothing when idle or already cancelled.
    void cancel();

    AppUninstallPreparation& preparation() { return *preparation_; }

private:
    static bool acceptable(const std::vector<Selection>& selections);
    void runNext();
    void appFinished();
    void preparationStopped(const std::string& text, const std::vector<CleanupRequest>& requests);
    void finish();

    std::unique_ptr<AppUninstallPreparation> preparation_;
    CleanupCoordinator& cleanup_;
    std::vector<Selection> selections_;
    Completion completion_ = [](const CleanupOutcome&) {};
    Lifetime lifetime_;
};

}  // namespace sorvel
