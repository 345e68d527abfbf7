// The shell seen as a user sees it: sections and navigation, pages made once and kept, compact layouts,
// the sidebar's keyboard walk and focus rings, the open panel, failed scans and what telemetry hears.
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
#include "SorvelApp/Toolkit/FadeCover.h"
#include "SorvelApp/Toolkit/Sheets.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "platform/UserDirectories.h"

#include "FrameTestSupport.h"

#include <gtest/gtest.h>

namespace sorvel {
namespace {

using namespace frame_testing;
using S = SorvelSection;

// Each test builds its own FrameHarness, asks it for a shell, and drives that shell with
// navigation words, posted notifications, clicks, keys or changes to observed state. It then reads
// back the shell's own state, its child widgets and what the harness recorded: screens made,
// settings opened, panel starts, scans started and analytics events. Many effects are asserted
// straight after the call that causes them. Effects that need the event loop, such as idle page
// making, the end of a fade, the error sheet and window activation, are awaited with waitUntil or
// given a turn with processEvents.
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

// Words match without regard to case, and a section answers to more than one of them: "explore"
// and "Files" both lead to Files, "cleanup" and "Project Build Files" both to Developer. Anything
// else leaves the section as it was.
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
    // Parks the shell away from Home, so that an unknown word falling back to the starting section
    // would be noticed. The entry " files" shows that text is matched untrimmed: a leading space
    // makes a known word unknown.
    h.navigate("explore");
    for (const char* ignored : {"", "nowhere", " files", "/Applications/Mail.app"}) {
        h.navigate(ignored);
        EXPECT_EQ(shell->section(), S::explore);
    }
    // Checked before the loop, so that the three opens counted afterwards can come only from the
    // three spellings of "settings". That word is an action and not a section, which is why the
    // selection stays on Files.
    EXPECT_EQ(h.settingsOpened, 0);
    for (const char* word : {"settings", "Settings", "SETTINGS"}) {
        h.navigate(word);
        EXPECT_EQ(shell->section(), S::explore);
    }
    EXPECT_EQ(h.settingsOpened, 3);
}

// Selecting a tool while its group is closed opens the group and also stores the open state under
// toolsExpandedKey, so the change goes beyond what the sidebar shows at the moment.
TEST(SorvelShell, NavigatingToAToolOpensTheToolsGroupForGood) {
    FrameHarness h;
    SorvelShell* shell = h.makeShell();
    // A new shell starts with the group open, so it has to be closed first for the navigation
    // below to have something to open.
    shell->setToolsExpanded(false);
    EXPECT_FALSE(shell->sidebar()->toolsShown());
    h.navigate("history");
    EXPECT_EQ(shell->section(), S::history);
    EXPECT_TRUE(shell->toolsExpanded());
    EXPECT_TRUE(shell->sidebar()->toolsShown());
    EXPECT_TRUE(h.telemetry.defaults.boolForKey(SorvelShell::toolsExpandedKey));
    // Reported for the section navigated to, not the one left.
    std::vector<std::string> expandedFor;
    // Filters on "tools_expanded", which keeps anything the collapse above may report out of the
    // list. One entry is expected, because opening the group by navigation is reported once.
    for (const auto& event : h.events("feature_action"))
        if (*event.properties.at("action").textValue() == "tools_expanded")
            expandedFor.push_back(*event.properties.at("feature").textValue());
    EXPECT_EQ(expandedFor, std::vector<std::string>{"history"});
    // Collapsing while a tool is selected keeps it selected and shown.
    shell->setToolsExpanded(false);
    EXPECT_EQ(shell->section(), S::history);
    EXPECT_TRUE(shell->page(S::history)->isVisible());
}

TEST(SorvelShell, APageFadesInUnderACoverThatLetsClicksThroughAndThenGoes) {
    FrameHarness h;
    SorvelShell* shell = h.makeShell();
    h.navigate("explore");
    QWidget* page = shell->page(S::explore);
    auto* cover = page->findChild<FadeCover*>();
    ASSERT_NE(cover, nullptr);
    // The cover lies over the whole page while it fades. Without this attribute it would take the
    // mouse events meant for the controls underneath.
    EXPECT_TRUE(cover->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(cover->geometry(), page->rect());
    // The length of the fade is left open; it only has to end, with the cover no longer a child of
    // the page, within three seconds.
    EXPECT_TRUE(test::waitUntil([page] { return page->findChild<FadeCover*>() == nullptr; }, 3000));

    // Reduced motion is set on the shell and must reach the pages inside it. The check follows the
    // navigation without waiting, so a cover that was made and then faded quickly would still be
    // caught.
    Environment::setReduceMotion(shell, true);
    h.navigate("overview");
    EXPECT_EQ(shell->page(S::overview)->findChild<FadeCover*>(), nullptr);
}

TEST(SorvelShell, ScreensAreMadeOnTheFirstVisitAndKeptAlive) {
    FrameHarness h;
    SorvelShell* shell = h.makeShell();
    h.navigate("explore");
    SectionScreen* files = shell->screen(S::explore);
    ASSERT_NE(files, nullptr);
    EXPECT_TRUE(files->isActive());
    EXPECT_FALSE(shell->screen(S::overview)->isActive());
    // Asking for a screen that has not been made gives null and does not make it. Duplicates suits
    // this check because it is not among the sections prepared on idle turns.
    EXPECT_EQ(shell->screen(S::duplicates), nullptr);

    h.navigate("overview");
    EXPECT_FALSE(files->isActive());
    EXPECT_FALSE(shell->page(S::explore)->isVisible());
    h.navigate("explore");
    // The same pointer as before means the hidden page kept its screen, and with it whatever state
    // the screen holds, rather than building a new one.
    EXPECT_EQ(shell->screen(S::explore), files);
    // Idle turns may prepare other first sections meanwhile; what matters is that none is made twice.
    EXPECT_EQ(h.screens.made.at(S::overview), 1);
    EXPECT_EQ(h.screens.made.at(S::explore), 1);
    EXPECT_FALSE(h.screens.made.contains(S::duplicates));
    // Visited sections and made screens are separate records: idle turns can add to the second,
    // while the first grows by navigation.
    EXPECT_EQ(shell->visited(), (std::set<S>{S::overview, S::explore}));
    // The page tells what it shows to whatever reads the section title.
    EXPECT_EQ(Environment::of(files).sorvelSectionTitle, QStringLiteral("Files"));
    EXPECT_TRUE(shell->page(S::explore)->isVisible());

    // Covered by the first-run guide: no screen is active, but navigation still moves underneath.
    shell->setPresented(false);
    EXPECT_FALSE(files->isActive());
    h.navigate("duplicates");
    EXPECT_EQ(shell->section(), S::duplicates);
    // The visit made the screen even though the shell is covered, but it stays inactive until
    // setPresented(true) activates the selected section.
    EXPECT_FALSE(shell->screen(S::duplicates)->isActive());
    shell->setPresented(true);
    EXPECT_TRUE(shell->screen(S::duplicates)->isActive());
}

// After launch the first sections a person opens are made on idle turns, out of sight and inactive, so that a
// first visit only shows them; no other section is made before its visit.
TEST(SorvelShell, TheFirstSectionsArePreparedOnIdleTurnsOutOfSight) {
    FrameHarness h;
    SorvelShell* shell = h.makeShell();
    // Four is Home, made at once, plus the three sections prepared later. They arrive over event
    // loop turns, so the count has to be awaited.
    ASSERT_TRUE(test::waitUntil([&] { return h.screens.made.size() == 4; }));
    EXPECT_EQ(h.screens.made,
              (std::map<S, int>{{S::overview, 1}, {S::applications, 1}, {S::developer, 1}, {S::explore, 1}}));
    EXPECT_EQ(shell->section(), S::overview);
    // Preparing a screen does not count as visiting it, and the selection has not moved either.
    EXPECT_EQ(shell->visited(), std::set<S>{S::overview});
    for (const S section : {S::applications, S::developer, S::explore}) {
        EXPECT_FALSE(shell->screen(section)->isActive());
        EXPECT_FALSE(shell->page(section)->isVisible());
    }
    // Gives the loop another turn in which a fifth screen could be made; the count staying at four
    // shows that preparation has stopped.
    test::processEvents();
    EXPECT_EQ(h.screens.made.size(), 4u);

    h.navigate("apps");
    // Still one: the first visit shows the prepared screen and activates it instead of making
    // another.
    EXPECT_EQ(h.screens.made.at(S::applications), 1);
    EXPECT_TRUE(shell->screen(S::applications)->isActive());
    EXPECT_TRUE(shell->page(S::applications)->isVisible());
}

// Two separate limits apply: the sidebar is compact below 1100 and the screens below 1200. Between
// them, as at 1150, the sidebar is full while the screens are still compact.
TEST(SorvelShell, CompactLayoutsFollowTheWindowWidth) {
    struct Row {
        int width;
        bool compactSidebar;
        bool compactScreens;
    };
    // The widths sit on both sides of each limit: 1099 and 1100 pin the sidebar's, 1199 and 1200
    // the screens'. A limit moved by one pixel, or a changed comparison, fails here.
    const Row rows[] = {{1080, true, true},  {1099, true, true},   {1100, false, true}, {1150, false, true},
                        {1199, false, true}, {1200, false, false}, {1440, false, false}};
    FrameHarness h;
    SorvelShell* shell = h.makeShell();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.width);
        h.window->resize(row.width, 800);
        // Lets the resize reach the shell and its children before their state is read.
        test::processEvents();
        EXPECT_EQ(shell->windowWidth(), row.width);
        EXPECT_EQ(shell->isSidebarCompact(), row.compactSidebar);
        EXPECT_EQ(shell->sidebar()->isCompact(), row.compactSidebar);
        // Compact changes how the sidebar and its rows are laid out, not how wide the sidebar is:
        // 216 holds for every row of the table.
        EXPECT_EQ(shell->sidebar()->width(), 216);
        EXPECT_EQ(shell->screen(S::overview)->isCompact(), row.compactScreens);
        EXPECT_EQ(shell->screen(S::overview)->windowWidth(), row.width);
        EXPECT_EQ(shell->sidebar()->row(S::explore)->isCompact(), row.compactSidebar);
    }
}

