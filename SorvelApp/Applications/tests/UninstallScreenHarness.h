// The Applications screen over a fixture: an applications folder of real bundles, a temporary home whose Library
// holds their data, the real cleanup engine, running apps the test decides, a quit channel that closes what it asks,
// and an administrator helper whose service state the test sets.
#pragma once

#include "SorvelApp/Applications/ApplicationsView.h"
#include "SorvelApp/Controllers/SkippedFolders.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Session/Logic/tests/ScanSessionTestSupport.h"
#include "SorvelApp/Telemetry/Logic/tests/TelemetryTestSupport.h"
#include "SorvelApp/tests/AppTestSupport.h"
#include "SorvelScanner/Applications/SorvelAdminHelper.h"
#include "SorvelScanner/Cleanup/CleanupCoordinator.h"
#include "SorvelScanner/Cleanup/OperationLock.h"
#include "SorvelScanner/Policy/FilePolicy.h"
#include "SorvelScanner/Uninstall/AppUninstallInspection.h"
#include "platform/tests/CodeSigningFixture.h"
#include "platform/tests/ScratchFolder.h"
#include "SorvelApp/Toolkit/QtMainThreadExecutor.h"

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace sorvel::applications_testing {

// Apps with a cache folder and a preferences file each, in a folder of their own; the home is the test's.
struct AppsWithData {
    session_testing::TemporaryHome home;  // first: everything below lives in it
    testing::ScratchFolder scratch;
    // Relies on scratch being initialized above it.
    std::string root = scratch.folder("Applications");
    // Reads HOME when the struct is built, so the temporary home has to be in place by then.
    // Moving home below this line would point the Library paths at the environment's earlier home.
    std::string library = std::string(std::getenv("HOME")) + "/Library";

    // "Name.app" identified "com.example.<lower name>", with `bytes` of program; its Library data when asked.
    std::string install(const std::string& name, std::size_t bytes = 4000, bool data = true) const {
        // The cast to unsigned char is required because std::tolower is undefined for negative
        // values. "Atlas" becomes "atlas", which gives the identifier com.example.atlas.
        std::string lower = name;
        for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const std::string path = path_(name);
        testing::executableBundle(path, "com.example." + lower, "main", std::string(bytes, 'x'));
        if (data) {
            // The folder and file names carry the bundle identifier, which ties this data to its
            // app. With data false the bundle is installed without them.
            testing::writeBundleFile(library + "/Caches/com.example." + lower + "/blob", std::string(2000, 'c'));
            testing::writeBundleFile(library + "/Preferences/com.example." + lower + ".plist", "prefs");
        }
        return path;
    }
    std::string path_(const std::string& name) const { return root + "/" + name + ".app"; }
    // Takes the lowercase name, unlike install(): cache("atlas") belongs to install("Atlas"). This
    // path and the one for the preferences must stay in step with what install() writes.
    std::string cache(const std::string& lower) const { return library + "/Caches/com.example." + lower; }
    std::string preferences(const std::string& lower) const {
        return library + "/Preferences/com.example." + lower + ".plist";
    }
};

// Built in two steps. The constructor prepares the helper and the cleanup coordinator; make() then
// creates the controllers and the view, and list(), uninstall() and the waiting methods need that
// view. A test usually installs apps, calls make() and open(), selects with inspected(), acts, and
// waits with settled(). Many callbacks capture this object's address, so it must stay where it was
// built, and the folder must outlive it.
class UninstallScreenHarness {
public:
    explicit UninstallScreenHarness(const AppsWithData& folder, bool administrator = false)
        : folder_(folder), administrator_(administrator) {
        telemetry.telemetry.setConsent(true, false);
        telemetry.analytics.events.clear();
        SorvelAdminHelper::ServiceControl control;
        // Looked up at each call, so a test can change helperState halfway through and the helper
        // sees the new value the next time it asks.
        control.state = [this] { return helperState; };
        control.openApprovalSettings = [this] {
            ++approvalPagesOpened;
            return true;
        };
        helper = std::make_unique<SorvelAdminHelper>(
            SorvelAdminHelper::Environment{"/usr/bin/SorvelApp",
                                           "/usr/bin/SorvelApp",
                                           control,
                                           {},
                                           [](const std::string&) { return std::optional<std::string>(); },
                                           {},
                                           {},
                                           [](const std::string&) { return std::optional<std::string>(); }},
            executor);
        // The helper's stand-in removes what it is asked to, as the daemon would after its own checks.
        CleanupCoordinator::PrivilegedRemoval removal;
        // Follows the same helperState as the service control above, so the coordinator and the
        // helper cannot disagree about whether the helper is on.
        removal.isReady = [this] { return helperState == SorvelAdminHelper::ServiceState::enabled; };
        removal.remove = [this](const ReviewedItem& item, const std::string& bundleID) {
            // Recorded as file name and identifier, such as "Atlas.app com.example.atlas", so
            // tests can tell which removals went through the helper.
            helperRemovals.push_back(item.url().lastPathComponent() + " " + bundleID);
            // Really deletes the item, so a later reading of the folder no longer finds the app.
            std::filesystem::remove_all(item.url().path);
            return ProtectedUninstall::Result{ProtectedUninstall::Result::Status::deleted, true, ""};
        };
        removal.applications = FileURL(folder.root, true);
        removal.rootOwner = rootOwner();
        removal.runningAccount = runningAccount();
        cleanup = session_testing::makeTestCleanup(lock, executor, std::move(removal));
    }

    // Passing craft replaces the inspection of the disk with a result the test makes up; left
    // empty, the real inspection runs on the fixture.
    ApplicationsView& make(std::function<AppUninstallInspection(const InstalledApplication&)> craft = {}) {
        auto list = std::make_unique<ApplicationsController>(ApplicationsController::Services{
            .executor = executor,
            .defaults = telemetry.defaults,
            .skippedFolders = skippedFolders,
            .telemetry = telemetry.telemetry,
            .notifications = notifications,
            .cleanup = *cleanup,
            .inventoryRoots = std::vector<FileURL>{FileURL(folder_.root, true)},
            .runningApplications = [this] { return running; },
            .measureBundle = [](const FileURL&, const auto&, std::stop_token) { return std::optional<std::int64_t>(); },
        });
        // Refers to *list, so it has to be built before the pointer is moved into the view below.
        // The controller's address does not change with that move.
        auto uninstall = std::make_unique<AppUninstallController>(AppUninstallController::Services{
            .executor = executor,
            .telemetry = telemetry.telemetry,
            .cleanup = *cleanup,
            .applications = *list,
            .adminHelper = helper.get(),
            .quitChannel = [this](MainThreadTimer&) { return channel(); },
            .inspect =
                [this, craft](const InstalledApplication& app, const std::optional<FileURL>& creativeCloud,
                              const std::vector<InstalledApplication>& installed, const FilePolicy& policy,
                              std::stop_token stop) {
                    if (craft) return craft(app);
                    // Gives the inspection the same applications folder and the same two account
                    // numbers as the removal in the constructor, so both judge ownership alike.
                    AppUninstallInspection::Environment environment;
                    environment.applications = FileURL(folder_.root, true);
                    environment.rootOwner = rootOwner();
                    environment.runningAccount = runningAccount();
                    return AppUninstallInspection::inspect(app, creativeCloud, installed, policy, stop, environment);
                },
            .openHandoff =
                [this](const AppUninstallHandoff& handoff, std::function<void(std::optional<std::string>)> answered) {
                    // The address is recorded even when openFailure is set. The answer arrives
                    // before this call returns and carries the value openFailure has at that
                    // moment.
                    opened.push_back(handoff.url);
                    answered(openFailure);
                },
        });
        view = std::make_unique<ApplicationsView>(ApplicationsView::Services{
            .controller = std::move(list),
            .uninstall = std::move(uninstall),
            .cleanup = *cleanup,
            .telemetry = telemetry.telemetry,
            .adminHelper = helper.get(),
        });
        view->resize(1200, 800);
        return *view;
    }

    // Valid after make(); before that there is no view to ask.
    ApplicationsController& list() { return view->controller(); }
    AppUninstallController& uninstall() { return view->uninstallController(); }

    // Shows the screen, active, with its first inventory read.
    bool open() {
        // The condition needs at least one listed app, so a test with an empty applications folder
        // cannot use this method to wait.
        view->show();
        view->setActive(true);
        return until([&] { return !list().refreshing.get() && !list().apps->empty(); });
    }
    // Runs posted work until the condition holds; a quit poll's sleep ends early only when stopped.
    bool until(const std::function<bool()>& condition) {
        // Queued work runs first because it may stop a quit poll, and the stopped sleep can then
        // be ended in the same round, before the condition is checked.
        return test::waitUntil([&] {
            executor.runPending();
            wakeSleeps(true);
            return condition();
        });
    }
    // Selects the app and waits for its inspection.
    bool inspected(const std::string& path) {
        // Components must have arrived as well, since the measuring flag may be down before the
        // inspection starts. An app whose inspection finds no components would not meet this
        // condition.
        list().select(path);
        return until([&] { return !uninstall().measuring.get() && !uninstall().components->empty(); });
    }
    // Waits until no uninstall, refresh or inspection is left.
    bool settled() {
        // Unlike until() alone, this ends the running sleeps too, so a quit poll moves on to its
        // end. Waking one may post more work, so the queue must also be empty; otherwise another
        // round follows.
        return until([&] {
            wakeSleeps(false);
            return !cleanup->busy.get() && !uninstall().preparation().waiting.get() &&
                   !uninstall().batch().running.get() && !list().refreshing.get() && !uninstall().measuring.get() &&
                   !uninstall().bulkMeasuring.get() && executor.pendingCount() == 0;
        });
    }

    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& app : view->controller().apps.get()) found.push_back(app.name);
        return found;
    }
    // Gives the action's name, followed by a space and the selected count where the event has one:
    // an action "x" with a count of 2 becomes "x 2".
    std::vector<std::string> featureActions() const {
        std::vector<std::string> actions;
        for (const auto& event : telemetry.analytics.events) {
            if (event.name != "feature_action") continue;
            std::string text = *event.properties.at("action").textValue();
            if (auto count = event.properties.find("selected_count"); count != event.properties.end())
                text += " " + std::to_string(*count->second.numberValue());
            actions.push_back(text);
        }
        return actions;
    }

    // The running app that owns `bundle`: it closes when asked.
    void runs(const std::string& bundle, const std::string& identifier) {
        // The process number comes from the current length of the list: the first app gets 4100,
        // the second 4101. Add the apps before any of them quits, so the numbers stay distinct.
        RunningApplication app;
        app.processID = 4100 + static_cast<std::int32_t>(running.size());
        // The file name with its extension, such as "Atlas.app"; this is what ends up in asked.
        // The quit channel dereferences the name and the identifier, so both must be set.
        app.localizedName = FileURL(bundle).lastPathComponent();
        app.bundleIdentifier = identifier;
        app.bundleURL = FileURL(bundle, true);
        running.push_back(app);
    }

    // As the administrator, this tree's owner stands for root and Sorvel runs as another account.
    std::uint32_t rootOwner() const { return administrator_ ? ::getuid() : 4242; }
    // As the administrator, the fixture's files belong to the account that stands for root, and
    // 4243 is a different one. Otherwise the files belong to the running account, and root is a
    // number other than the tree's owner.
    std::uint32_t runningAccount() const { return administrator_ ? 4243 : ::getuid(); }

    telemetry_testing::TelemetryHarness telemetry;
    QueuedExecutor executor;
    SkippedFolders skippedFolders{telemetry.defaults, executor};
    OperationLock lock{[](std::string_view) {}};
    std::unique_ptr<CleanupCoordinator> cleanup;  // with the helper's stand-in
    NotificationCenter notifications{QtMainThreadExecutor::shared()};
    SorvelAdminHelper::ServiceState helperState = SorvelAdminHelper::ServiceState::notRegistered;
    int approvalPagesOpened = 0;
    std::unique_ptr<SorvelAdminHelper> helper;
    std::vector<RunningApplication> running;
    std::vector<std::string> asked;
    // When false, a request to quit is still recorded in asked but the app keeps running, which is
    // how a test plays an app that refuses to close.
    bool closesWhenAsked = true;
    std::vector<std::string> helperRemovals;
    std::vector<std::string> opened;
    // Unset by default; a test sets a text to make the next opening answer with it.
    std::optional<std::string> openFailure;
    // Declared after the helper, the coordinator and the notifications it refers to, so it is
    // destroyed before them.
    std::unique_ptr<ApplicationsView> view;

