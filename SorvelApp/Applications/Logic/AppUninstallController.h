// The selected app's uninstall and the bulk uninstall of the Applications screen, plain C++: the inspection of the
// selected app (its components, which of them are chosen, its vendor hand-off), the uninstall action through the
// cleanup engine or a quit first, the vendor hand-off and its follow-up, and the inspections, choices and run of a
// bulk uninstall. Main thread; inspections and checks run on worker threads and come back through the executor
// while the controller lives. Nothing is deleted here: the engine, the preparation and the batch do that.
#pragma once

#include "SorvelApp/Applications/Logic/AppUninstallPresentation.h"
#include "SorvelApp/Controllers/AdminHelperSetUp.h"
#include "SorvelApp/Uninstall/Logic/BulkUninstallPresentation.h"
#include "SorvelScanner/Cleanup/CleanupRequest.h"
#include "SorvelApp/Applications/Logic/AppUninstallBatch.h"
#include "SorvelScanner/Uninstall/AppUninstallInspection.h"
#include "SorvelScanner/Uninstall/AppUninstallPreparation.h"
#include "SorvelScanner/Uninstall/VendorUninstallResult.h"
#include "platform/Lifetime.h"
#include "platform/MainThreadExecutor.h"
#include "platform/MainThreadTimer.h"
#include "platform/Published.h"
#include "platform/Subscription.h"
#include "platform/Uuid.h"
#include "platform/WorkerThreads.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace sorvel {

class ApplicationsController;
class CleanupCoordinator;
class SorvelAdminHelper;
class SorvelTelemetry;

class AppUninstallController {
public:
    using Inspect = std::function<AppUninstallInspection(
        const InstalledApplication& app, const std::optional<FileURL>& creativeCloud,
        const std::vector<InstalledApplication>& installed, const FilePolicy& policy, std::stop_token stop)>;

    static constexpr std::string_view bulkReason =
        "Explicit bulk uninstall selection. Associated user data may be lost; shared or ambiguous storage is excluded.";
    static constexpr std::string_view knownSizeText =
        "Known bundle size. Checking current contents and associated files…";

    struct Services {
        MainThreadExecutor& executor;
        SorvelTelemetry& telemetry;
        CleanupCoordinator& cleanup;
        // The list, the selected app, the checked apps and the running owners.
        ApplicationsController& applications;
        SorvelAdminHelper* adminHelper = nullptr;
        // How running apps are seen and asked to quit; the desktop's polite request in the application.
        std::function<AppUninstallPreparation::QuitChannel(MainThreadTimer&)> quitChannel = standardOwnerQuitChannel;
        Inspect inspect = standardInspection;
        // Where the Creative Cloud application is, if anywhere.
        std::function<std::optional<FileURL>()> creativeCloud = [] { return std::optional<FileURL>(); };
        // Opens a hand-off's target (an application or a page); `answered` gets the failure's text, or nothing.
        std::function<void(const AppUninstallHandoff&,
                           std::function<void(std::optional<std::string> failure)> answered)>
            openHandoff = [](const AppUninstallHandoff&, std::function<void(std::optional<std::string>)> answered) {
                answered("No application can be opened.");
            };
    };

    explicit AppUninstallController(Services services);
    ~AppUninstallController();
    AppUninstallController(const AppUninstallController&) = delete;
    AppUninstallController& operator=(const AppUninstallController&) = delete;

    // The selected app, written by the controller only.
    Published<bool> measuring{false};
    Published<std::vector<AppComponent>> components;  // bundle first
    Published<std::set<std::string>> selection;  // paths of the components chosen for removal
    Published<std::optional<AppUninstallHandoff>> vendorHandoff;
    Published<std::optional<std::string>> handoffMessage;
    Published<std::optional<std::string>> adminHelperMessage;
    // The app whose vendor uninstaller was opened, and what the last check found.
    Published<std::optional<InstalledApplication>> pendingVendorApp;
    Published<VendorUninstallResult> vendorResult{VendorUninstallResult::present};
    Published<bool> checkingVendor{false};
    Published<std::vector<FileURL>> vendorAssociatedURLs;
    Published<std::optional<std::vector<FileURL>>> vendorLeftovers;
    // The apps checked for a bulk uninstall.
    Published<std::map<std::string, AppUninstallInspection>> bulkInspections;
    Published<BulkUninstallPresentation::Selection> bulkSelection;
    Published<std::map<std::string, std::string>> bulkErrors;
    Published<bool> bulkMeasuring{false};

