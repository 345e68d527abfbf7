// The selected app's inspection and uninstall, and the bulk uninstall, on the Applications screen over real bundles
// and Library data: what the detail pane shows, the button pressed, what the engine removed and what the screen does
// afterwards; the quit first for a running app; the administrator helper; the vendor hand-off and its follow-up.
#include "SorvelApp/Applications/ApplicationComponents.h"
#include "SorvelApp/Applications/ApplicationFootprint.h"
#include "SorvelApp/Applications/ApplicationUpdates.h"
#include "SorvelApp/Applications/BulkUninstallPanel.h"
#include "SorvelApp/Applications/UninstallActionBar.h"
#include "SorvelApp/Applications/VendorResultPanel.h"
#include "SorvelApp/DesignSystem/SorvelButton.h"
#include "SorvelApp/DesignSystem/SorvelCheckBox.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/Toolkit/Animation.h"
#include "SorvelApp/Toolkit/Environment.h"
#include "SorvelApp/Toolkit/QtText.h"
#include "SorvelApp/Toolkit/ScrollView.h"
#include "SorvelApp/Toolkit/ScrollWithFooter.h"
#include "SorvelApp/Uninstall/AppBulkUninstallView.h"
#include "SorvelApp/Applications/AdministratorCard.h"
#include "SorvelScanner/Applications/FileFlagBits.h"
#include "platform/SharedFormatters.h"

#include "UninstallScreenHarness.h"

#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>

#include <gtest/gtest.h>