// The arrow keys walk one line of stops: the rows, then the Tools heading, then the tools when the
// group is open. Landing on a row selects its section. The heading is a stop without a section, so
// sidebarFocus moves there while section() stays put.
TEST(SorvelShell, TheSidebarWalksByKeyboardAndTheSelectionFollows) {
    FrameHarness h;
    SorvelShell* shell = h.makeShell();
    ShellSidebar* sidebar = shell->sidebar();

    // Group open, focus on Developer, down: the heading takes focus, Developer stays selected.
    shell->selectSection(S::developer);
    // The walk starts from the section that selectSection chose, so no click or earlier focus is
    // needed for Down to go from Developer to the heading.
    FrameHarness::key(shell, Qt::Key_Down);
    EXPECT_EQ(shell->sidebarFocus(), SorvelSidebarFocusTarget::tools());
    EXPECT_EQ(shell->section(), S::developer);
    EXPECT_TRUE(sidebar->toolsHeading()->hasFocus());
    // Move to SSD is the first tool, so it is the stop right after the heading while the group is
    // open.
    FrameHarness::key(shell, Qt::Key_Down);
    EXPECT_EQ(shell->section(), S::ssd);
    EXPECT_TRUE(sidebar->row(S::ssd)->hasFocus());

    // Back to the heading, close the group with the left arrow: down goes nowhere, right opens it again.
    FrameHarness::key(shell, Qt::Key_Up);
    FrameHarness::key(shell, Qt::Key_Left);
    EXPECT_FALSE(shell->toolsExpanded());
    // With the group closed the heading is the last stop, so focus stays on it and does not jump
    // to a hidden tool.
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
    // Space flips the heading just as Return does, which brings the group back to open for the
    // steps below.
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
    // Four changes in order: Left closes, Right opens, Return closes, Space opens. Each carries
    // "ssd" because that section stayed selected while focus was on the heading. The later Right
    // on the Home row adds nothing.
    EXPECT_EQ(reported, (std::vector<std::string>{"tools_collapsed@ssd", "tools_expanded@ssd", "tools_collapsed@ssd",
                                                  "tools_expanded@ssd"}));
}