    AppUninstallPreparation& preparation() { return *preparation_; }
    AppUninstallBatch& batch() { return *batch_; }

    // The selected app: inspected again from scratch; the result applies only while it is the newest run and the
    // app is still selected.
    void measureSelectedApp();
    AppUninstallPresentation presentation(const InstalledApplication& app) const;
    std::string barText(const InstalledApplication& app) const;
    // A selected, unblocked component needs the helper and the helper is not on.
    bool needsAdministratorHelperSetup() const;
    // A component's box: the choice is remembered for the next inspection of the same app.
    void setComponentSelected(const std::string& path, bool selected);

    // The action bar's uninstall: silently nothing unless every check passes at the press.
    void uninstall(const InstalledApplication& app);
    static CleanupRequest uninstallRequest(const AppComponent& component, const InstalledApplication& app,
                                           std::string reason);
    static std::string singleReason(const InstalledApplication& app);
    // "Cancel" while the app is asked to quit.
    void cancelQuitting();
    // The screen went away or became inactive.
    void cancelPendingUninstall();
    // "Cancel" while the engine removes what an uninstall chose.
    void cancelCleanup();
    void setUpAdministratorHelper();
    // The page where the person allows the helper.
    void openApprovalSettings() const;

    // The vendor's own way, opened while the one-operation lock is held; then followed up.
    void startVendorHandoff(const InstalledApplication& app);
    void followUpVendorUninstall();
    void reviewVendorLeftovers();
    void dismissVendorResult() { pendingVendorApp = std::nullopt; }

    // Bulk uninstall.
    void inspectBulkApps();
    bool bulkAppReady(const std::string& path) const;
    std::vector<AppComponent> bulkChosenComponents(const std::string& path) const;
    std::vector<AppComponent> bulkChosenComponents() const;
    bool bulkNeedsAdministrator() const;
    bool bulkReady() const;
    void setBulkSelection(BulkUninstallPresentation::Selection chosen) { bulkSelection = std::move(chosen); }
    void startBulkUninstall();
    void cancelBulkUninstall() { batch_->cancel(); }

    static AppUninstallInspection standardInspection(const InstalledApplication& app,
                                                     const std::optional<FileURL>& creativeCloud,
                                                     const std::vector<InstalledApplication>& installed,
                                                     const FilePolicy& policy, std::stop_token stop);

private:
    struct BulkRun;
    std::optional<InstalledApplication> selectedApp() const;
    bool helperOn() const;
    bool needsQuit(const InstalledApplication& app) const;
    void uninstallFinished();
    void bulkUninstallFinished();
    void inspectNextBulkApp(const std::shared_ptr<BulkRun>& run);
    void finishHandoff(const OperationLock::Token& token, std::optional<std::string> failure,
                       const InstalledApplication& app);
    // Main thread only.
    template <class Work>
    void post(Work work);

    Services services_;
    MainThreadTimer timer_;
    std::unique_ptr<AppUninstallPreparation> preparation_;
    std::unique_ptr<AppUninstallBatch> batch_;
    std::set<std::string> deselected_;
    std::optional<std::string> measuredAppID_;
    Uuid measurementGeneration_ = Uuid::random();
    Uuid bulkGeneration_ = Uuid::random();
    std::optional<std::stop_source> measureStop_;
    std::optional<std::stop_source> bulkStop_;
    // Ended first in the destructor: answers posted back run only while the controller lives.
    Lifetime lifetime_;
    AdminHelperSetUp helperSetUp_{services_.adminHelper,
                                  [this](std::optional<std::string> text) { adminHelperMessage = std::move(text); }};
    std::vector<Subscription> subscriptions_;
    // Jobs read what they were handed and post back through a poster made on the main thread; they are stopped
    // and joined when the controller goes.
    WorkerThreads workers_;
};

}  // namespace sorvel
