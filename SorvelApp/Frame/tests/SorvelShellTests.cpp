// The shell seen as a user sees it: sections and navigation, pages made once and kept, compact layouts,
// the sidebar's keyboard walk and focus rings, the header bar, the open panel and the cleanup feedback.
#include "SorvelApp/Frame/AppearanceMenuButton.h"
#include "SorvelApp/DesignSystem/SymbolView.h"
#include "SorvelApp/Frame/ShellBottomBar.h"
#include "SorvelApp/Frame/ShellSidebar.h"
#include "SorvelApp/Frame/ShellStatusBar.h"
#include "SorvelApp/Frame/SidebarRow.h"
#include "SorvelApp/Frame/SidebarSettingsButton.h"
#include "SorvelApp/Frame/SidebarToolsHeading.h"
#include "SorvelApp/Frame/StorageGauge.h"
#include "SorvelApp/DesignSystem/SorvelButton.h"
#include "SorvelApp/DesignSystem/SorvelDialog.h"
#include "SorvelApp/DesignSystem/SorvelSpinner.h"
#include "SorvelApp/Toolkit/Environment.h"
#include "SorvelApp/Toolkit/Sheets.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "platform/UserDirectories.h"

#include "FrameTestSupport.h"

#include <QtGui/QAction>
#include <QtWidgets/QMenu>

#include <gtest/gtest.h>