// The sidebar can hold focus without drawing a ring. A click sets sidebarFocus but leaves
// keyboardFocus false; an arrow key sets both, and the ring then follows the focused row.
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
    // Shift leaves the last recorded input as the click, so the row keeps its focus without a
    // ring.
    EXPECT_FALSE(h.modality.lastWasKeyboard());
    EXPECT_FALSE(sidebar->row(S::applications)->showsFocusRing());

    // The heading: no ring after a click, a ring after arriving by keyboard.
    FrameHarness::click(sidebar->toolsHeading());
    EXPECT_FALSE(shell->toolsExpanded());
    EXPECT_FALSE(sidebar->toolsHeading()->showsFocusRing());
    // Puts the walk back on Developer, one stop above the heading. The click has closed the group,
    // but the heading can still be reached by Down.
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
    // Twelve default-made groups are enough, since the badge shows the number of groups and not of
    // the files in them. The row follows the session at once, with no event loop turn in between.
    h.session->duplicateAnalysis.duplicates = std::vector<DuplicateGroup>(12);
    EXPECT_TRUE(duplicates->showsBadge());
    EXPECT_EQ(duplicates->badgeText(), QStringLiteral("12"));
    FrameHarness::click(shell->sidebar()->settingsButton());
    EXPECT_EQ(h.settingsOpened, 1);
    // Settings opens beside the current section and does not replace it.
    EXPECT_EQ(shell->section(), S::overview);
}