namespace sorvel {
namespace {

using applications_testing::AppsWithData;
using applications_testing::UninstallScreenHarness;
namespace fs = std::filesystem;

// Reduces the components to their titles in the given order, so one comparison checks both which
// were found and how they are sorted.
std::vector<std::string> componentTitles(const std::vector<AppComponent>& components) {
    std::vector<std::string> titles;
    for (const auto& component : components) titles.push_back(component.title);
    return titles;
}

TEST(AppUninstallScreen, InspectsTheSelectedAppAndRemembersWhatWasUnchecked) {
    AppsWithData folder;
    const std::string atlas = folder.install("Atlas", 6000);
    const std::string beacon = folder.install("Beacon");
    UninstallScreenHarness h(folder);
    ApplicationsView& view = h.make();
    ASSERT_TRUE(h.open());
    AppUninstallController& u = h.uninstall();
    ASSERT_TRUE(h.inspected(atlas));
    // The order matters beyond this line: the bundle comes first and the cache second, and the
    // boxes below are picked by the same indexes.
    EXPECT_EQ(componentTitles(u.components.get()),
              (std::vector<std::string>{"Atlas.app", "com.example.atlas", "com.example.atlas.plist"}));
    EXPECT_EQ(u.selection->size(), 3u);
    EXPECT_EQ(view.components()->count()->text(), QStringLiteral("3 selected"));
    // The selected app is copied out of its optional, so later changes of the selection do not
    // affect it.
    const auto app = *h.list().selectedApp();
    EXPECT_EQ(u.presentation(app).kind, AppUninstallPresentation::Kind::ready);
    EXPECT_EQ(view.actionBar()->button()->text(), QStringLiteral("Uninstall Atlas"));
    EXPECT_TRUE(view.actionBar()->button()->isEnabled());
    // isVisibleTo() asks whether the widget would show if the view did, so the answer does not
    // depend on a window being on screen.
    EXPECT_TRUE(view.actionBar()->warning()->isVisibleTo(&view));
    EXPECT_GE(h.list().sizes->at(atlas), 6000);  // the bundle's size, learnt from its inspection
    const auto boxes = view.components()->boxes();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_FALSE(boxes[0]->isEnabled());  // the bundle itself is never unchecked

    // Unchecking the cache survives another inspection of the same app, not a change of app.
    QTest::mouseClick(boxes[1], Qt::LeftButton);
    EXPECT_EQ(view.components()->count()->text(), QStringLiteral("2 selected"));
    // The updates section's last message goes with a new measuring of the app.
    view.updates()->storeButton()->click();
    EXPECT_TRUE(h.until([&] { return view.updates()->message()->text() != qs(ApplicationUpdates::idleText); }));
    // What this call does at once is checked before events run again: the message is reset, and a
    // single provisional bundle entry with the known size stands in for the full list.
    u.measureSelectedApp();
    EXPECT_EQ(view.updates()->message()->text(), qs(ApplicationUpdates::idleText));
    // A known bundle size shows at once while the inspection runs.
    ASSERT_EQ(u.components->size(), 1u);
    EXPECT_TRUE(u.components->front().partial);
    // The provisional entry is partial and carries a block reason, so it cannot be taken for a
    // finished inspection.
    EXPECT_EQ(u.components->front().blockReason, std::string(AppUninstallController::knownSizeText));
    EXPECT_EQ(view.footprint()->value()->text(), QStringLiteral("Measuring…"));
    ASSERT_TRUE(h.until([&] { return !u.measuring.get(); }));
    // The inspection has replaced the components, yet the cache is still unchecked, because the
    // app is the same.
    EXPECT_EQ(u.selection->count(folder.cache("atlas")), 0u);
    // Going to Beacon and back drops the remembered choice, and Atlas starts again with its cache
    // checked.
    ASSERT_TRUE(h.inspected(beacon));
    ASSERT_TRUE(h.inspected(atlas));
    EXPECT_EQ(u.selection->count(folder.cache("atlas")), 1u);
}

// In a short pane the action bar, with its two warnings, would leave the list of what an uninstall deletes a slit:
// there it follows the detail and scrolls with it; in a tall one it stays under the detail.
TEST(AppUninstallScreen, TheActionBarScrollsWithTheDetailOnlyInAShortPane) {
    AppsWithData folder;
    const std::string atlas = folder.install("Atlas", 6000);
    UninstallScreenHarness h(folder);
    ApplicationsView& view = h.make();
    ASSERT_TRUE(h.open());
    ASSERT_TRUE(h.inspected(atlas));
    ScrollWithFooter* pane = view.appPane();
    ASSERT_NE(pane, nullptr);
    UninstallActionBar* bar = view.actionBar();
    struct Case {
        double scale;
        QSize size;
        bool scrolls;
    };
    // The short size comes twice, before and after a tall one, so the bar has to move both ways in
    // the same view. The last case keeps the scale of 1.3 in a tall pane and shows that large text
    // alone does not make the bar scroll.
    for (const Case& c : {Case{1.3, {824, 560}, true}, Case{1.0, {1200, 800}, false}, Case{1.3, {824, 560}, true},
                          Case{1.3, {1200, 900}, false}}) {
        SCOPED_TRACE(::testing::Message() << c.scale << " at " << c.size.width() << "x" << c.size.height());
        // Scale and size change first, then the pending events run, so the geometry read below is
        // that of the new layout.
        Environment::setTextScale(&view, c.scale);
        view.resize(c.size);
        test::processEvents();
        EXPECT_EQ(pane->footerScrolls(), c.scrolls);
        QWidget* viewport = pane->scroll()->viewport();
        if (c.scrolls) {
            // The detail has the whole pane, and the bar with both warnings is at its end.
            EXPECT_EQ(viewport->height(), pane->height());
            EXPECT_TRUE(viewport->isAncestorOf(bar));
            EXPECT_TRUE(bar->warning()->isVisibleTo(&view));
            EXPECT_FALSE(bar->status()->text().isEmpty());
            // Being inside the scrolled area is not enough: the button must also be reachable.
            // After scrolling to it, its whole rectangle has to lie within the viewport, measured
            // in the viewport's coordinates.
            pane->scroll()->ensureWidgetVisible(bar->button());
            test::processEvents();
            EXPECT_TRUE(
                viewport->rect().contains(QRect(bar->button()->mapTo(viewport, QPoint(0, 0)), bar->button()->size())));
        } else {
            EXPECT_FALSE(viewport->isAncestorOf(bar));
            // QRect's bottom() is top + height − 1, so a bar that ends exactly at the pane's lower
            // edge has its bottom at the pane's height minus 1.
            EXPECT_EQ(bar->geometry().bottom(), pane->height() - 1);
            // The detail keeps at least twice the bar's height, so the list of what will be
            // deleted stays readable.
            EXPECT_GE(viewport->height(), 2 * bar->height());
        }
    }
}

TEST(AppUninstallScreen, UninstallRemovesTheAppWithItsCheckedFilesAndLeavesNothingSelected) {
    AppsWithData folder;
    const std::string atlas = folder.install("Atlas");
    folder.install("Beacon");
    UninstallScreenHarness h(folder);
    ApplicationsView& view = h.make();
    ASSERT_TRUE(h.open());
    AppUninstallController& u = h.uninstall();
    ASSERT_TRUE(h.inspected(atlas));

    // Without the bundle among the chosen, the press does nothing; the presentation says why.
    u.setComponentSelected(atlas, false);
    EXPECT_EQ(u.presentation(*h.list().selectedApp()).kind, AppUninstallPresentation::Kind::unavailable);
    u.uninstall(*h.list().selectedApp());
    // The refusal is immediate: the engine is not busy right after the call, so no waiting is
    // needed.
    EXPECT_FALSE(h.cleanup->busy.get());
    u.setComponentSelected(atlas, true);

    // Of the three components the preferences are now left out, which gives the later check one
    // file that must survive.
    u.setComponentSelected(folder.preferences("atlas"), false);
    QTest::mouseClick(view.actionBar()->button(), Qt::LeftButton);
    ASSERT_TRUE(h.settled());
    EXPECT_FALSE(fs::exists(atlas));
    EXPECT_FALSE(fs::exists(folder.cache("atlas")));
    EXPECT_TRUE(fs::exists(folder.preferences("atlas")));  // unchecked: kept
    EXPECT_EQ(h.names(), (std::vector<std::string>{"Beacon"}));
    EXPECT_EQ(h.list().selected.get(), std::nullopt);  // nothing chosen by itself after an uninstall
    EXPECT_TRUE(view.emptyDetail()->isVisibleTo(&view));
    // The outcome has to exist before the loop reads its entries. The message is printed on
    // failure because it explains a deletion that did not happen.
    ASSERT_TRUE(h.cleanup->lastOutcome.get());
    for (const auto& entry : h.cleanup->lastOutcome.get()->entries)
        EXPECT_EQ(entry.status, CleanupStatus::deleted) << entry.message;
    // Every press counts the whole check-box selection, also the refused one.
    EXPECT_EQ(h.featureActions(), (std::vector<std::string>{"inspect", "clean_selection 2", "clean_selection 2"}));
}

TEST(AppUninstallScreen, ARunningAppIsAskedToQuitBeforeAnythingIsDeleted) {
    AppsWithData folder;
    const std::string atlas = folder.install("Atlas");
    UninstallScreenHarness h(folder);
    // The running app is registered before the view is made, so the first inspection already knows
    // of it.
    h.runs(atlas, "com.example.atlas");
    ApplicationsView& view = h.make();
    ASSERT_TRUE(h.open());
    ASSERT_TRUE(h.inspected(atlas));
    EXPECT_EQ(h.uninstall().presentation(*h.list().selectedApp()).kind, AppUninstallPresentation::Kind::running);
    EXPECT_EQ(view.actionBar()->button()->text(), QStringLiteral("Quit & Uninstall"));
    EXPECT_EQ(view.actionBar()->status()->text().toStdString(),
              "Quit Atlas normally, then uninstall it and the selected files. Save your work if prompted. Nothing is "
              "deleted until the app has closed and the files pass another check.");

    // The app is asked but stays open, which holds the screen in its waiting state long enough to
    // look at it.
    h.closesWhenAsked = false;
    QTest::mouseClick(view.actionBar()->button(), Qt::LeftButton);
    ASSERT_TRUE(h.until([&] { return !h.asked.empty(); }));
    EXPECT_TRUE(h.uninstall().preparation().waiting.get());
    EXPECT_EQ(view.actionBar()->button()->text(), QStringLiteral("Cancel"));
    // The text names the bundle file, Atlas.app, because it tells what is being waited for.
    EXPECT_EQ(view.actionBar()->status()->text().toStdString(),
              "Waiting for Atlas.app to close… Save your work if prompted.");
    // Nothing may be gone while the app is still open.
    EXPECT_TRUE(fs::exists(atlas));
    h.running.clear();  // the person saved and the app closed
    ASSERT_TRUE(h.settled());
    // One entry means that the app was asked to quit once and not again during the wait.
    EXPECT_EQ(h.asked, (std::vector<std::string>{"Atlas.app"}));
    EXPECT_FALSE(fs::exists(atlas));
    EXPECT_FALSE(fs::exists(folder.preferences("atlas")));
}

TEST(AppUninstallScreen, CancellingTheQuitDeletesNothing) {
    AppsWithData folder;
    const std::string atlas = folder.install("Atlas");
    UninstallScreenHarness h(folder);
    h.runs(atlas, "com.example.atlas");
    ApplicationsView& view = h.make();
    ASSERT_TRUE(h.open());
    ASSERT_TRUE(h.inspected(atlas));
    h.closesWhenAsked = false;
    QTest::mouseClick(view.actionBar()->button(), Qt::LeftButton);
    // Waiting begins with the press itself, so it is asserted without running events. The next
    // click relies on it, as the same button then means "Cancel".
    ASSERT_TRUE(h.uninstall().preparation().waiting.get());
    QTest::mouseClick(view.actionBar()->button(), Qt::LeftButton);  // "Cancel"
    ASSERT_TRUE(h.until([&] { return !h.uninstall().preparation().waiting.get(); }));
    EXPECT_TRUE(fs::exists(atlas));
    // The message admits that an app already asked may still close: the request to quit cannot be
    // taken back, only the deletion.
    EXPECT_EQ(h.uninstall().preparation().message.get(),
              "Uninstall cancelled. Nothing was deleted. Apps already asked to quit may still close.");
    // A second cancel must not disturb the state or replace the message.
    h.uninstall().cancelQuitting();  // no longer waiting: nothing
    EXPECT_EQ(h.uninstall().preparation().message.get(),
              "Uninstall cancelled. Nothing was deleted. Apps already asked to quit may still close.");
}

TEST(AppUninstallScreen, AnAdministratorOwnedBundleWaitsForTheHelperThenGoesThroughIt) {
    AppsWithData folder;
    const std::string atlas = folder.install("Atlas");
    // The second argument sets the harness up with a bundle that needs the administrator, which
    // the assertion on the first component confirms.
    UninstallScreenHarness h(folder, true);
    ApplicationsView& view = h.make();
    ASSERT_TRUE(h.open());
    ASSERT_TRUE(h.inspected(atlas));
    AppUninstallController& u = h.uninstall();
    ASSERT_TRUE(u.components->front().needsAdministrator);
    EXPECT_TRUE(view.administratorCard()->isVisibleTo(&view));
    EXPECT_EQ(view.administratorCard()->title()->text(), QStringLiteral("Needs Sorvel's administrator helper"));
    EXPECT_EQ(view.actionBar()->button()->text(), QStringLiteral("Set Up Administrator Helper…"));

    // Approval pending: the press refreshes the helper's state first and then refuses.
    h.helperState = SorvelAdminHelper::ServiceState::requiresApproval;
    // Called on the controller because the button offers the helper's set-up at this point and
    // would not start an uninstall.
    u.uninstall(*h.list().selectedApp());
    // The harness changed the service's state behind the helper's back, so the new status shows
    // that the press read it afresh.
    EXPECT_EQ(h.helper->status->kind, SorvelAdminHelper::Status::Kind::awaitingApproval);
    EXPECT_EQ(view.actionBar()->button()->text(), QStringLiteral("Open System Settings…"));
    QTest::mouseClick(view.actionBar()->button(), Qt::LeftButton);
    // The press on "Open System Settings…" leads to the approval page once and deletes nothing.
    EXPECT_EQ(h.approvalPagesOpened, 1);
    EXPECT_TRUE(fs::exists(atlas));

    // Approved meanwhile: the same press proceeds, the bundle through the helper, the Library data by the engine.
    h.helperState = SorvelAdminHelper::ServiceState::enabled;
    u.uninstall(*h.list().selectedApp());
    ASSERT_TRUE(h.settled());
    // The list holds the bundle and nothing else. The cache is gone as well but never went through
    // the helper, so the privileged part stays as small as possible.
    EXPECT_EQ(h.helperRemovals, (std::vector<std::string>{"Atlas.app com.example.atlas"}));
    EXPECT_FALSE(fs::exists(atlas));
    EXPECT_FALSE(fs::exists(folder.cache("atlas")));
}

TEST(AppUninstallScreen, BulkUninstallRemovesTheCheckedAppsInListOrder) {
    AppsWithData folder;
    const std::string atlas = folder.install("Atlas");
    const std::string beacon = folder.install("Beacon");
    const std::string comet = folder.install("Comet");
    UninstallScreenHarness h(folder);
    // The running process lies inside Beacon's bundle and has its own identifier, so it must be
    // matched to Beacon by its path.
    h.runs(beacon + "/Contents/Helpers/Agent.app", "com.example.beacon.agent");  // a helper inside the bundle
    ApplicationsView& view = h.make();
    ASSERT_TRUE(h.open());
    AppUninstallController& u = h.uninstall();
    // Beacon is checked before Atlas on purpose, so that the order of removal can be told from the
    // order of checking.
    h.list().setChecked(beacon, true);
    h.list().setChecked(atlas, true);
    EXPECT_TRUE(view.bulkDetail()->isVisibleTo(&view));
    // Checked before events run, while the inspections are pending: the button must be off, and
    // the attention note must not yet complain about apps that are merely unread.
    EXPECT_EQ(view.bulkPanel()->status()->text(), QStringLiteral("Checking selected apps…"));
    EXPECT_FALSE(view.bulkPanel()->uninstallButton()->isEnabled());
    EXPECT_FALSE(view.bulkPanel()->attention()->isVisibleTo(&view));
    // Both conditions are needed to know that the work is finished and that each of the two apps
    // has an inspection.
    ASSERT_TRUE(h.until([&] { return !u.bulkMeasuring.get() && u.bulkInspections->size() == 2; }));
    std::int64_t bytes = 0;
    // The expected size is summed from the chosen components, as it depends on what the real
    // folders on disk take up.
    for (const auto& component : u.bulkChosenComponents()) bytes += component.bytes;
    EXPECT_EQ(view.bulkPanel()->status()->text().toStdString(),
              "2 apps selected · " + sharedByteCountFormatter().string(bytes));
    EXPECT_EQ(view.bulkPanel()->uninstallButton()->text(), QStringLiteral("Uninstall 2 apps permanently"));
    ASSERT_TRUE(view.bulkPanel()->uninstallButton()->isEnabled());

    QTest::mouseClick(view.bulkPanel()->uninstallButton(), Qt::LeftButton);
    // The batch is running as soon as the click returns, so the first progress line can be read
    // before any app is finished.
    EXPECT_TRUE(u.batch().running.get());
    EXPECT_EQ(view.bulkPanel()->progressLine()->text(), QStringLiteral("App 1 of 2 · Atlas"));
    ASSERT_TRUE(h.settled());
    EXPECT_EQ(h.asked, (std::vector<std::string>{"Agent.app"}));  // Beacon's helper was asked to quit first
    EXPECT_FALSE(fs::exists(atlas));
    EXPECT_FALSE(fs::exists(beacon));
    EXPECT_FALSE(fs::exists(folder.cache("beacon")));
    EXPECT_EQ(h.names(), (std::vector<std::string>{"Comet"}));
    EXPECT_TRUE(h.list().bulkApps->empty());
    EXPECT_EQ(h.list().selected.get(), std::nullopt);
    EXPECT_FALSE(view.bulkDetail()->isVisibleTo(&view));
    ASSERT_TRUE(u.batch().lastOutcome.get());
    const auto& entries = u.batch().lastOutcome.get()->entries;
    // Guards front() below, which must not be called on an empty list.
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.front().url.path, atlas);  // list order, not the order of checking
    // Two apps with three components each, the bundle, the cache and the preferences: 2 × 3 = 6.
    EXPECT_EQ(h.featureActions().back(), "clean_selection 6");
    // Comet was never checked and has to be left alone.
    EXPECT_TRUE(fs::exists(comet));
}

// Crafted inspections: the bundle and one cache, with what a case changes.
AppUninstallInspection crafted(const InstalledApplication& app,
                               const std::function<void(AppUninstallInspection&)>& change) {
    // The result is put together from the given app, so a test controls exactly what the screen
    // learns about it.
    AppUninstallInspection inspection;
    inspection.app = app;
    AppComponent bundle;
    bundle.url = app.url;
    bundle.title = app.url.lastPathComponent();
    bundle.bytes = 1000;
    AppComponent cache;
    // The path is made up from the identifier, with "x" for an app that has none. A test that
    // needs a cache on disk replaces it.
    cache.url = FileURL("/home/u/Library/Caches/" + app.bundleID.value_or("x"), true);
    cache.title = cache.url.lastPathComponent();
    cache.bytes = 500;
    // The order is a promise to the callers: index 0 is the bundle and index 1 the cache, and
    // their changes address them that way.
    inspection.components = {bundle, cache};
    // An empty function means an unchanged inspection; calling it would throw. The change comes
    // last so that it can override anything set above.
    if (change) change(inspection);
    return inspection;
}

TEST(AppUninstallScreen, BulkReadinessNeedsEveryCheckedAppReady) {
    // Each case is one change to Beacon's inspection and whether the pair of apps may then be
    // uninstalled. The first case has no change and proves that the others fail because of theirs.
    struct Case {
        const char* name;
        std::function<void(AppUninstallInspection&)> change;
        bool ready;
    };
    const Case cases[] = {
        {"ready", {}, true},
        {"vendor uninstaller", [](AppUninstallInspection& i) { i.handoff = AppUninstallHandoff{}; }, false},
        {"restricted", [](AppUninstallInspection& i) { i.app.identity.flags |= FileFlagBits::restricted; }, false},
        {"blocked bundle", [](AppUninstallInspection& i) { i.components[0].blockReason = "Not selected: x"; }, false},
        {"partial bundle", [](AppUninstallInspection& i) { i.components[0].partial = true; }, false},
        {"no bundle", [](AppUninstallInspection& i) { i.components.erase(i.components.begin()); }, false},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        AppsWithData folder;
        const std::string atlas = folder.install("Atlas", 100, false);
        const std::string beacon = folder.install("Beacon", 100, false);
        UninstallScreenHarness h(folder);
        ApplicationsView& view = h.make([&](const InstalledApplication& app) {
            // Only Beacon gets the case's change. Atlas always stays ready, so a refusal has to
            // come from the second app.
            return crafted(app, app.name == "Beacon" ? entry.change : nullptr);
        });
        ASSERT_TRUE(h.open());
        AppUninstallController& u = h.uninstall();
        h.list().setChecked(atlas, true);
        h.list().setChecked(beacon, true);
        ASSERT_TRUE(h.until([&] { return !u.bulkMeasuring.get(); }));
        // Atlas is ready by itself in each case, while the pair is ready only if Beacon is too.
        // One unready app holds back the whole batch and not just itself.
        EXPECT_TRUE(u.bulkAppReady(atlas));
        EXPECT_EQ(u.bulkReady(), entry.ready);
        EXPECT_EQ(view.bulkPanel()->uninstallButton()->isEnabled(), entry.ready);
        // Button and attention note are opposites once measuring is over, so a disabled button
        // never goes unexplained here.
        EXPECT_EQ(view.bulkPanel()->attention()->isVisibleTo(&view), !entry.ready);
    }
}

TEST(AppUninstallScreen, BulkWithAnAdministratorOwnedComponentWaitsForTheHelper) {
    AppsWithData folder;
    const std::string atlas = folder.install("Atlas", 100, false);
    UninstallScreenHarness h(folder);
    ApplicationsView& view = h.make([](const InstalledApplication& app) {
        return crafted(app, [](AppUninstallInspection& i) { i.components[0].needsAdministrator = true; });
    });
    ASSERT_TRUE(h.open());
    AppUninstallController& u = h.uninstall();
    h.list().setChecked(atlas, true);
    ASSERT_TRUE(h.until([&] { return !u.bulkMeasuring.get(); }));
    // Readiness and the need for the helper are separate questions: the app can be uninstalled as
    // far as its files go, but the button stays off until the helper is there.
    EXPECT_TRUE(u.bulkReady());
    EXPECT_TRUE(u.bulkNeedsAdministrator());
    EXPECT_TRUE(view.bulkPanel()->administratorCard()->isVisibleTo(&view));
    EXPECT_FALSE(view.bulkPanel()->uninstallButton()->isEnabled());
    h.helperState = SorvelAdminHelper::ServiceState::enabled;
    // The service's state alone changes nothing on the screen. The refresh makes the helper read
    // it, and the panel follows: the card goes and the button comes on.
    h.helper->refresh();
    EXPECT_FALSE(u.bulkNeedsAdministrator());
    EXPECT_FALSE(view.bulkPanel()->administratorCard()->isVisibleTo(&view));
    EXPECT_TRUE(view.bulkPanel()->uninstallButton()->isEnabled());
    // Unchecking the component that needed the helper takes the need away whatever the helper says.
    h.helperState = SorvelAdminHelper::ServiceState::notRegistered;
    h.helper->refresh();
    // Atlas stays in the selection with an empty set of paths. The need for the helper goes
    // because it is counted over the chosen components only, but an app without its bundle chosen
    // is not ready either.
    u.setBulkSelection({{atlas, {}}});
    EXPECT_FALSE(u.bulkNeedsAdministrator());
    EXPECT_FALSE(u.bulkReady());  // its bundle is no longer checked
}

TEST(AppUninstallScreen, VendorHandoffOpensTheUninstallerThenFollowsTheResult) {
    AppsWithData folder;
    const std::string atlas = folder.install("Atlas");
    const std::string uninstaller = folder.install("Atlas Uninstaller", 100, false);
    UninstallScreenHarness h(folder);
    // Built once by calling the lambda on the spot, so the hand-off is constant and the same for
    // each inspection made from it.
    const auto handoff = [&] {
        AppUninstallHandoff found;
        found.kind = AppUninstallHandoff::Kind::appInstructions;
        found.url = "file://" + uninstaller;
        // The identity is read from the real folder, so the hand-off describes the uninstaller
        // that is actually on disk.
        found.identity = FileIdentity::read(FileURL(uninstaller, true));
        return found;
    }();
    ApplicationsView& view = h.make([&](const InstalledApplication& app) {
        AppUninstallInspection inspection = crafted(app, [&](AppUninstallInspection& i) { i.handoff = handoff; });
        // The made-up cache path is replaced by the real one, since the review of leftovers later
        // depends on whether the file exists.
        inspection.components[1].url = FileURL(folder.cache("atlas"), true);
        return inspection;
    });
    ASSERT_TRUE(h.open());
    AppUninstallController& u = h.uninstall();
    ASSERT_TRUE(h.inspected(atlas));
    // With a hand-off the screen stops counting, and the deletion warning is hidden, because
    // Sorvel deletes nothing itself here.
    EXPECT_EQ(view.components()->count()->text(), QStringLiteral("Managed by vendor"));
    EXPECT_FALSE(view.actionBar()->warning()->isVisibleTo(&view));
    EXPECT_EQ(view.actionBar()->button()->text(), QStringLiteral("Open App to Uninstall"));

    QTest::mouseClick(view.actionBar()->button(), Qt::LeftButton);
    EXPECT_TRUE(h.cleanup->busy.get());  // the lock is held while the hand-off opens
    ASSERT_TRUE(h.until([&] { return !h.cleanup->busy.get(); }));
    EXPECT_EQ(h.opened, (std::vector<std::string>{"file://" + uninstaller}));
    EXPECT_EQ(u.handoffMessage.get(),
              "Opened the vendor's app. Complete its uninstall steps, then return here to check the result.");
    // The app is remembered after the hand-off, and this is what brings up the vendor card and
    // lets the result be checked later.
    ASSERT_TRUE(u.pendingVendorApp.get());
    EXPECT_TRUE(view.vendorPanel()->isVisibleTo(&view));
    EXPECT_EQ(view.vendorPanel()->checkButton()->text(), QStringLiteral("Check result"));

    // The vendor's tool removed the app and left its cache.
    fs::remove_all(atlas);
    u.followUpVendorUninstall();
    // Read right after the call, before the answer can arrive: the title changes and the button is
    // locked against a second check.
    EXPECT_EQ(view.vendorPanel()->checkButton()->text(), QStringLiteral("Checking…"));
    EXPECT_FALSE(view.vendorPanel()->checkButton()->isEnabled());
    ASSERT_TRUE(h.until([&] { return !u.checkingVendor.get(); }));
    EXPECT_EQ(u.vendorResult.get(), VendorUninstallResult::removed);
    // The app is gone, so the list may not keep it selected.
    EXPECT_EQ(h.list().selected.get(), std::nullopt);
    EXPECT_EQ(view.vendorPanel()->checkButton()->text(), QStringLiteral("Review leftovers"));
    QTest::mouseClick(view.vendorPanel()->checkButton(), Qt::LeftButton);
    ASSERT_TRUE(u.vendorLeftovers.get());
    // The one leftover is the cache. The bundle is not listed, as it no longer exists.
    EXPECT_EQ(u.vendorLeftovers.get()->size(), 1u);
    fs::remove_all(folder.cache("atlas"));
    // The review looks at the disk again: with the cache deleted the list is empty but present, so
    // the card shows its sentence and does not hide the section.
    u.reviewVendorLeftovers();
    test::processEvents();
    EXPECT_TRUE(applications_testing::visibleText(view.vendorPanel(),
                                                  QString::fromUtf8(ApplicationDetail::noRemainingText.data())));
    QTest::mouseClick(view.vendorPanel()->dismissButton(), Qt::LeftButton);
    EXPECT_FALSE(view.vendorPanel()->isVisibleTo(&view));
}

TEST(AppUninstallScreen, AFailedHandoffSaysWhyAndReleasesTheLock) {
    AppsWithData folder;
    const std::string atlas = folder.install("Atlas", 100, false);
    UninstallScreenHarness h(folder);
    ApplicationsView& view = h.make([&](const InstalledApplication& app) {
        // The hand-off points at the app's own bundle and leaves its two optional parts empty,
        // which makes it one that is refused.
        return crafted(app, [&](AppUninstallInspection& i) {
            i.handoff = AppUninstallHandoff{AppUninstallHandoff::Kind::uninstaller, "file://" + atlas, std::nullopt,
                                            std::nullopt};
        });
    });
    ASSERT_TRUE(h.open());
    ASSERT_TRUE(h.inspected(atlas));
    EXPECT_EQ(view.actionBar()->button()->text(), QStringLiteral("Open Uninstaller"));
    QTest::mouseClick(view.actionBar()->button(), Qt::LeftButton);
    // The lock is taken for the attempt and has to be released after a failure too, or the screen
    // would stay blocked.
    ASSERT_TRUE(h.until([&] { return !h.cleanup->busy.get(); }));
    ASSERT_TRUE(h.uninstall().handoffMessage.get());
    // Only the fixed beginning is compared, since the rest gives the cause.
    EXPECT_TRUE(h.uninstall().handoffMessage.get()->starts_with("Couldn't start the uninstall handoff: "));
    EXPECT_TRUE(h.opened.empty());
    // Nothing was opened, so there is no vendor result to wait for and no app is remembered.
    EXPECT_FALSE(h.uninstall().pendingVendorApp.get());
    // The bar's status line carries the failure, so the user reads it beside the button just
    // pressed.
    EXPECT_EQ(view.actionBar()->status()->text().toStdString(), *h.uninstall().handoffMessage);
}

// The detail pane, the bulk panel and the vendor card photographed under build/screenshots/applications/.
TEST(AppUninstallScreenshots, DetailBulkAndVendorStatesInLightAndDark) {
    // A state is reached by its prepare function, which returns false if the screen does not get
    // there. The loop asserts on it, so a wrong state is never photographed under its name.
    struct State {
        const char* name;
        bool administrator;
        std::function<bool(UninstallScreenHarness&, const AppsWithData&)> prepare;
    };
    const auto select = [](UninstallScreenHarness& h, const AppsWithData& folder) {
        return h.inspected(folder.path_("Atlas"));
    };
    const State states[] = {
        {"selected", false, select},
        {"measuring", false,
         [&](UninstallScreenHarness& h, const AppsWithData& folder) {
             if (!select(h, folder)) return false;
             h.uninstall().measureSelectedApp();  // shot before its answer arrives
             return true;
         }},
        {"quit-first", false,
         [&](UninstallScreenHarness& h, const AppsWithData& folder) {
             h.runs(folder.path_("Atlas"), "com.example.atlas");
             // The view already exists when a state is prepared, so the list must be told to look
             // again at what is running. This comes before the selection, for the detail to open
             // with the quit first.
             h.list().refreshRunningOwners();
             return select(h, folder);
         }},
        {"administrator", true, select},
        {"bulk", false,
         [](UninstallScreenHarness& h, const AppsWithData& folder) {
             h.list().setChecked(folder.path_("Atlas"), true);
             h.list().setChecked(folder.path_("Beacon"), true);
             return h.until([&] { return !h.uninstall().bulkMeasuring.get(); });
         }},
        {"uninstalled", false,
         [&](UninstallScreenHarness& h, const AppsWithData& folder) {
             if (!select(h, folder)) return false;
             QTest::mouseClick(h.view->actionBar()->button(), Qt::LeftButton);
             return h.settled();
         }},
        {"vendor-result", false,
         [&](UninstallScreenHarness& h, const AppsWithData& folder) {
             if (!select(h, folder)) return false;
             // The result of a hand-off is set directly, without opening anything: the remembered
             // app, its associated locations, and then the review that fills the card's list.
             h.uninstall().pendingVendorApp = h.list().selectedApp();
             h.uninstall().vendorAssociatedURLs = std::vector<FileURL>{FileURL(folder.cache("atlas"), true)};
             h.uninstall().reviewVendorLeftovers();
             return true;
         }},
    };
    for (const State& state : states) {
        // Seven states in two colour schemes give 14 pictures, named for example "bulk-dark".
        for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
            const QString name = QString::fromLatin1(state.name) + (scheme == ColorScheme::dark ? "-dark" : "-light");
            SCOPED_TRACE(name.toStdString());
            // Each picture gets its own folder and harness, because the "uninstalled" state really
            // deletes Atlas and would spoil the states after it.
            AppsWithData folder;
            folder.install("Atlas", 3'000'000);
            folder.install("Beacon", 1'000'000);
            UninstallScreenHarness h(folder, state.administrator);
            ApplicationsView& view = h.make();
            Environment::setColorScheme(&view, scheme);
            ASSERT_TRUE(h.open());
            ASSERT_TRUE(state.prepare(h, folder));
            test::processEvents();
            // Fades end before the photograph; a measuring spinner turns on.
            (void)test::waitUntil([&] { return runningAnimationCount(&view) == 0; }, 1000);
            const QString shots = test::screenshotFolder(QStringLiteral("applications"));
            // Without a screenshot folder nothing is saved, but the state has still been built and
            // checked up to here.
            if (shots.isEmpty()) continue;
            EXPECT_TRUE(test::render(&view, 2.0, SorvelPalette::canvas.resolve(scheme))
                            .save(shots + QLatin1Char('/') + name + QStringLiteral(".png")));
        }
    }
}

}  // namespace
}  // namespace sorvel