namespace sorvel {
namespace {

using namespace frame_testing;
using S = SorvelSection;

TEST(SorvelShell, StartsOnHomeWithOnlyItsScreenMade) {
    FrameHarness h;
    SorvelShell* shell = h.makeShell();
    EXPECT_EQ(shell->section(), S::overview);
    EXPECT_EQ(shell->visited(), std::set<S>{S::overview});
    EXPECT_EQ(h.screens.made, (std::map<S, int>{{S::overview, 1}}));
    EXPECT_TRUE(shell->toolsExpanded());
    EXPECT_TRUE(shell->sidebar()->toolsShown());
    EXPECT_FALSE(shell->sidebarFocus());
    EXPECT_FALSE(shell->keyboardFocus());
    EXPECT_TRUE(shell->screen(S::overview)->isActive());
    EXPECT_TRUE(shell->sidebar()->row(S::overview)->isSelected());
}

TEST(SorvelShell, NavigateAcceptsEverySpellingAndIgnoresWhatItDoesNotKnow) {
    FrameHarness h;
    SorvelShell* shell = h.makeShell();
    const std::pair<std::string, S> accepted[] = {
        {"explore", S::explore},
        {"Files", S::explore},
        {"EXPLORE", S::explore},
        {"apps", S::applications},
        {"Applications", S::applications},
        {"duplicates", S::duplicates},
        {"cleanup", S::developer},
        {"Project Build Files", S::developer},
        {"ssd", S::ssd},
        {"Move to SSD", S::ssd},
        {"activity", S::activity},
        {"Scan History", S::history},
        {"home", S::overview},
        {"overview", S::overview},
    };
    for (const auto& [text, section] : accepted) {
        SCOPED_TRACE(text);
        h.navigate(text);
        EXPECT_EQ(shell->section(), section);
    }
    h.navigate("explore");
    for (const char* ignored : {"", "nowhere", " files", "/Applications/Mail.app"}) {
        h.navigate(ignored);
        EXPECT_EQ(shell->section(), S::explore);
    }
    EXPECT_EQ(h.settingsOpened, 0);
    for (const char* word : {"settings", "Settings", "SETTINGS"}) {
        h.navigate(word);
        EXPECT_EQ(shell->section(), S::explore);
    }
    EXPECT_EQ(h.settingsOpened, 3);
}

TEST(SorvelShell, NavigatingToAToolOpensTheToolsGroupForGood) {
    FrameHarness h;
    SorvelShell* shell = h.makeShell();
    shell->setToolsExpanded(false);
    EXPECT_FALSE(shell->sidebar()->toolsShown());
    h.navigate("history");
    EXPECT_EQ(shell->section(), S::history);
    EXPECT_TRUE(shell->toolsExpanded());
    EXPECT_TRUE(shell->sidebar()->toolsShown());
    EXPECT_TRUE(h.telemetry.defaults.boolForKey(SorvelShell::toolsExpandedKey));
    // Reported for the section navigated to, not the one left.
    std::vector<std::string> expandedFor;
    for (const auto& event : h.events("feature_action"))
        if (*event.properties.at("action").textValue() == "tools_expanded")
            expandedFor.push_back(*event.properties.at("feature").textValue());
    EXPECT_EQ(expandedFor, std::vector<std::string>{"history"});
    // Collapsing while a tool is selected keeps it selected and shown.
    shell->setToolsExpanded(false);
    EXPECT_EQ(shell->section(), S::history);
    EXPECT_TRUE(shell->page(S::history)->isVisible());
}

TEST(SorvelShell, ScreensAreMadeOnTheFirstVisitAndKeptAlive) {
    FrameHarness h;
    SorvelShell* shell = h.makeShell();
    h.navigate("explore");
    SectionScreen* files = shell->screen(S::explore);
    ASSERT_NE(files, nullptr);
    EXPECT_TRUE(files->isActive());
    EXPECT_FALSE(shell->screen(S::overview)->isActive());
    EXPECT_EQ(shell->screen(S::duplicates), nullptr);

    h.navigate("overview");
    EXPECT_FALSE(files->isActive());
    EXPECT_FALSE(shell->page(S::explore)->isVisible());
    EXPECT_FALSE(shell->page(S::explore)->isEnabled());
    h.navigate("explore");
    EXPECT_EQ(shell->screen(S::explore), files);
    EXPECT_EQ(h.screens.made, (std::map<S, int>{{S::overview, 1}, {S::explore, 1}}));
    EXPECT_EQ(shell->visited(), (std::set<S>{S::overview, S::explore}));
    // The page tells what it shows to whatever reads the section title.
    EXPECT_EQ(Environment::of(files).sorvelSectionTitle, QStringLiteral("Files"));
    EXPECT_TRUE(shell->page(S::explore)->isVisible());

    // Covered by the first-run guide: no screen is active, but navigation still moves underneath.
    shell->setPresented(false);
    EXPECT_FALSE(files->isActive());
    h.navigate("duplicates");
    EXPECT_EQ(shell->section(), S::duplicates);
    EXPECT_FALSE(shell->screen(S::duplicates)->isActive());
    shell->setPresented(true);
    EXPECT_TRUE(shell->screen(S::duplicates)->isActive());
}

TEST(SorvelShell, CompactLayoutsFollowTheWindowWidth) {
    struct Row {
        int width;
        bool compactSidebar;
        bool compactScreens;
    };
    const Row rows[] = {{1080, true, true},  {1099, true, true},   {1100, false, true}, {1150, false, true},
                        {1199, false, true}, {1200, false, false}, {1440, false, false}};
    FrameHarness h;
    SorvelShell* shell = h.makeShell();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.width);
        h.window->resize(row.width, 800);
        test::processEvents();
        EXPECT_EQ(shell->windowWidth(), row.width);
        EXPECT_EQ(shell->isSidebarCompact(), row.compactSidebar);
        EXPECT_EQ(shell->sidebar()->isCompact(), row.compactSidebar);
        EXPECT_EQ(shell->sidebar()->width(), 216);
        EXPECT_EQ(shell->screen(S::overview)->isCompact(), row.compactScreens);
        EXPECT_EQ(shell->screen(S::overview)->windowWidth(), row.width);
        EXPECT_EQ(shell->sidebar()->row(S::explore)->isCompact(), row.compactSidebar);
    }
}