// One request runs through the panel, the scan and the navigation. The answer decides how far it
// goes: no answer stops after the panel, while a folder starts a scan and then shows Files, unless
// Duplicates is selected.
TEST(SorvelShell, TheOpenPanelStartsAScanAndShowsFilesUnlessOnDuplicates) {
    FrameHarness h;
    SorvelShell* shell = h.makeShell();
    h.telemetry.defaults.set("preferredScanFolder", std::string(""));
    // No panelAnswer has been set yet, so this request stands for a cancelled panel.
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
    h.panelAnswer = FileURL("/data/Music", true);
    h.post(Notifications::RequestOpenPanel{});
    // Three panels but two scans: the cancelled one started nothing.
    ASSERT_EQ(h.started.size(), 2u);
    EXPECT_EQ(h.started.back(), FileURL("/data/Music", true));
    EXPECT_EQ(shell->section(), S::duplicates);

    std::vector<std::string> actions;
    for (const auto& event : h.events("feature_action")) {
        const std::string action = *event.properties.at("action").textValue();
        if (action == "choose_folder" || action == "picker_cancelled") actions.push_back(action);
    }
    // "choose_folder" is reported for each request, whatever the answer, and a cancel adds
    // "picker_cancelled" after it. The three requests therefore give choose_folder and
    // picker_cancelled, then choose_folder twice.
    EXPECT_EQ(actions,
              (std::vector<std::string>{"choose_folder", "picker_cancelled", "choose_folder", "choose_folder"}));
}

// One notification is turned into another: InspectApplication selects Apps, and ShowApplication
// then carries the same application on to whoever observes it.
TEST(SorvelShell, InspectingAnApplicationShowsItInApps) {
    FrameHarness h;
    SorvelShell* shell = h.makeShell();
    std::vector<FileURL> shown;
    auto observation = h.notifications.observe<Notifications::ShowApplication>(
        [&](const Notifications::ShowApplication& note) { shown.push_back(note.application); });
    h.post(Notifications::InspectApplication{FileURL("/Applications/Mail.app", true)});
    EXPECT_EQ(shell->section(), S::applications);
    // The section has changed by the time post returns, but ShowApplication may come on a later
    // turn, so the loop runs before the list is read. The list must hold exactly one entry, so a
    // repeated note would fail.
    test::processEvents();
    EXPECT_EQ(shown, std::vector<FileURL>{FileURL("/Applications/Mail.app", true)});
}