namespace sorvel {
namespace {

// The person's larger text set before the detail pane is first built: its headings, legend, notes and counts grow
// with it, as the rows made later do.
TEST(AppUninstallScreen, TheDetailPaneTakesTheTextSizeSetBeforeItWasBuilt) {
    applications_testing::AppsWithData folder;
    const std::string atlas = folder.install("Atlas", 6000);
    applications_testing::UninstallScreenHarness h(folder);
    ApplicationsView& view = h.make();
    // The order is the point of the test: the scale is set after the view is made and before the
    // first inspection builds the detail pane, so texts created later have to pick it up by
    // themselves.
    Environment::setTextScale(&view, 1.3);
    ASSERT_TRUE(h.open());
    ASSERT_TRUE(h.inspected(atlas));
    ASSERT_NE(view.appPane(), nullptr);
    const QList<Text*> texts = view.appPane()->findChildren<Text*>();
    // The loop below would pass on an empty list, so the pane must hold more than 10 texts first.
    ASSERT_GT(texts.size(), 10);
    // Each text is measured against its own style's size at scale 1.3, rounded to whole pixels as
    // the font stores them. The text is printed on failure to show which label was missed.
    for (const Text* text : texts)
        EXPECT_EQ(text->font().pixelSize(), std::lround(sorvelFontSize(text->style().size, 1.3)))
            << text->text().toStdString();
    // The search field is a plain Qt line edit and not a Text, so the loop above does not cover it
    // and its font is checked separately.
    const auto* search = view.findChild<QLineEdit*>();
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->placeholderText(), QStringLiteral("Find an app\u2026"));
    EXPECT_EQ(search->font().pixelSize(), 14);
}

}  // namespace
}  // namespace sorvel