TEST(SorvelShell, TheSidebarWalksByKeyboardAndTheSelectionFollows) {
    FrameHarness h;
    SorvelShell* shell = h.makeShell();
    ShellSidebar* sidebar = shell->sidebar();

    // Group open, focus on Developer, down: the heading takes focus, Developer stays selected.
    shell->selectSection(S::developer);
    FrameHarness::key(shell, Qt::Key_Down);
    EXPECT_EQ(shell->sidebarFocus(), SorvelSidebarFocusTarget::tools());
    EXPECT_EQ(shell->section(), S::developer);
    EXPECT_TRUE(sidebar->toolsHeading()->hasFocus());
    FrameHarness::key(shell, Qt::Key_Down);
    EXPECT_EQ(shell->section(), S::ssd);
    EXPECT_TRUE(sidebar->row(S::ssd)->hasFocus());

    // Back to the heading, close the group with the left arrow: down goes nowhere, right opens it again.
    FrameHarness::key(shell, Qt::Key_Up);
    FrameHarness::key(shell, Qt::Key_Left);
    EXPECT_FALSE(shell->toolsExpanded());
    FrameHarness::key(shell, Qt::Key_Down);
    EXPECT_EQ(shell->sidebarFocus(), SorvelSidebarFocusTarget::tools());
    FrameHarness::key(shell, Qt::Key_Right);
    EXPECT_TRUE(shell->toolsExpanded());
    FrameHarness::key(shell, Qt::Key_Down);
    EXPECT_EQ(shell->section(), S::ssd);

    // Return on the heading flips the group; Return on a row selects it.
    shell->setSidebarFocus(SorvelSidebarFocusTarget::tools());
    FrameHarness::key(shell, Qt::Key_Return);
    EXPECT_FALSE(shell->toolsExpanded());
    FrameHarness::key(shell, Qt::Key_Space);
    EXPECT_TRUE(shell->toolsExpanded());

    // Home is first: up changes nothing.
    shell->selectSection(S::overview);
    FrameHarness::key(shell, Qt::Key_Up);
    EXPECT_EQ(shell->section(), S::overview);
    EXPECT_EQ(shell->sidebarFocus(), SorvelSidebarFocusTarget::sectionTarget("overview"));
    // Left and right do nothing on a row.
    FrameHarness::key(shell, Qt::Key_Right);
    EXPECT_EQ(shell->section(), S::overview);
    EXPECT_TRUE(shell->toolsExpanded());

    // Each open and close was reported, for the section selected at the time.
    std::vector<std::string> reported;
    for (const auto& event : h.events("feature_action")) {
        const auto* action = event.properties.at("action").textValue();
        if (*action == "tools_expanded" || *action == "tools_collapsed") {
            reported.push_back(*action + "@" + *event.properties.at("feature").textValue());
        }
    }
    EXPECT_EQ(reported, (std::vector<std::string>{"tools_collapsed@ssd", "tools_expanded@ssd", "tools_collapsed@ssd",
                                                  "tools_expanded@ssd"}));
}

TEST(SorvelShell, FocusRingsShowOnlyAfterKeyboardUse) {
    FrameHarness h;
    SorvelShell* shell = h.makeShell();
    ShellSidebar* sidebar = shell->sidebar();

    FrameHarness::click(sidebar->row(S::explore));
    EXPECT_EQ(shell->section(), S::explore);
    EXPECT_EQ(shell->sidebarFocus(), SorvelSidebarFocusTarget::sectionTarget("explore"));
    EXPECT_FALSE(shell->keyboardFocus());
    EXPECT_FALSE(sidebar->row(S::explore)->showsFocusRing());

    FrameHarness::key(shell, Qt::Key_Down);
    EXPECT_EQ(shell->section(), S::duplicates);
    EXPECT_TRUE(shell->keyboardFocus());
    EXPECT_TRUE(sidebar->row(S::duplicates)->showsFocusRing());
    EXPECT_FALSE(sidebar->row(S::explore)->showsFocusRing());

    // A modifier alone is not keyboard use; a click after keyboard use draws no ring.
    FrameHarness::click(sidebar->row(S::applications));
    EXPECT_FALSE(shell->keyboardFocus());
    FrameHarness::key(shell, Qt::Key_Shift);
    EXPECT_FALSE(h.modality.lastWasKeyboard());
    EXPECT_FALSE(sidebar->row(S::applications)->showsFocusRing());

    // The heading: no ring after a click, a ring after arriving by keyboard.
    FrameHarness::click(sidebar->toolsHeading());
    EXPECT_FALSE(shell->toolsExpanded());
    EXPECT_FALSE(sidebar->toolsHeading()->showsFocusRing());
    shell->selectSection(S::developer);
    FrameHarness::key(shell, Qt::Key_Down);
    EXPECT_TRUE(sidebar->toolsHeading()->showsFocusRing());
    EXPECT_EQ(shell->section(), S::developer);
}

TEST(SorvelShell, TheSidebarShowsTheDuplicatesCountAndOpensSettings) {
    FrameHarness h;
    SorvelShell* shell = h.makeShell();
    SidebarRow* duplicates = shell->sidebar()->row(S::duplicates);
    EXPECT_FALSE(duplicates->showsBadge());
    h.session->duplicateAnalysis.duplicates = std::vector<DuplicateGroup>(12);
    EXPECT_TRUE(duplicates->showsBadge());
    EXPECT_EQ(duplicates->badgeText(), QStringLiteral("12"));
    FrameHarness::click(shell->sidebar()->settingsButton());
    EXPECT_EQ(h.settingsOpened, 1);
    EXPECT_EQ(shell->section(), S::overview);
}