TEST(SorvelShell, AFailedScanShowsItsTextUntilAnswered) {
    FrameHarness h;
    SorvelShell* shell = h.makeShell();
    h.session->errorMessage = std::string("The folder could not be read.");
    // Setting the session's message is all it takes to bring up the sheet. It appears in its own
    // time, so both its existence and its visibility are awaited.
    ASSERT_TRUE(test::waitUntil([&] { return shell->errorSheet() != nullptr && shell->errorSheet()->isVisible(); }));
    auto* dialog = qobject_cast<SorvelDialog*>(shell->errorSheet()->content());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->configuration().title, QStringLiteral("Scan could not finish"));
    EXPECT_EQ(dialog->configuration().message, QStringLiteral("The folder could not be read."));
    EXPECT_EQ(dialog->configuration().action, QStringLiteral("OK"));
    // Calls the dialog's confirm action directly, which is what answers the failure, without going
    // through the button.
    dialog->configuration().confirm();
    // The sheet may be destroyed or just hidden once answered; either counts as gone.
    ASSERT_TRUE(test::waitUntil([&] { return shell->errorSheet() == nullptr || !shell->errorSheet()->isVisible(); }));
    EXPECT_FALSE(h.session->errorMessage.get());
    // Confirming has cleared the message in the session, so another turn must not bring the sheet
    // back.
    test::processEvents();
    EXPECT_TRUE(shell->errorSheet() == nullptr || !shell->errorSheet()->isVisible());
}

// The shell watches the scanning flag: turning it on starts a timed operation, and turning it off
// finishes the operation with a status taken from the scan's state at that moment.
TEST(SorvelShell, HomeScansAreReportedAsTimedOperations) {
    FrameHarness h;
    SorvelShell* shell = h.makeShell();
    h.homeScan.scanning = true;
    EXPECT_TRUE(shell->homeAnalyticsOperation());
    // The outcome has to be in place before scanning goes false, because that change is what
    // closes the operation and reads it.
    h.homeScan.terminal = HomeScanTerminalState::cancelled;
    h.homeScan.scanning = false;
    EXPECT_FALSE(shell->homeAnalyticsOperation());

    h.homeScan.terminal = HomeScanTerminalState::none;
    h.homeScan.scanning = true;
    // The second run ends with no terminal state and no candidates, which is reported as failed
    // with a count of 0.
    h.homeScan.candidates.reset();
    h.homeScan.scanning = false;

    std::vector<std::string> sequence;
    for (const auto& event : h.telemetry.analytics.events) {
        if (event.name == "home_scan_started" || event.name == "home_scan_cancelled") sequence.push_back(event.name);
        if (event.name == "operation_finished") {
            std::string entry = "finished:" + *event.properties.at("status").textValue();
            // The count is looked up with find because not every finished operation has one: the
            // cancelled run carries none, so its entry ends after the status.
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
    // Entries keep the order in which the client received the events, and events with other names
    // are left out, so tests can compare whole sequences.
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
    // A section counts as opened for telemetry once the shell is really in front, which can take
    // some event loop turns after the window is made.
    ASSERT_TRUE(test::waitUntil([&] { return telemetry.activeScreen().has_value(); }));
    EXPECT_EQ(screenReports(h.telemetry.analytics), std::vector<std::string>{"opened:overview"});

    // Switching sections in front: the old one exits with its time on the clock and its actions.
    h.telemetry.analytics.events.clear();
    // The clock is moved by hand and counts in seconds, so 2.5 here becomes the 2500 ms in the
    // exit report. The one action tracked next gives that report its final 1.
    h.telemetry.clock += 2.5;
    telemetry.trackFeatureAction(SorvelFeature::overview, TelemetryAction::refresh);
    h.navigate("history");
    EXPECT_EQ(
        screenReports(h.telemetry.analytics),
        (std::vector<std::string>{"action:overview:refresh", "exited:overview:focus_lost:2500:1", "opened:history"}));

    // The first-run guide covers the shell: the screen exits, navigating underneath reports nothing, and the
    // guide closing opens the section then selected.
    h.telemetry.analytics.events.clear();
    // History exits when the shell is covered, with 0 ms and 0 actions because the clock has stood
    // still since it opened. Explore is selected while covered and reported only when the shell is
    // presented again.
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
    // Waits for both the other window being active and telemetry having dropped its screen, since
    // the second follows from the first and may lag behind it.
    ASSERT_TRUE(test::waitUntil([&] { return other.isActiveWindow() && !telemetry.activeScreen(); }));
    h.window->activateWindow();
    ASSERT_TRUE(test::waitUntil([&] { return telemetry.activeScreen().has_value(); }));
    // Losing and regaining the front closes one visit and opens a new one for the same section,
    // although the selection never changed.
    EXPECT_EQ(screenReports(h.telemetry.analytics),
              (std::vector<std::string>{"exited:explore:focus_lost:0:0", "opened:explore"}));
}

}  // namespace
}  // namespace sorvel
