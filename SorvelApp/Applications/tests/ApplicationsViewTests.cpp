// The Applications screen on a fixture applications folder: the inventory and its notice, the selection rules, the
// sizes measured one bundle at a time, the search, the sort and the check boxes, the requested app, a revision
// during a cleanup, and the screen's states photographed in light and dark under build/screenshots/apps/.
#include "SorvelApp/Applications/AdministratorCard.h"
#include "SorvelApp/Applications/Logic/AppUninstallPresentation.h"
#include "SorvelApp/Applications/ApplicationsListColumn.h"
#include "SorvelApp/Applications/ApplicationsView.h"
#include "SorvelApp/Applications/Logic/InventoryAbsentRoots.h"
#include "SorvelApp/Controllers/AppLeftoversController.h"
#include "SorvelApp/Controllers/SkippedFolders.h"
#include "SorvelApp/DesignSystem/SorvelButton.h"
#include "SorvelApp/DesignSystem/SorvelCheckBox.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Shared/Logic/Notifications.h"
#include "SorvelApp/Session/Logic/tests/ScanSessionTestSupport.h"
#include "SorvelApp/Telemetry/Logic/tests/TelemetryTestSupport.h"
#include "SorvelApp/tests/AppTestSupport.h"
#include "SorvelScanner/Cleanup/CleanupCoordinator.h"
#include "SorvelScanner/Cleanup/OperationLock.h"
#include "SorvelApp/Toolkit/Environment.h"
#include "SorvelApp/Toolkit/PlainButton.h"
#include "SorvelScanner/Applications/ApplicationInventory.h"
#include "SorvelScanner/Applications/SorvelAdminHelper.h"
#include "platform/PathComponents.h"
#include "platform/PropertyListValue.h"
#include "platform/tests/ScratchFolder.h"
#include "SorvelApp/Toolkit/QtMainThreadExecutor.h"

#include <QtTest/QTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>

#include <gtest/gtest.h>

namespace sorvel {
namespace {

// An applications folder with four bundles: two plain apps, this application's own, one without an identifier.
struct AppsFolder {
    // Declared before root, whose initializer already calls scratch.folder(); members are
    // initialized in declaration order, so swapping the two would use the scratch folder before it
    // exists.
    testing::ScratchFolder scratch;
    std::string root = scratch.folder("Applications");