TEST(ShellStatusBar, TheGaugeShowsTheVolumeOfTheLastScannedFolder) {
    FrameHarness h;
    h.volume.reset();
    SorvelShell* shell = h.makeShell();
    ShellStatusBar* bar = shell->statusBar();
    // Before a status arrives: "Storage" and the section, no gauge; the home folder is asked for.
    EXPECT_EQ(bar->volumeText()->text(), QStringLiteral("Storage"));
    EXPECT_EQ(bar->sectionText()->text(), QStringLiteral("Home"));
    EXPECT_FALSE(bar->gauge()->isVisible());
    ASSERT_FALSE(h.readLocations.empty());
    EXPECT_EQ(h.readLocations.back(), homeDirectory());

    h.volume = SorvelStorageStatus{"Data", 1'000'000'000'000, 380'000'000'000};
    h.session->lastScannedURL = FileURL("/data/Photos", true);
    ASSERT_TRUE(test::waitUntil([&] { return bar->gauge()->isVisible(); }));
    EXPECT_EQ(h.readLocations.back(), FileURL("/data/Photos", true));
    EXPECT_EQ(bar->volumeText()->text(), QStringLiteral("Data"));
    EXPECT_EQ(bar->gauge()->text()->text(), QStringLiteral("380 GB free"));
    EXPECT_EQ(bar->gauge()->accessibleName(), QStringLiteral("380 GB available of 1 TB"));
    EXPECT_DOUBLE_EQ(bar->gauge()->fraction(), 0.62);
    EXPECT_FALSE(bar->gauge()->isLowTint());

    struct Row {
        std::int64_t total;
        std::int64_t free;
        bool shown;
        double fraction;
        bool low;
    };
    const Row rows[] = {
        {1000, 100, true, 0.9, false},  // exactly a tenth free: violet
        {1000, 99, true, 0.901, true},  // just under: coral
        {1000, 2000, true, 0.0, false},  // more free than total: an empty bar
        {0, 0, false, 0.0, false},  // no total: no gauge
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.free);
        h.volume = SorvelStorageStatus{"Data", row.total, row.free};
        h.post(Notifications::StorageChanged{});
        test::processEvents();
        EXPECT_EQ(bar->gauge()->isVisible(), row.shown);
        if (!row.shown) continue;
        EXPECT_NEAR(bar->gauge()->fraction(), row.fraction, 1e-9);
        EXPECT_EQ(bar->gauge()->isLowTint(), row.low);
    }
    h.navigate("ssd");
    EXPECT_EQ(bar->sectionText()->text(), QStringLiteral("Move to SSD"));
}

TEST(ShellStatusBar, TheAppearanceMenuWritesTheSettingAndTheWindowFollows) {
    FrameHarness h;
    SorvelShell* shell = h.makeShell();
    AppearanceMenuButton* button = shell->statusBar()->appearanceButton();
    EXPECT_EQ(button->symbol()->name(), "circle.lefthalf.filled");
    EXPECT_EQ(button->toolTip(), QStringLiteral("Appearance: Match System"));
    EXPECT_EQ(button->accessibleName(), QStringLiteral("Appearance"));

    QStringList rows;
    for (QAction* action : button->menu()->actions()) rows << action->text();
    EXPECT_EQ(rows, (QStringList{"Appearance", "Match System", "Light", "Dark"}));

    button->action("dark")->trigger();
    test::processEvents();
    EXPECT_EQ(h.telemetry.defaults.stringForKey("appearance"), "dark");
    EXPECT_EQ(button->symbol()->name(), "moon.fill");
    EXPECT_EQ(button->toolTip(), QStringLiteral("Appearance: Dark"));
    EXPECT_EQ(shell->colorScheme(), ColorScheme::dark);
    EXPECT_TRUE(button->action("dark")->isChecked());

    // Only the exact "dark" is dark: anything else neither "system" nor "dark" is light.
    for (const char* stored : {"light", "Dark", "sepia"}) {
        SCOPED_TRACE(stored);
        h.telemetry.defaults.set("appearance", std::string(stored));
        test::processEvents();
        EXPECT_EQ(shell->colorScheme(), ColorScheme::light);
        EXPECT_EQ(button->symbol()->name(), "sun.max.fill");
        EXPECT_EQ(button->toolTip(), QStringLiteral("Appearance: Light"));
        EXPECT_TRUE(button->action("light")->isChecked());
    }
}