private:
    // The running apps as the quit channel sees them; asked, they close at once; the poll's sleeps pass at once.
    AppUninstallPreparation::QuitChannel channel() {
        AppUninstallPreparation::QuitChannel quit;
        // An app counts as running for a bundle when its own bundle path lies within it. Apps
        // without a bundle URL are passed over.
        quit.running = [this](const FileURL& bundle) {
            std::vector<CleanupRunningApp> apps;
            for (const auto& app : running)
                if (app.bundleURL && FilePolicy::contains(bundle.path, app.bundleURL->path))
                    apps.push_back({app.processID, *app.localizedName, {*app.bundleIdentifier}, true, app.bundleURL});
            return apps;
        };
        quit.requestQuit = [this](const CleanupRunningApp& app) {
            asked.push_back(app.name);
            if (!closesWhenAsked) return;
            // Matches by process number, so two running copies of one bundle close separately.
            std::erase_if(running, [&](const RunningApplication& item) { return item.processID == app.processID; });
        };
        // Ignores the requested time and keeps the wake callback until wakeSleeps() calls it, so a
        // test decides when the poll goes on and no real time passes.
        quit.sleep = [this](std::chrono::milliseconds, std::stop_token stop, std::function<void()> wake) {
            sleeps_.emplace_back(std::move(stop), std::move(wake));
        };
        return quit;
    }

    // Ends the quit poll's sleeps: all of them, or only the stopped ones.
    void wakeSleeps(bool stoppedOnly) {
        // The list is emptied before anything is woken, because a wake may start the next sleep
        // and append to sleeps_. Looping over the member itself would then use invalid iterators.
        // A sleep added this way waits for the next round.
        auto owed = std::exchange(sleeps_, {});
        for (auto& [stop, wake] : owed) {
            if (stoppedOnly && !stop.stop_requested())
                sleeps_.emplace_back(std::move(stop), std::move(wake));
            else
                wake();
        }
    }

    const AppsWithData& folder_;
    bool administrator_;
    std::vector<std::pair<std::stop_token, std::function<void()>>> sleeps_;
};

// The visible Text below `root` showing exactly `text`; null when there is none.
inline Text* visibleText(const QWidget* root, const QString& text) {
    // Searches children at any depth and returns the first match. Visibility is judged relative to
    // the window, so a text counts when no widget between it and the window is hidden, even if the
    // window itself is not on screen.
    for (Text* candidate : root->findChildren<Text*>())
        if (candidate->text() == text && candidate->isVisibleTo(root->window())) return candidate;
    return nullptr;
}

}  // namespace sorvel::applications_testing
