// The Applications screen's state and background work, plain C++: the installed apps with their sizes and last
// use, the search and the order, the selected app, the apps checked for a bulk uninstall, whether the leftovers
// are shown, and the running apps that own bundles. Main thread; the inventory and the bundle sizes are read on
// worker threads and come back through the executor while the controller lives.
#pragma once

#include "SorvelApp/Applications/Logic/ApplicationsListing.h"
#include "SorvelApp/Shared/Logic/NotificationCenter.h"
#include "SorvelScanner/Applications/ApplicationInventoryResult.h"
#include "SorvelScanner/Applications/InstalledApplication.h"
#include "SorvelScanner/RunningApps/RunningApplication.h"
#include "platform/FileURL.h"
#include "platform/Lifetime.h"
#include "platform/MainThreadExecutor.h"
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
#include <utility>
#include <vector>

namespace sorvel {

class CleanupEngine;
struct CleanupOutcome;
class NotificationCenter;
class SkippedFolders;
class SorvelTelemetry;
class UserDefaults;

class ApplicationsController {
public:
    static constexpr std::string_view partialText =
        "Application inventory is partial; some locations were unavailable.";

    using Date = ApplicationsListing::Date;
    using SizeReader = std::function<std::optional<std::int64_t>(
        const FileURL& bundle, const std::vector<std::string>& exclusions, std::stop_token stop)>;

    struct Services {
        MainThreadExecutor& executor;
        // The list order.
        UserDefaults& defaults;
        // What every inventory and measurement leaves out.
        const SkippedFolders& skippedFolders;
        SorvelTelemetry& telemetry;
        // Where the app another screen asked to show arrives.
        NotificationCenter& notifications;
        // Its busy flag (the one-operation lock), the home folder and its outcomes.
        CleanupEngine& cleanup;
        // Where apps are looked for; the default roots when none.
        std::optional<std::vector<FileURL>> inventoryRoots = std::nullopt;
        std::function<std::vector<RunningApplication>()> runningApplications = RunningApplications::list;
        SizeReader measureBundle = measuredSize;
    };

    explicit ApplicationsController(Services services);
    ~ApplicationsController();
    ApplicationsController(const ApplicationsController&) = delete;
    ApplicationsController& operator=(const ApplicationsController&) = delete;

    // Published state, written by the controller only.
    Published<std::vector<InstalledApplication>> apps;  // inventory order
    Published<bool> refreshing{false};
    Published<std::optional<std::string>> message;
    Published<std::optional<std::string>> selected;  // an app's path
    Published<std::string> query;
    Published<std::string> sortOrder;
    Published<std::map<std::string, std::int64_t>> sizes;
    Published<std::map<std::string, Date>> lastOpened;
    Published<bool> showingLeftovers{false};
    Published<std::set<std::string>> bulkApps;
    Published<bool> active{false};
    // Bundle identifiers owned by the running apps, and their bundles' paths.
    Published<std::set<std::string>> runningOwnerIDs;
    Published<std::vector<std::string>> runningBundlePaths;
    // Counts cleanups that removed or may have removed files since the controller was made: the list may be stale.
    Published<std::int64_t> inventoryRevision{0};
    // An application bundle another screen asked this screen to show.
    Published<std::optional<FileURL>> requestedApplicationURL;

    // The list the column shows: searched, then ordered.
    std::vector<InstalledApplication> visibleApps() const;
    std::optional<InstalledApplication> selectedApp() const;
    bool isRunning(const InstalledApplication& app) const;
    bool suppressesAutomaticSelection() const { return suppressAutomaticSelection_; }

    // Reads the installed apps again (nothing while a refresh runs); `done` runs on the main thread after it.
    void refreshInventory(std::function<void()> done = {});
    void refreshRunningOwners();
    // Dates and sizes of the listed apps, one bundle at a time; restarted by every change of the list, the
    // selection or the activity.
    void loadListDetails();

    void setActive(bool active);
    void setQuery(std::string text);
    void setSortOrder(std::string order);
    // The row's action: reports "inspect", hides the leftovers, selects.
    void select(const std::string& path);
    // The check box of a row.
    void setChecked(const std::string& path, bool checked);
    void clearBulkSelection();
    void showLeftovers(bool shown);
    // After an uninstall: nothing selected by a refresh until the user chooses, the other screen's request
    // forgotten, the selection cleared.
    void suppressAutomaticSelection() { suppressAutomaticSelection_ = true; }
    void clearRequestedApplication();
    void clearSelection() { selected = std::nullopt; }
    // A bundle size learnt elsewhere (the selected app's inspection).
    void storeSize(const std::string& path, std::int64_t bytes);
    // A notice under the main row.
    void showMessage(std::string text) { message = std::move(text); }

    // The size of one bundle, measured by a scan of it: nothing when some folder inside could not be read.
    static std::optional<std::int64_t> measuredSize(const FileURL& bundle, const std::vector<std::string>& exclusions,
                                                    std::stop_token stop);
    // The date each app was last used. This system keeps no record of it: every app is undated.
    static std::map<std::string, Date> lastOpenedDates(const std::vector<std::pair<std::string, FileURL>>& apps,
                                                       std::stop_token stop);

private:
    std::vector<std::string> exclusions() const;
    void applyInventory(std::optional<ApplicationInventoryResult> result, const std::optional<Uuid>& operation);
    void chooseSelection();
    void cleanupAnnounced(const CleanupOutcome& outcome);
    void revisionChanged(std::int64_t revision);
    void requestedApplicationChanged(const std::optional<FileURL>& url);
    // Main thread only.
    template <class Work>
    void post(Work work);

    Services services_;
    bool suppressAutomaticSelection_ = false;
    bool revisionPending_ = false;
    bool listed_ = false;
    std::vector<std::function<void()>> refreshWaiters_;
    std::optional<std::stop_source> listDetails_;
    // Ended first in the destructor: answers posted back run only while the controller lives.
    Lifetime lifetime_;
    std::vector<Subscription> subscriptions_;
    NotificationCenter::Observation showObservation_;
    // Jobs read what they were handed and post back through a poster made on the main thread; they are stopped
    // and joined when the controller goes.
    WorkerThreads workers_;
};

}  // namespace sorvel