TEST(ShellStatusBar, ScanControlsFollowTheSectionTheScanAndTheLock) {
    FrameHarness h;
    SorvelShell* shell = h.makeShell();
    ShellStatusBar* bar = shell->statusBar();
    const auto shown = [bar] {
        QStringList visible;
        if (bar->spinner()->isVisible()) visible << "spinner";
        if (bar->cancelScanButton()->isVisible()) visible << "Cancel scan";
        if (bar->scanFolderButton()->isVisible()) visible << "Scan folder";
        if (bar->rescanButton()->isVisible()) visible << "rescan";
        return visible;
    };
    EXPECT_EQ(shown(), QStringList());  // Home
    for (const char* section : {"explore", "applications", "duplicates", "ssd", "activity", "history"}) {
        h.navigate(section);
        EXPECT_EQ(shown(), QStringList{"Scan folder"}) << section;
    }
    h.navigate("developer");
    EXPECT_EQ(shown(), QStringList());

    h.session->lastScannedURL = FileURL("/data/Photos", true);
    h.navigate("explore");
    EXPECT_EQ(shown(), (QStringList{"Scan folder", "rescan"}));
    FrameHarness::click(bar->rescanButton());
    EXPECT_EQ(h.started, std::vector<FileURL>{FileURL("/data/Photos", true)});
    EXPECT_FALSE(h.session->pendingFocus());
    h.session->cancelScan();  // its work never comes back here

    // A file operation holds the lock: both shown, both disabled.
    const auto token = h.lock.begin("Moving Photos");
    test::processEvents();
    EXPECT_FALSE(bar->scanFolderButton()->isEnabled());
    EXPECT_FALSE(bar->rescanButton()->isEnabled());
    h.lock.end(*token);
    test::processEvents();
    EXPECT_TRUE(bar->scanFolderButton()->isEnabled());

    // While a scan runs: spinner and "Cancel scan", on Home too.
    h.session->isScanning = true;
    h.navigate("overview");
    EXPECT_EQ(shown(), (QStringList{"spinner", "Cancel scan"}));
    FrameHarness::click(bar->cancelScanButton());
    EXPECT_FALSE(h.session->isScanning.get());
}

TEST(ShellStatusBar, WithoutAScanSessionThereAreNoScanControlsAndNoPanel) {
    FrameHarness h;
    SorvelShell* shell = h.makeShell(false);
    h.navigate("explore");
    EXPECT_FALSE(shell->statusBar()->scanFolderButton()->isVisible());
    h.post(Notifications::RequestOpenPanel{});
    EXPECT_TRUE(h.panelStarts.empty());
}

TEST(SorvelShell, TheOpenPanelStartsAScanAndShowsFilesUnlessOnDuplicates) {
    FrameHarness h;
    SorvelShell* shell = h.makeShell();
    h.telemetry.defaults.set("preferredScanFolder", std::string(""));
    h.post(Notifications::RequestOpenPanel{});
    ASSERT_EQ(h.panelStarts.size(), 1u);
    EXPECT_EQ(h.panelStarts[0], std::nullopt);  // an empty folder setting: the panel's own start
    EXPECT_EQ(shell->section(), S::overview);  // cancelled

    h.telemetry.defaults.set("preferredScanFolder", std::string("/data"));
    h.panelAnswer = FileURL("/data/Photos", true);
    h.post(Notifications::RequestOpenPanel{});
    EXPECT_EQ(h.panelStarts.back(), "/data");
    EXPECT_EQ(h.started.back(), FileURL("/data/Photos", true));
    EXPECT_EQ(shell->section(), S::explore);

    h.navigate("duplicates");
    h.post(Notifications::RequestOpenPanel{});
    EXPECT_EQ(h.started.size(), 2u);
    EXPECT_EQ(shell->section(), S::duplicates);

    std::vector<std::string> actions;
    for (const auto& event : h.events("feature_action")) {
        const std::string action = *event.properties.at("action").textValue();
        if (action == "choose_folder" || action == "picker_cancelled") actions.push_back(action);
    }
    EXPECT_EQ(actions,
              (std::vector<std::string>{"choose_folder", "picker_cancelled", "choose_folder", "choose_folder"}));
}