    // The four program sizes are far apart and don't follow the alphabet, so a sort by size gives
    // one possible order, Beacon, Atlas, Sorvel, Quiet, that can't be confused with the order by
    // name. Tests also rely on there being four apps.
    AppsFolder() {
        bundle("Atlas.app", "com.example.atlas", "2.4", 30'000);
        bundle("Beacon.app", "org.maps.beacon", "1.0", 120'000);
        bundle("Sorvel.app", "local.sorvel.app", "3.1", 10'000);
        // Without an identifier the plist gets no CFBundleIdentifier key. The "Unknown identifier"
        // detail and the disabled check box in the view test come from this bundle.
        bundle("Quiet.app", std::nullopt, "0.9", 2'000);
    }

    // Writes a real bundle to disk: an XML Info.plist and a program of the given number of bytes.
    // The plist adds to the total, so a measured size is compared as "at least" these bytes. Tests
    // may call it after construction to install another app between two refreshes.
    void bundle(const std::string& name, const std::optional<std::string>& identifier, const std::string& version,
                std::size_t bytes) const {
        PropertyListValue::Dictionary keys{{"CFBundleShortVersionString", PropertyListValue(version)}};
        if (identifier) keys.emplace("CFBundleIdentifier", PropertyListValue(*identifier));
        scratch.file("Applications/" + name + "/Contents/Info.plist",
                     PropertyListValue(std::move(keys)).serialized(PropertyListValue::Format::xml));
        scratch.file("Applications/" + name + "/Contents/MacOS/" + name, std::string(bytes, 'x'));
    }
    // The full path is also the key the controller uses for the selection, the sizes and the
    // checked apps, so expectations compare against this value.
    std::string path(const std::string& name) const { return root + "/" + name; }
};

// Wires the real list controller, uninstall controller and view to one queued executor and one
// cleanup coordinator. Work posted to that executor waits until a test calls until() or
// executor.runPending(), which lets a test look at the state before the work has run. The folder
// is read only during construction.
struct ApplicationsHarness {
    explicit ApplicationsHarness(const AppsFolder& folder, SorvelAdminHelper* helper = nullptr,
                                 ApplicationsController::SizeReader measure = ApplicationsController::measuredSize,
                                 bool withLeftovers = false) {
        telemetry.telemetry.setConsent(true, false);
        if (withLeftovers) {
            AppLeftoversController::Environment environment;
            environment.runningOwners = [] { return std::set<std::string>{}; };
            // Background work runs inline on the caller, so the leftovers scan needs no second
            // thread in a test.
            environment.background = [](std::function<void()> job) { job(); };
            leftovers = std::make_unique<AppLeftoversController>(FileURL(folder.scratch.path() + "/home", true),
                                                                 std::vector<FileURL>{FileURL(folder.root, true)},
                                                                 executor, environment);
        }
        // Drops whatever the setup recorded so far, the consent change included, so that events()
        // reports what the controllers and the view do from here on.
        telemetry.analytics.events.clear();
        auto list = std::make_unique<ApplicationsController>(ApplicationsController::Services{
            .executor = executor,
            .defaults = telemetry.defaults,
            .skippedFolders = skippedFolders,
            .telemetry = telemetry.telemetry,
            .notifications = notifications,
            .cleanup = *cleanup,
            .inventoryRoots = std::vector<FileURL>{FileURL(folder.root, true)},
            .runningApplications = [] { return std::vector<RunningApplication>{}; },
            .measureBundle = std::move(measure),
        });
        // Takes a reference to *list while this function still owns it. Moving the unique_ptr into
        // the view afterwards hands over ownership but leaves the controller at the same address,
        // so the reference stays valid. Building the uninstall controller after that move would
        // dereference an empty pointer.
        auto uninstall = std::make_unique<AppUninstallController>(AppUninstallController::Services{
            .executor = executor,
            .telemetry = telemetry.telemetry,
            .cleanup = *cleanup,
            .applications = *list,
            .adminHelper = helper,
        });
        // The view takes ownership of both controllers, but gets the leftovers controller as a
        // plain pointer that is null unless the harness was made with leftovers. The harness keeps
        // that one alive.
        view = std::make_unique<ApplicationsView>(ApplicationsView::Services{
            .controller = std::move(list),
            .uninstall = std::move(uninstall),
            .cleanup = *cleanup,
            .telemetry = telemetry.telemetry,
            .adminHelper = helper,
            .leftovers = leftovers.get(),
        });
    }

    ApplicationsController& controller() { return view->controller(); }
    // Runs posted work until the condition holds.
    bool until(const std::function<bool()>& condition) {
        // The queue is drained before each check, because the condition usually depends on work
        // that was posted but has not run.
        return test::waitUntil([&] {
            executor.runPending();
            return condition();
        });
    }
    // Reads the folder again and waits for the refreshing flag to drop. Tests assert on the
    // result, since the expectations that follow would otherwise look at an older list.
    bool refreshed() {
        controller().refreshInventory();
        return until([&] { return !controller().refreshing.get(); });
    }
    // Flattens each event with the given name to "key=value " pairs, leaving out platform and
    // schema_version so that expectations hold just the properties under test. An inspection reads
    // "action=inspect feature=applications ". The space after each pair matters in searches:
    // "result_count=2 " does not match "result_count=20 ".
    std::vector<std::string> events(std::string_view name) const {
        std::vector<std::string> found;
        for (const auto& event : telemetry.analytics.events) {
            if (event.name != name) continue;
            std::string text;
            for (const auto& [key, value] : event.properties) {
                if (key == "platform" || key == "schema_version") continue;
                text += key + "=";
                if (const auto* t = value.textValue()) text += *t;
                if (const auto n = value.numberValue()) text += std::to_string(*n);
                text += " ";
            }
            found.push_back(text);
        }
        return found;
    }

    // The members below borrow from the ones above: skippedFolders needs the defaults and the
    // executor, cleanup needs the lock. Keep the order, as it decides both construction and,
    // reversed, destruction.
    telemetry_testing::TelemetryHarness telemetry;
    session_testing::TemporaryHome home;
    QueuedExecutor executor;
    SkippedFolders skippedFolders{telemetry.defaults, executor};
    OperationLock lock{[](std::string_view) {}};
    std::unique_ptr<CleanupCoordinator> cleanup = session_testing::makeTestCleanup(lock, executor);
    // Uses the Qt main thread's executor and not the queued one, so a posted notification is
    // delivered by test::processEvents() and not by executor.runPending().
    NotificationCenter notifications{QtMainThreadExecutor::shared()};
    std::unique_ptr<AppLeftoversController> leftovers;
    // Comes last so that it is destroyed first, while the coordinator, the notifications and the
    // leftovers controller it refers to still exist.
    std::unique_ptr<ApplicationsView> view;
};

// Keeps the order of the input, so a comparison checks the sorting as well as the contents.
std::vector<std::string> listedNames(const std::vector<InstalledApplication>& apps) {
    std::vector<std::string> result;
    for (const auto& app : apps) result.push_back(app.name);
    return result;
}

// One harness walks through the selection rules in turn, and each step starts from the folder and
// the selection the previous one left: four apps, then three without Atlas, then Quiet and Sorvel.
TEST(ApplicationsControllerTest, RefreshListsTheFolderAndKeepsOrChoosesTheSelection) {
    AppsFolder folder;
    ApplicationsHarness h(folder);
    auto& c = h.controller();
    ASSERT_TRUE(h.refreshed());
    EXPECT_EQ(listedNames(c.apps.get()), (std::vector<std::string>{"Atlas", "Beacon", "Quiet", "Sorvel"}));
    EXPECT_EQ(c.message.get(), std::nullopt);
    EXPECT_EQ(c.selected.get(), folder.path("Atlas.app"));  // the first by name
    EXPECT_EQ(c.apps->at(0).version, "2.4");

    c.select(folder.path("Beacon.app"));
    std::filesystem::remove_all(folder.path("Atlas.app"));
    ASSERT_TRUE(h.refreshed());
    EXPECT_EQ(c.selected.get(), folder.path("Beacon.app"));  // still installed: stays

    std::filesystem::remove_all(folder.path("Beacon.app"));
    // Has to come before the refresh. Quiet and Sorvel are still installed, so without this call
    // the refresh could choose the first by name, as the first refresh did with Atlas.
    c.suppressAutomaticSelection();
    ASSERT_TRUE(h.refreshed());
    EXPECT_EQ(c.selected.get(), std::nullopt);  // removed, and nothing chosen by itself after an uninstall

    // An app another screen asks for wins over the selection; one not installed is ignored.
    h.notifications.post(Notifications::ShowApplication{FileURL(folder.path("Sorvel.app"), true)});
    test::processEvents();
    EXPECT_EQ(c.selected.get(), folder.path("Sorvel.app"));
    // The request outlasts a selection made after it: Quiet is chosen here, yet the next refresh
    // goes back to Sorvel.
    c.select(folder.path("Quiet.app"));
    ASSERT_TRUE(h.refreshed());
    EXPECT_EQ(c.selected.get(), folder.path("Sorvel.app"));
    // Two actions match the two select() calls in this test. The selection also changed through
    // refreshes and through the request, and those changes add no action.
    EXPECT_EQ(h.events("feature_action"), (std::vector<std::string>{"action=inspect feature=applications ",
                                                                    "action=inspect feature=applications "}));
    // The last finished operation is the latest refresh. It counts two results because Atlas and
    // Beacon were deleted from the original four.
    const std::string finished = h.events("operation_finished").back();
    EXPECT_NE(finished.find("result_count=2 "), std::string::npos) << finished;
    EXPECT_NE(finished.find("status=succeeded "), std::string::npos) << finished;
}

// Roots this system never has leave the coverage; one that is there and cannot be read stays in it.
TEST(InventoryAbsentRootsTest, AbsentRootsLeaveTheCoverageUnreadableOnesStay) {
    // Runs the scan and the filter directly, without a controller, on the three kinds of root
    // alone and then together.
    AppsFolder folder;
    const FileURL absent(folder.scratch.path() + "/Missing", true);
    const FileURL unreadable(folder.scratch.path() + "/Broken.app", true);  // a bundle without its Info.plist
    folder.scratch.file("Broken.app/Contents/MacOS/Broken", "x");
    const FileURL readable(folder.root, true);
    using State = CoverageState;
    // The expected coverage lists the roots that remain, in the order they were given, with paths
    // relative to the scratch folder.
    struct Case {
        std::vector<FileURL> roots;
        std::vector<std::pair<std::string, State>> coverage;
        bool complete;
    };
    // An absent root alone leaves an empty coverage that still counts as complete. In the combined
    // case it disappears as well, but the unreadable root keeps the result incomplete even though
    // the applications folder was measured.
    const std::vector<Case> cases = {
        {{absent}, {}, true},
        {{unreadable}, {{"/Broken.app", State::unavailable}}, false},
        {{readable}, {{"/Applications", State::measured}}, true},
        {{absent, unreadable, readable},
         {{"/Broken.app", State::unavailable}, {"/Applications", State::measured}},
         false},
    };
    for (const Case& each : cases) {
        // The filter edits the scan's result in place and needs the same roots the scan was given.
        ApplicationInventoryResult result = ApplicationInventory::scan(each.roots, {});
        InventoryAbsentRoots::leaveOut(result, each.roots);
        std::vector<std::pair<std::string, State>> coverage;
        // Cutting the scratch folder's length off the front turns "<scratch>/Applications" into
        // "/Applications", so the expectations don't depend on where the scratch folder lies.
        for (const ScanCoverage& entry : result.coverage)
            coverage.emplace_back(
                std::string(PathComponents::trimmed(entry.url.path)).substr(folder.scratch.path().size()), entry.state);
        EXPECT_EQ(coverage, each.coverage) << each.roots.size();
        EXPECT_EQ(result.complete(), each.complete) << each.roots.size();
    }
}

TEST(ApplicationsControllerTest, AnAbsentRootIsNoGapAnUnreadableOneIsAndARevisionDuringACleanupWaitsForIt) {
    AppsFolder folder;
    // Removed before the harness is built, so its one inventory root is absent at the first
    // refresh.
    std::filesystem::remove_all(folder.root);
    ApplicationsHarness h(folder);
    auto& c = h.controller();
    ASSERT_TRUE(h.refreshed());
    EXPECT_TRUE(c.apps->empty());
    // An empty list without a notice: a missing folder does not count as something that could not
    // be read.
    EXPECT_EQ(c.message.get(), std::nullopt);
    // The folder is there again, with one bundle whose Info.plist cannot be read.
    folder.scratch.file("Applications/Broken.app/Contents/MacOS/Broken", "x");
    ASSERT_TRUE(h.refreshed());
    EXPECT_TRUE(c.apps->empty());
    // The list is just as empty as before, but now the notice says it is partial. This is the
    // difference between an absent root and an unreadable bundle.
    EXPECT_EQ(c.message.get(), std::string(ApplicationsController::partialText));
    EXPECT_EQ(c.selected.get(), std::nullopt);

    // A new folder and harness are needed because the first controller has already listed its
    // apps, and the next step is about one that has not.
    AppsFolder again;
    ApplicationsHarness second(again);
    // Never listed: a cleanup elsewhere reads nothing; the first showing will.
    second.cleanup->outcomes.notify(CleanupOutcome{.entries = {{FileURL("/x"), CleanupStatus::deleted, "", 0}}});
    // Runs anything the outcome may have posted, so the checks below show that no refresh was
    // started and not merely that one is still queued.
    second.executor.runPending();
    EXPECT_FALSE(second.controller().refreshing.get());
    EXPECT_TRUE(second.controller().apps->empty());
    ASSERT_TRUE(second.refreshed());
    // Installed before the operation begins and not yet listed. It makes an old list of four
    // distinguishable from a new list of five.
    again.bundle("Comet.app", "com.example.comet", "1.2", 1'000);
    auto token = second.cleanup->beginExternalOperation("Working");
    ASSERT_TRUE(token);
    // A cleanup elsewhere removed something: the list may be stale. Nothing moves for one that removed nothing.
    second.cleanup->outcomes.notify(CleanupOutcome{.entries = {{FileURL("/x"), CleanupStatus::blocked, "", 0}}});
    // The blocked outcome leaves the revision at 1; the deleted one that follows raises it to 2.
    EXPECT_EQ(second.controller().inventoryRevision.get(), 1);
    second.cleanup->outcomes.notify(CleanupOutcome{.entries = {{FileURL("/x"), CleanupStatus::deleted, "", 0}}});
    EXPECT_EQ(second.controller().inventoryRevision.get(), 2);
    second.executor.runPending();
    EXPECT_FALSE(second.controller().refreshing.get());  // nothing read while files are being removed
    // Comet is already on disk, so a count of four proves that the folder was not read again while
    // the operation holds the lock.
    EXPECT_EQ(second.controller().apps->size(), 4u);
    // Ending the operation releases the waiting refresh. The test does not call refreshInventory()
    // here, yet the list must reach five apps.
    second.cleanup->endExternalOperation(*token);
    EXPECT_TRUE(second.until([&] { return second.controller().apps->size() == 5; }));
}

TEST(ApplicationsControllerTest, MeasuresUnmeasuredBundlesOneAtATimeWhileActiveButNotTheSelectedOne) {
    AppsFolder folder;
    std::vector<std::string> measured;
    // Notes the bundle's name and then measures as usual, so the test sees both the order of the
    // calls and real sizes. The lambda refers to the vector above, which is declared before the
    // harness and so outlives it.
    ApplicationsHarness h(folder, nullptr, [&](const FileURL& bundle, const auto& exclusions, std::stop_token stop) {
        measured.push_back(bundle.lastPathComponent());
        return ApplicationsController::measuredSize(bundle, exclusions, stop);
    });
    auto& c = h.controller();
    ASSERT_TRUE(h.refreshed());
    // Gives measuring a chance to start before the next line expects that it has not.
    h.executor.runPending();
    EXPECT_TRUE(c.sizes->empty());  // inactive: nothing measured
    c.setActive(true);
    // The selected app's size comes from its own inspection, not from the list's measuring.
    ASSERT_TRUE(h.until([&] { return c.sizes->size() == 4; }));
    // Three bundles were measured for four known sizes; Atlas is missing here because it is the
    // selected app. The order is the list's order by name.
    EXPECT_EQ(measured, (std::vector<std::string>{"Beacon.app", "Quiet.app", "Sorvel.app"}));
    EXPECT_GE(c.sizes->at(folder.path("Beacon.app")), 120'000);
    EXPECT_GE(c.sizes->at(folder.path("Atlas.app")), 30'000);

    // Sorted from large to small: Beacon with 120,000 bytes, Atlas with 30,000, Sorvel with 10,000
    // and Quiet with 2,000.
    c.setSortOrder("size");
    EXPECT_EQ(listedNames(c.visibleApps()), (std::vector<std::string>{"Beacon", "Atlas", "Sorvel", "Quiet"}));
    // The chosen order is also written to the defaults, under this key.
    EXPECT_EQ(h.telemetry.defaults.stringForKey("applicationsSort"), "size");
}

// No inspection runs while the leftovers are shown, so the list measures the selected app as well; going back to
// the app list after the size arrived changes nothing.
TEST(ApplicationsControllerTest, WhileTheLeftoversShowTheSelectedAppIsMeasuredWithTheList) {
    AppsFolder folder;
    std::vector<std::string> measured;
    ApplicationsHarness h(folder, nullptr, [&](const FileURL& bundle, const auto& exclusions, std::stop_token stop) {
        measured.push_back(bundle.lastPathComponent());
        return ApplicationsController::measuredSize(bundle, exclusions, stop);
    });
    auto& c = h.controller();
    // Set before the refresh and before the list becomes active, so the leftovers are already
    // showing when measuring begins.
    c.showLeftovers(true);
    ASSERT_TRUE(h.refreshed());
    // Atlas is selected although the leftovers are showing. Without this precondition the test
    // would not prove anything about measuring the selected app.
    ASSERT_EQ(c.selected.get(), folder.path("Atlas.app"));
    c.setActive(true);
    ASSERT_TRUE(h.until([&] { return c.sizes->size() == 4; }));
    // Four names, with Atlas first, where the test above expects three without it.
    EXPECT_EQ(measured, (std::vector<std::string>{"Atlas.app", "Beacon.app", "Quiet.app", "Sorvel.app"}));
    EXPECT_GE(c.sizes->at(folder.path("Atlas.app")), 30'000);
}

TEST(ApplicationsViewTest, TheListFollowsSearchSortAndCheckBoxes) {
    AppsFolder folder;
    ApplicationsHarness h(folder);
    ApplicationsView& view = *h.view;
    view.resize(1200, 760);
    view.show();
    // Showing the view starts the first listing; the test does not ask for a refresh. The count is
    // checked along with the flag because the flag alone could be down before the listing has
    // begun.
    ASSERT_TRUE(h.until([&] { return !h.controller().refreshing.get() && h.controller().apps->size() == 4; }));
    ApplicationsListColumn& list = *view.listColumn();
    EXPECT_EQ(list.count()->text(), QStringLiteral("4 apps"));
    EXPECT_EQ(view.installedToggle()->text(), QStringLiteral("Installed apps · 4"));
    EXPECT_EQ(list.rowDetail(folder.path("Quiet.app"))->text(), QStringLiteral("Unknown identifier"));
    // An ellipsis stands in for a size that has not been measured.
    EXPECT_EQ(list.rowSize(folder.path("Quiet.app"))->text(), QStringLiteral("…"));
    EXPECT_FALSE(list.checkBox(folder.path("Sorvel.app"))->isEnabled());  // this application's own
    EXPECT_FALSE(list.checkBox(folder.path("Quiet.app"))->isEnabled());
    EXPECT_EQ(list.checkBox(folder.path("Quiet.app"))->toolTip(),
              QStringLiteral("Sorvel can't uninstall this app: it has no bundle identifier."));
    // The detail pane already shows Atlas, the app the first refresh selected by itself.
    EXPECT_EQ(view.detailTitle()->text(), QStringLiteral("Atlas"));
    EXPECT_EQ(view.detailVersion()->text(), QStringLiteral("Version 2.4 · com.example.atlas"));

    // The word "maps" occurs in none of the names, but it does occur in Beacon's identifier,
    // org.maps.beacon, so the match proves that the search covers identifiers.
    QTest::keyClicks(list.search(), QStringLiteral("maps"));
    EXPECT_EQ(list.count()->text(), QStringLiteral("1 app"));
    EXPECT_NE(list.row(folder.path("Beacon.app")), nullptr);
    // A row that is filtered out is looked up as null, so tests must not dereference row() while a
    // search hides the app.
    EXPECT_EQ(list.row(folder.path("Atlas.app")), nullptr);
    list.search()->setText(QStringLiteral("zzz"));
    EXPECT_EQ(list.count()->text(), QStringLiteral("0 apps"));
    EXPECT_TRUE(list.emptyState()->isVisibleTo(&view));
    EXPECT_EQ(list.emptyState()->text(), QStringLiteral("No matching apps."));
    // Brings back the rows for Atlas, Beacon and Quiet, which the steps below use.
    list.search()->clear();

    // QComboBox emits activated only when the user picks an entry, not when the index is set in
    // code, so the test emits the signal itself to stand for the user's choice.
    list.sortMenu()->setCurrentIndex(2);
    emit list.sortMenu()->activated(2);
    EXPECT_EQ(h.controller().sortOrder.get(), "opened");
    // Under this sort order the row's detail line tells when the app was last opened.
    EXPECT_EQ(list.rowDetail(folder.path("Atlas.app"))->text(), QStringLiteral("Not opened recently"));

    // Checking an app hides the leftovers; selecting a row keeps the checked apps.
    QTest::mouseClick(view.leftoversToggle(), Qt::LeftButton);
    // The leftovers pane opens even though this harness was made without a leftovers controller.
    EXPECT_TRUE(view.leftoversDetail()->isVisibleTo(&view));
    QTest::mouseClick(list.checkBox(folder.path("Beacon.app")), Qt::LeftButton);
    EXPECT_EQ(h.controller().bulkApps.get(), (std::set<std::string>{folder.path("Beacon.app")}));
    EXPECT_FALSE(h.controller().showingLeftovers.get());
    QTest::mouseClick(list.row(folder.path("Quiet.app")), Qt::LeftButton);
    EXPECT_EQ(h.controller().selected.get(), folder.path("Quiet.app"));
    EXPECT_EQ(h.controller().bulkApps->size(), 1u);

    // While another operation holds the lock no row, check box or leftovers entry reacts; the search still does.
    auto token = h.cleanup->beginExternalOperation("Working");
    // No events are processed after the operation begins, so the view has to react to the lock at
    // once.
    EXPECT_FALSE(list.row(folder.path("Atlas.app"))->isEnabled());
    EXPECT_FALSE(list.checkBox(folder.path("Atlas.app"))->isEnabled());
    EXPECT_FALSE(list.leftoversEntry()->isEnabled());
    EXPECT_FALSE(view.refreshButton()->isEnabled());
    EXPECT_TRUE(list.search()->isEnabled());
    h.cleanup->endExternalOperation(*token);
}

TEST(ApplicationsViewTest, HomesRevealRequestOpensTheLeftoversOnceAndIsDroppedDuringACleanup) {
    AppsFolder folder;
    // Creates the home that the harness hands to the leftovers controller, so its Library exists
    // before the controller is built.
    folder.scratch.folder("home/Library");
    ApplicationsHarness h(folder, nullptr, ApplicationsController::measuredSize, true);
    ApplicationsView& view = *h.view;
    view.resize(1200, 760);
    view.show();
    ASSERT_TRUE(h.until([&] { return !h.controller().refreshing.get(); }));

    h.leftovers->requestReveal();
    // Read straight after the request: the view consumes it during the call and lowers the flag,
    // so the same request cannot act twice.
    EXPECT_FALSE(h.leftovers->revealRequested.get());
    EXPECT_TRUE(h.controller().showingLeftovers.get());
    EXPECT_TRUE(view.leftoversDetail()->isVisibleTo(&view));

    // The user goes back to the list; the consumed request does not pull them to the leftovers again.
    QTest::mouseClick(view.installedToggle(), Qt::LeftButton);
    // Hiding and showing the view gives it another chance to act on a request. If the flag were
    // still up, the leftovers would open again here.
    view.hide();
    view.show();
    EXPECT_FALSE(h.controller().showingLeftovers.get());

    auto token = h.cleanup->beginExternalOperation("Working");
    ASSERT_TRUE(token);
    h.leftovers->requestReveal();
    EXPECT_FALSE(h.leftovers->revealRequested.get());  // consumed all the same
    EXPECT_FALSE(h.controller().showingLeftovers.get());
    h.cleanup->endExternalOperation(*token);
    // The request made during the operation is dropped and not postponed, so releasing the lock
    // does not open the leftovers.
    EXPECT_FALSE(h.controller().showingLeftovers.get());
}

TEST(ApplicationsViewTest, WithNothingChosenTheEmptyStateReadsAsOneGroup) {
    AppsFolder folder;
    ApplicationsHarness h(folder);
    h.view->resize(1200, 760);
    h.view->show();
    ASSERT_TRUE(h.until([&] { return !h.controller().refreshing.get(); }));
    // Cleared after the first listing has finished, because that listing selects the first app by
    // itself and would undo an earlier clearing.
    h.controller().clearSelection();
    test::processEvents();
    QWidget* empty = h.view->emptyDetail();
    ASSERT_TRUE(empty->isVisibleTo(h.view.get()));
    const auto texts = empty->findChildren<Text*>();
    // Asserted before indexing: the heading and the sentence are taken by position, so an
    // additional Text in this pane would need a change here.
    ASSERT_EQ(texts.size(), 2u);
    // The sentence follows its heading 10 points down, however tall the pane.
    const QRect heading = texts[0]->geometry(), sentence = texts[1]->geometry();
    EXPECT_EQ(texts[0]->text(), QStringLiteral("Choose an app"));
    // QRect::bottom() is the last row inside the rectangle, one less than top plus height. With a
    // heading from 100 and 20 high, bottom is 119; a sentence starting at 130 gives 130 - 119 - 1
    // = 10.
    EXPECT_EQ(sentence.top() - heading.bottom() - 1, 10);
    EXPECT_LT(sentence.bottom(), empty->height() / 2);
}

TEST(ApplicationsScreenshots, StatesInLightAndDark) {
    struct State {
        const char* name;
        std::function<void(ApplicationsHarness&, const AppsFolder&)> prepare;
    };
    // Four states in two color schemes give eight pictures. To add a state, give it a name that is
    // not taken, since the name becomes part of the picture's name.
    const State states[] = {
        {"list", [](ApplicationsHarness&, const AppsFolder&) {}},
        {"no-match", [](ApplicationsHarness& h, const AppsFolder&) { h.controller().setQuery("zzz"); }},
        {"leftovers", [](ApplicationsHarness& h, const AppsFolder&) { h.controller().showLeftovers(true); }},
        {"checked", [](ApplicationsHarness& h,
                       const AppsFolder& folder) { h.controller().setChecked(folder.path("Beacon.app"), true); }},
    };
    for (const State& state : states) {
        for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
            const QString name = QString::fromLatin1(state.name) + (scheme == ColorScheme::dark ? "-dark" : "-light");
            SCOPED_TRACE(name.toStdString());
            // A new folder and harness for each picture, so a query, a checked app or an open
            // leftovers pane does not carry over into the next one.
            AppsFolder folder;
            ApplicationsHarness h(folder);
            ApplicationsView& view = *h.view;
            Environment::setColorScheme(&view, scheme);
            view.resize(1200, 760);
            view.show();
            ASSERT_TRUE(h.until([&] { return h.controller().apps->size() == 4; }));
            h.controller().setActive(true);
            // Waits for the sizes so the pictures show numbers in place of ellipses. The state is
            // prepared after this, which keeps the measuring the same for each picture.
            ASSERT_TRUE(h.until([&] { return h.controller().sizes->size() == 4; }));
            state.prepare(h, folder);
            test::processEvents();
            EXPECT_TRUE(test::saveScreenshot(QStringLiteral("apps"),
                                             test::render(&view, 2.0, SorvelPalette::canvas.resolve(scheme)), name));
            // The list column must stay 276 points wide whatever the state, including no matches
            // and the leftovers.
            EXPECT_EQ(view.listColumn()->width(), 300 - 24);
        }
    }
}

// The statuses are built by hand and given straight to the card, so no helper service is needed to
// reach them.
TEST(ApplicationsScreenshots, AdministratorCardInEachHelperState) {
    using Kind = SorvelAdminHelper::Status::Kind;
    const std::pair<const char*, SorvelAdminHelper::Status> states[] = {
        {"off", {Kind::off, ""}},
        {"awaiting-approval", {Kind::awaitingApproval, ""}},
        {"on", {Kind::on, ""}},
        {"unavailable", SorvelAdminHelper::Status::unavailable(std::string(SorvelAdminHelper::moveText))},
    };
    for (const auto& [name, status] : states) {
        for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
            AdministratorCard card;
            Environment::setColorScheme(&card, scheme);
            card.display(status);
            // The height is taken from the size hint after display(), since the text shown depends
            // on the status.
            card.resize(560, card.sizeHint().height() + 40);
            card.show();
            test::processEvents();
            // Compares against the presentation function, so this checks that the card shows the
            // title chosen for the status and not the wording itself.
            EXPECT_EQ(card.title()->text().toStdString(), administratorCardText(status).title);
            EXPECT_TRUE(test::saveScreenshot(
                QStringLiteral("apps"), test::render(&card, 2.0, SorvelPalette::card.resolve(scheme)),
                QStringLiteral("administrator-%1-%2")
                    .arg(QString::fromLatin1(name), scheme == ColorScheme::dark ? "dark" : "light")));
        }
    }
}

}  // namespace
}  // namespace sorvel