TEST(SorvelShell, InspectingAnApplicationShowsItInApps) {
    FrameHarness h;
    SorvelShell* shell = h.makeShell();
    std::vector<FileURL> shown;
    auto observation = h.notifications.observe<Notifications::ShowApplication>(
        [&](const Notifications::ShowApplication& note) { shown.push_back(note.application); });
    h.post(Notifications::InspectApplication{FileURL("/Applications/Mail.app", true)});
    EXPECT_EQ(shell->section(), S::applications);
    test::processEvents();
    EXPECT_EQ(shown, std::vector<FileURL>{FileURL("/Applications/Mail.app", true)});
}

TEST(SorvelShell, AFailedScanShowsItsTextUntilAnswered) {
    FrameHarness h;
    SorvelShell* shell = h.makeShell();
    h.session->errorMessage = std::string("The folder could not be read.");
    ASSERT_TRUE(test::waitUntil([&] { return shell->errorSheet() != nullptr && shell->errorSheet()->isVisible(); }));
    auto* dialog = qobject_cast<SorvelDialog*>(shell->errorSheet()->content());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->configuration().title, QStringLiteral("Scan could not finish"));
    EXPECT_EQ(dialog->configuration().message, QStringLiteral("The folder could not be read."));
    EXPECT_EQ(dialog->configuration().action, QStringLiteral("OK"));
    dialog->configuration().confirm();
    ASSERT_TRUE(test::waitUntil([&] { return shell->errorSheet() == nullptr || !shell->errorSheet()->isVisible(); }));
    EXPECT_FALSE(h.session->errorMessage.get());
    test::processEvents();
    EXPECT_TRUE(shell->errorSheet() == nullptr || !shell->errorSheet()->isVisible());
}

TEST(ShellBottomBar, ProgressWhileTheLockIsHeldThenTheResultWhereTheCleanupStarted) {
    FrameHarness h;
    SorvelShell* shell = h.makeShell();
    // What the bar shows, without its moves (BottomBarMovesInAndOutUnlessMotionIsReduced).
    Environment::setReduceMotion(shell, true);
    ShellBottomBar* bar = shell->bottomBar();
    EXPECT_FALSE(bar->isVisible());

    // A move to a drive: its own label, no stop button.
    auto token = h.lock.begin("Moving Photos to Backup");
    test::processEvents();
    EXPECT_TRUE(bar->progressLine()->isVisible());
    EXPECT_EQ(bar->progressLabel()->text(), QStringLiteral("Moving Photos to Backup"));
    EXPECT_FALSE(bar->stopButton()->isVisible());
    h.lock.end(*token);
    test::processEvents();
    EXPECT_FALSE(bar->isVisible());

    // A cleanup started on Apps, the user stays: progress, stop, then the notice.
    h.navigate("applications");
    token = h.lock.begin();
    h.publishCleanupProgress();
    test::processEvents();
    EXPECT_EQ(bar->progressLabel()->text(), QStringLiteral("Cleanup in progress"));
    EXPECT_TRUE(bar->stopButton()->isVisible());
    EXPECT_TRUE(bar->stopButton()->isEnabled());
    EXPECT_EQ(bar->stopButton()->toolTip(), ShellBottomBar::stopHelp);
    FrameHarness::click(bar->stopButton());
    EXPECT_TRUE(h.cleanup->cancellationRequested.get());
    EXPECT_EQ(bar->progressLabel()->text(), QStringLiteral("Stopping cleanup…"));
    EXPECT_TRUE(bar->stopButton()->isVisible());
    EXPECT_FALSE(bar->stopButton()->isEnabled());

    const Uuid first = Uuid::random();
    h.finishCleanup({first, 5, 3, 1, 0, 0});
    h.lock.end(*token);
    test::processEvents();
    ASSERT_NE(bar->notice(), nullptr);
    EXPECT_TRUE(bar->notice()->isVisible());
    EXPECT_EQ(shell->cleanupFeedback(), (CleanupFeedbackScope{std::nullopt, "applications", first}));
    const auto completed = h.events("cleanup_completed");
    ASSERT_EQ(completed.size(), 1u);
    EXPECT_EQ(completed[0].properties.at("requested_count"), SorvelTelemetryProperty::number(5));
    EXPECT_EQ(completed[0].properties.at("all_deleted"), SorvelTelemetryProperty::flag(false));

    // Leaving removes it; coming back does not bring it back.
    h.navigate("explore");
    EXPECT_EQ(bar->notice(), nullptr);
    h.navigate("applications");
    EXPECT_EQ(bar->notice(), nullptr);
    EXPECT_FALSE(bar->isVisible());

    // A cleanup started on Apps that ends while the user is on Files: no notice anywhere.
    token = h.lock.begin();
    h.publishCleanupProgress();
    test::processEvents();
    h.navigate("explore");
    h.finishCleanup({Uuid::random(), 1, 1, 0, 0, 0});
    h.lock.end(*token);
    test::processEvents();
    EXPECT_EQ(bar->notice(), nullptr);
    h.navigate("applications");
    EXPECT_EQ(bar->notice(), nullptr);

    // A cleanup on Duplicates, dismissed by its own close button.
    h.navigate("duplicates");
    token = h.lock.begin();
    h.publishCleanupProgress();
    h.finishCleanup({Uuid::random(), 2, 2, 0, 0, 0});
    h.lock.end(*token);
    test::processEvents();
    ASSERT_NE(bar->notice(), nullptr);
    FrameHarness::click(bar->notice());
    EXPECT_EQ(bar->notice(), nullptr);
    EXPECT_FALSE(shell->cleanupFeedback().resultSection);
}

TEST(ShellBottomBar, ACleanupStartedFromHomeShowsProgressButNoNotice) {
    FrameHarness h;
    SorvelShell* shell = h.makeShell();
    auto token = h.lock.begin();
    h.publishCleanupProgress();
    test::processEvents();
    h.navigate("explore");
    EXPECT_TRUE(shell->bottomBar()->progressLine()->isVisible());
    h.finishCleanup({Uuid::random(), 1, 1, 0, 0, 0});
    h.lock.end(*token);
    test::processEvents();
    EXPECT_EQ(shell->bottomBar()->notice(), nullptr);
    EXPECT_EQ(shell->cleanupFeedback().resultSection, "overview");
}

TEST(SorvelShell, HomeScansAreReportedAsTimedOperations) {
    FrameHarness h;
    SorvelShell* shell = h.makeShell();
    h.homeScan.scanning = true;
    EXPECT_TRUE(shell->homeAnalyticsOperation());
    h.homeScan.terminal = HomeScanTerminalState::cancelled;
    h.homeScan.scanning = false;
    EXPECT_FALSE(shell->homeAnalyticsOperation());

    h.homeScan.terminal = HomeScanTerminalState::none;
    h.homeScan.scanning = true;
    h.homeScan.candidates.reset();
    h.homeScan.scanning = false;

    std::vector<std::string> sequence;
    for (const auto& event : h.telemetry.analytics.events) {
        if (event.name == "home_scan_started" || event.name == "home_scan_cancelled") sequence.push_back(event.name);
        if (event.name == "operation_finished") {
            std::string entry = "finished:" + *event.properties.at("status").textValue();
            if (auto count = event.properties.find("result_count"); count != event.properties.end()) {
                entry += ":" + std::to_string(*count->second.numberValue());
            }
            sequence.push_back(entry);
        }
    }
    EXPECT_EQ(sequence, (std::vector<std::string>{"home_scan_started", "home_scan_cancelled", "finished:cancelled",
                                                  "home_scan_started", "finished:failed:0"}));
}

// What went to the analytics client: screens as "opened/exited:section[:reason:ms:actions]", actions as
// "action:feature:name".
std::vector<std::string> screenReports(const telemetry_testing::RecordingAnalyticsClient& client) {
    std::vector<std::string> result;
    for (const auto& event : client.events) {
        auto text = [&event](const char* key) { return *event.properties.at(key).textValue(); };
        if (event.name == "section_opened") result.push_back("opened:" + text("section"));
        if (event.name == "section_exited") {
            result.push_back("exited:" + text("section") + ":" + text("reason") + ":" +
                             std::to_string(*event.properties.at("duration_ms").numberValue()) + ":" +
                             std::to_string(*event.properties.at("action_count").numberValue()));
        }
        if (event.name == "feature_action") result.push_back("action:" + text("feature") + ":" + text("action"));
    }
    return result;
}

TEST(SorvelShell, ReportsTheShownSectionWithItsTimeAndActions) {
    FrameHarness h;
    SorvelShell* shell = h.makeShell();
    SorvelTelemetry& telemetry = h.telemetry.telemetry;
    ASSERT_TRUE(test::waitUntil([&] { return telemetry.activeScreen().has_value(); }));
    EXPECT_EQ(screenReports(h.telemetry.analytics), std::vector<std::string>{"opened:overview"});

    // Switching sections in front: the old one exits with its time on the clock and its actions.
    h.telemetry.analytics.events.clear();
    h.telemetry.clock += 2.5;
    telemetry.trackFeatureAction(SorvelFeature::overview, TelemetryAction::refresh);
    h.navigate("history");
    EXPECT_EQ(
        screenReports(h.telemetry.analytics),
        (std::vector<std::string>{"action:overview:refresh", "exited:overview:focus_lost:2500:1", "opened:history"}));

    // The first-run guide covers the shell: the screen exits, navigating underneath reports nothing, and the
    // guide closing opens the section then selected.
    h.telemetry.analytics.events.clear();
    shell->setPresented(false);
    h.navigate("explore");
    shell->setPresented(true);
    EXPECT_EQ(screenReports(h.telemetry.analytics),
              (std::vector<std::string>{"exited:history:focus_lost:0:0", "opened:explore"}));

    // Another window of the application in front, then the main window again.
    h.telemetry.analytics.events.clear();
    QWidget other;
    other.resize(300, 200);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(test::waitUntil([&] { return other.isActiveWindow() && !telemetry.activeScreen(); }));
    h.window->activateWindow();
    ASSERT_TRUE(test::waitUntil([&] { return telemetry.activeScreen().has_value(); }));
    EXPECT_EQ(screenReports(h.telemetry.analytics),
              (std::vector<std::string>{"exited:explore:focus_lost:0:0", "opened:explore"}));
}

TEST(ShellBottomBar, BottomBarMovesInAndOutUnlessMotionIsReduced) {
    FrameHarness h;
    SorvelShell* shell = h.makeShell();
    ShellBottomBar* bar = shell->bottomBar();
    // Looked at before the event loop runs again: on a loaded machine one turn of it can outlast the whole move.
    auto token = h.lock.begin("Moving Photos to Backup");
    EXPECT_TRUE(bar->isVisible());
    EXPECT_TRUE(bar->isAnimating());
    // The layout takes the last frame's height a turn of the event loop after the move ends.
    ASSERT_TRUE(test::waitUntil([&] { return !bar->isAnimating() && bar->height() == bar->sizeHint().height(); }));
    EXPECT_EQ(bar->graphicsEffect(), nullptr);

    // A change of section is no move; the end of the lock moves it out, then it is gone.
    h.navigate("explore");
    EXPECT_FALSE(bar->isAnimating());
    h.lock.end(*token);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_TRUE(bar->isAnimating());
    ASSERT_TRUE(test::waitUntil([&] { return !bar->isVisible(); }));
    EXPECT_FALSE(bar->isAnimating());

    // Under reduced motion it comes and goes at once.
    Environment::setReduceMotion(shell, true);
    token = h.lock.begin("Moving Photos to Backup");
    test::processEvents();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_FALSE(bar->isAnimating());
    h.lock.end(*token);
    test::processEvents();
    EXPECT_FALSE(bar->isVisible());
}

TEST(SidebarRow, SelectionEasesInUnlessMotionIsReduced) {
    FrameHarness h;
    SorvelShell* shell = h.makeShell();
    SidebarRow* home = shell->sidebar()->row(S::overview);
    SidebarRow* files = shell->sidebar()->row(S::explore);
    EXPECT_EQ(home->selectionAmount(), 1.0);  // the first look is drawn at once
    EXPECT_EQ(files->selectionAmount(), 0.0);
    shell->setSection(S::explore);
    EXPECT_TRUE(files->isSelected());
    EXPECT_LT(files->selectionAmount(), 1.0);
    ASSERT_TRUE(test::waitUntil([&] { return files->selectionAmount() == 1.0 && home->selectionAmount() == 0.0; }));

    Environment::setReduceMotion(shell, true);
    shell->setSection(S::history);
    EXPECT_EQ(shell->sidebar()->row(S::history)->selectionAmount(), 1.0);
    EXPECT_EQ(files->selectionAmount(), 0.0);
}

}  // namespace
}  // namespace sorvel
