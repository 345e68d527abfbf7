// The Developer screen offscreen: what a person sees in each state and what the controls do, and its states in
// light and dark under build/screenshots/developer/ for people to look at.
#include "SorvelApp/Developer/DeveloperStorageView.h"

#include "DeveloperScreenTestKit.h"
#include "SorvelApp/DesignSystem/SorvelCheckBox.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SorvelStatusChip.h"
#include "SorvelApp/DesignSystem/SorvelSymbols.h"
#include "SorvelApp/DesignSystem/SymbolView.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Toolkit/AdaptiveGridLayout.h"
#include "SorvelApp/Toolkit/ScrollView.h"
#include "SorvelApp/Toolkit/Animation.h"
#include "SorvelApp/Toolkit/Environment.h"
#include "SorvelApp/Toolkit/HeightCache.h"
#include "SorvelApp/Toolkit/QtText.h"
#include "SorvelApp/Toolkit/tests/FixedAppearanceTest.h"
#include "SorvelApp/tests/AppTestSupport.h"

#include <QtCore/QAbstractAnimation>
#include <QtWidgets/QAbstractButton>
#include "platform/SharedFormatters.h"

#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QAbstractScrollArea>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace sorvel {
namespace {

using developer_testing::button;
using developer_testing::fixtureResult;
using developer_testing::Screen;
using developer_testing::shows;
using telemetry_testing::ManualTimer;
namespace DeveloperRules = DeveloperScreenRules;

// Walks one screen through its states in order, each step building on the one before: the
// selection is emptied before the delete button is checked, and the search comes last because it
// hides groups.
TEST(DeveloperStorageView, FromTheStartScreenThroughAScanToTheLists) {
    Screen s;
    DeveloperStorageView& view = *s.view;
    EXPECT_TRUE(shows(&view, qs(DeveloperRules::startTitle)));
    EXPECT_TRUE(shows(&view, qs(DeveloperRules::startIntro())));
    EXPECT_FALSE(shows(&view, qs(DeveloperRules::foundEyebrow)));

    const DeveloperScanResult result = fixtureResult(s.h.folder.path());
    // The result is captured by reference and has to live until the job is done; settle() below
    // waits for that.
    s.h.scan = [&](const DeveloperScan::Progress&, std::stop_token) { return result; };
    button(&view, qs(DeveloperRules::scanButton))->click();
    // Only events are run here, the job is not awaited, so the page still shows the scan in
    // progress at its first stage.
    test::processEvents();
    EXPECT_TRUE(shows(&view, qs(DeveloperRules::progressHeadline(DeveloperScanProgress::Stage::locating))));
    ASSERT_NE(button(&view, qs(DeveloperRules::stopButton)), nullptr);
    s.settle();

    EXPECT_TRUE(shows(&view, qs(DeveloperRules::foundEyebrow)));
    EXPECT_TRUE(shows(&view, QStringLiteral("Docker & containers")));
    // The tab counts every card it lists: five tools with findings and Homebrew with only its command.
    EXPECT_TRUE(shows(&view, QStringLiteral("Homebrew")));
    EXPECT_NE(button(&view, QStringLiteral("By tool \u00B7 6")), nullptr);
    // The header counts only the tools with findings: five, beside the tab's six.
    const std::string counts = DeveloperRules::countsLine(result, std::chrono::system_clock::now());
    // rfind with position 0 looks at the start of the text alone, so this asks whether the line
    // begins with the five tools. The line is added to the message if it does not.
    EXPECT_EQ(counts.rfind("5 tools \u00B7 ", 0), 0u) << counts;
    EXPECT_TRUE(shows(&view, qs(counts)));
    // The pip cache starts selected: the bar counts it.
    EXPECT_TRUE(shows(&view, qs(DeveloperRules::selectionSummary(view.controller().selectedFindings()))));
    // One of five findings. The other four are the waiting Xcode data, the managed disk, the
    // dependencies folder and the blocked Rust folder.
    EXPECT_EQ(view.controller().selectedFindings().size(), 1u);

    // Opening Python shows its row; unticking it empties the selection.
    button(&view, QStringLiteral("Expand Python"))->click();
    test::processEvents();
    // The row leads with the finding's own name; the rule's title follows when the name does not carry it.
    EXPECT_TRUE(shows(&view, QStringLiteral("pip")));
    EXPECT_TRUE(shows(&view, QStringLiteral("pip download cache")));
    QAbstractButton* box = button(&view, QStringLiteral("Select pip"));
    ASSERT_NE(box, nullptr);
    box->click();
    test::processEvents();
    EXPECT_TRUE(view.controller().selectedFindings().empty());
    // With nothing selected the delete button stays in place but cannot be pressed.
    EXPECT_FALSE(button(&view, qs(DeveloperRules::deleteButton))->isEnabled());

    // A managed disk offers its tool's command, which runs only after the confirmation.
    button(&view, QStringLiteral("Expand Docker & containers"))->click();
    test::processEvents();
    EXPECT_TRUE(shows(&view, QStringLiteral("Remove unused Docker data")));
    // The disk is managed, so its row has no box to select it with and the tool's command is the
    // way to shrink it.
    EXPECT_EQ(button(&view, QStringLiteral("Select Docker.raw")), nullptr);
    button(&view, QStringLiteral("Run tool prune"))->click();
    ASSERT_EQ(s.asked.size(), 1u);
    EXPECT_EQ(s.asked[0], QStringLiteral("Run \u201Ctool prune\u201D?"));
    // The recorded confirmation has not been called, so no run may have started.
    EXPECT_FALSE(view.controller().commandRun.get());

    // The search opens every matching group and hides the rest.
    view.setQuery(QStringLiteral("cargo"));
    test::processEvents();
    EXPECT_FALSE(shows(&view, QStringLiteral("Docker & containers")));
    view.setQuery(QStringLiteral("rust build"));
    test::processEvents();
    // Rust was not expanded in this test, so its row can show only because the search opened the
    // group.
    EXPECT_TRUE(shows(&view, QStringLiteral("Rust build folder")));
    EXPECT_TRUE(shows(&view, QStringLiteral("cargo is running in this project.")));
}

// Replaces the tool with a function that returns a fixed result, then follows the command from its
// row through the confirmation to the line about freed space and its dismissal.
TEST(DeveloperStorageView, AConfirmedCommandIsCountedRunsAndShowsWhatItFreed) {
    // The harness takes the providers in its constructor, so the fake command has to be in place
    // before the Screen is built.
    CleanupCoordinator::Providers providers;
    providers.toolCommand = [](const DeveloperCommandAvailability& available, const FileURL&,
                               const std::function<RunningProcessSnapshot()>&,
                               const std::function<void(const std::string&)>&, std::stop_token) {
        DeveloperCommandResult result;
        // The identifier is taken from the command that was asked for, so the result belongs to
        // the run the controller started.
        result.commandID = available.id();
        result.succeeded = true;
        result.message = "Finished.";
        result.output = "Removed 12 layers";
        result.freedBytes = 1'500'000;
        return result;
    };
    Screen s(std::move(providers));
    s.h.scanTo(fixtureResult(s.h.folder.path()));
    test::processEvents();
    DeveloperStorageView& view = *s.view;
    QAbstractButton* expand = button(&view, QStringLiteral("Expand Docker & containers"));
    ASSERT_NE(expand, nullptr);
    expand->click();
    test::processEvents();
    // The row shows the command line itself.
    EXPECT_TRUE(shows(&view, QStringLiteral("tool prune")));
    QAbstractButton* run = button(&view, QStringLiteral("Run tool prune"));
    ASSERT_NE(run, nullptr);
    run->click();
    // Checked before the call below, because calling an empty std::function throws.
    ASSERT_TRUE(s.lastConfirm);
    s.lastConfirm();
    // Read straight after the confirmation and before the run is awaited, so the action is counted
    // when the person agrees and not when the command ends.
    std::vector<std::string> actions;
    for (const auto& event : s.h.analytics.events)
        if (event.name == "feature_action") actions.push_back(*event.properties.at("action").textValue());
    EXPECT_EQ(actions, (std::vector<std::string>{"run_command"}));
    auto& c = view.controller();
    // Waits until a run exists and has ended. The first half has to come first: without a run
    // there is nothing to ask isRunning() of.
    ASSERT_TRUE(s.h.drainUntil([&] { return c.commandRun.get() && !c.commandRun.get()->isRunning(); }));
    test::processEvents();

    // The amount goes through the same formatter as the rest of the app, so the expected line does
    // not spell out a unit or a decimal sign.
    const QString freed =
        QStringLiteral("Done. Freed about ") + qs(sharedByteCountFormatter().string(1'500'000)) + QStringLiteral(".");
    EXPECT_TRUE(shows(&view, freed));
    // When the freed amount is known, the line about it takes the place of the command's own
    // message.
    EXPECT_FALSE(shows(&view, QStringLiteral("Finished.")));
    // The tool's output waits behind a collapsed disclosure.
    EXPECT_FALSE(shows(&view, QStringLiteral("Removed 12 layers")));
    // Found by object name, since the search by title would tie this step to the button's wording.
    auto* disclosure = view.findChild<QAbstractButton*>(QStringLiteral("toolOutputDisclosure"));
    ASSERT_NE(disclosure, nullptr);
    disclosure->click();
    test::processEvents();
    EXPECT_TRUE(shows(&view, QStringLiteral("Removed 12 layers")));
    auto* output = view.findChild<QWidget*>(QStringLiteral("commandOutput"));
    ASSERT_NE(output, nullptr);
    // The cap keeps a long output from pushing the rest of the page down.
    EXPECT_LE(output->maximumHeight(), 140);

    QAbstractButton* dismiss = button(&view, QStringLiteral("Dismiss"));
    ASSERT_NE(dismiss, nullptr);
    dismiss->click();
    test::processEvents();
    // Dismissing clears the run in the controller, not only the line on the page.
    EXPECT_FALSE(c.commandRun.get());
    EXPECT_FALSE(shows(&view, freed));
}

// Stops at the question. The pip cache is the one finding selected after the scan, hence "1 item",
// and since the recorded confirmation is not called nothing is deleted.
TEST(DeveloperStorageView, DeletingTheSelectionGoesThroughTheConfirmation) {
    Screen s;
    s.h.scanTo(fixtureResult(s.h.folder.path()));
    test::processEvents();
    QAbstractButton* remove = button(s.view.get(), qs(DeveloperRules::deleteButton));
    ASSERT_NE(remove, nullptr);
    ASSERT_TRUE(remove->isEnabled());
    remove->click();
    ASSERT_EQ(s.asked.size(), 1u);
    EXPECT_EQ(s.asked[0], QStringLiteral("Permanently delete 1 item?"));
}

// A group's box follows its rows in three states, so one ticked row of two never sits under an empty box.
TEST(DeveloperStorageView, TheGroupBoxShowsNoneSomeAndAllOfItsRows) {
    Screen s;
    const std::string home = s.h.folder.path();
    DeveloperScanResult result;
    // Both caches belong to Python, so they share one group, and their different names let a step
    // address one row.
    result.findings = {developer_testing::finding(home + "/.cache/pip", 40'000'000, DeveloperTool::python),
                       developer_testing::finding(home + "/.cache/pypoetry", 30'000'000, DeveloperTool::python)};
    result.toolsFound = result.toolsWithFindings();
    s.h.scanTo(result);
    test::processEvents();
    DeveloperStorageView& view = *s.view;
    button(&view, QStringLiteral("Expand Python"))->click();
    test::processEvents();
    // Reads the box's state as it is told to assistive technology and as it is drawn. A missing
    // box gives two empty strings, so the comparison fails instead of crashing.
    const auto group = [&] {
        QAbstractButton* box = button(&view, QStringLiteral("Select everything that can be cleaned in Python"));
        const auto* symbol = box ? box->findChild<SymbolView*>() : nullptr;
        return std::pair{box ? box->accessibleDescription() : QString(), symbol ? symbol->name() : std::string()};
    };
    // Brings a row into the wanted state rather than toggling it: the box is clicked only when the
    // controller's selection differs. The steps below therefore do not depend on what the scan
    // selected at the start.
    const auto tick = [&](const QString& row, bool on) {
        QAbstractButton* box = button(&view, QStringLiteral("Select ") + row);
        ASSERT_NE(box, nullptr);
        if (view.controller().isSelected(*std::find_if(
                view.controller().result.get()->findings.begin(), view.controller().result.get()->findings.end(),
                [&](const DeveloperFinding& f) { return qs(f.name) == row; })) != on)
            box->click();
        test::processEvents();
    };
    // Both rows are cleared first so that the three states are reached in a known order: 0, 1 and
    // 2 of 2.
    tick(QStringLiteral("pip"), false);
    tick(QStringLiteral("pypoetry"), false);
    EXPECT_EQ(group(), std::pair(QStringLiteral("None selected"), std::string("square")));
    tick(QStringLiteral("pip"), true);
    EXPECT_EQ(group(), std::pair(QStringLiteral("Some selected"), std::string("minus.square.fill")));
    tick(QStringLiteral("pypoetry"), true);
    EXPECT_EQ(group(), std::pair(QStringLiteral("All selected"), std::string("checkmark.square.fill")));
    // Pressing a partly selected box selects the rest.
    tick(QStringLiteral("pip"), false);
    // At this point pypoetry is selected and pip is not. The press has to end with two selected; a
    // box that simply cleared its rows would end with none.
    button(&view, QStringLiteral("Select everything that can be cleaned in Python"))->click();
    test::processEvents();
    EXPECT_EQ(view.controller().selectedFindings().size(), 2u);
    EXPECT_EQ(group().second, "checkmark.square.fill");
}

TEST(DeveloperStorageView, ProjectsTabAndTelemetryOfItsChoices) {
    Screen s;
    s.h.scanTo(fixtureResult(s.h.folder.path()));
    DeveloperStorageView& view = *s.view;
    view.setTab(DeveloperRules::Tab::projects);
    // Choosing the tab that is already open must not be reported again, so two calls give one
    // "filter" in the list below.
    view.setTab(DeveloperRules::Tab::projects);
    view.setOrder(DeveloperRules::ProjectOrder::name);
    test::processEvents();
    EXPECT_TRUE(shows(&view, QStringLiteral("shop")));
    EXPECT_TRUE(shows(&view, QStringLiteral("engine")));
    EXPECT_TRUE(shows(&view, QStringLiteral("~/code/engine")));
    std::vector<std::string> actions;
    for (const auto& event : s.h.analytics.events)
        if (event.name == "feature_action") actions.push_back(*event.properties.at("action").textValue());
    EXPECT_EQ(actions, (std::vector<std::string>{"filter", "sort"}));
    // The scan is the one finished piece of work; changing the tab and the order adds none.
    EXPECT_EQ(s.h.finishedStatuses(), (std::vector<std::string>{"succeeded"}));
}

// Types into the real field, fires the search timer by hand and reads the single event that
// results.
TEST(DeveloperStorageView, ASearchIsReportedWithTheCountOfGroupsItShows) {
    Screen s;
    s.h.scanTo(fixtureResult(s.h.folder.path()));
    // The screen counts as opened before the events are cleared, so whatever opening reports is
    // not mixed with the search.
    s.h.telemetry.screenOpened(SorvelFeature::developer);
    s.h.analytics.events.clear();
    auto* field = s.view->findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    // Five key presses. The timer is not a real one, so the test reads the requested delay and
    // decides itself when it has passed.
    QTest::keyClicks(field, QStringLiteral("build"));
    EXPECT_EQ(s.searchTimer->delay, std::chrono::milliseconds(700));
    ASSERT_TRUE(ManualTimer::fire(*s.searchTimer));
    // One event for the finished word, not one for each of its five letters.
    ASSERT_EQ(s.h.analytics.events.size(), 1u);
    const auto& event = s.h.analytics.events[0];
    EXPECT_EQ(event.properties.at("action"), SorvelTelemetryProperty::text("search"));
    // The expected number is asked of the controller with the same query. The check that it is
    // above zero keeps the comparison from passing on two empty results.
    const auto groups = static_cast<std::int64_t>(s.view->controller().toolGroups("build").size());
    EXPECT_GT(groups, 0);
    EXPECT_EQ(event.properties.at("result_count"), SorvelTelemetryProperty::number(groups));
}

class DeveloperStorageMotion : public test::FixedAppearanceTest {};

// The running animation of the page, finished at once; false when none runs.
bool finishAnimation(QWidget* root) {
    for (auto* animation : root->findChildren<QAbstractAnimation*>())
        if (animation->state() == QAbstractAnimation::Running) {
            // Jumping to the total duration makes a running animation stop by itself, so whatever
            // waits for its end runs just as after a real slide.
            animation->setCurrentTime(animation->totalDuration());
            test::processEvents();
            return true;
        }
    return false;
}

// Checks the slide in both directions and then the same clicks with reduced motion, where the rows
// have to come and go without an animation.
TEST_F(DeveloperStorageMotion, GroupsSlideOpenAndShutUnlessMotionIsReduced) {
    Screen s;
    s.h.scanTo(fixtureResult(s.h.folder.path()));
    test::processEvents();

    button(s.view.get(), QStringLiteral("Expand Python"))->click();
    test::processEvents();
    // One animation for the group that opens; the others must not start moving along with it.
    EXPECT_EQ(runningAnimationCount(s.view.get()), 1);
    ASSERT_NE(button(s.view.get(), QStringLiteral("Select pip")), nullptr);
    ASSERT_TRUE(finishAnimation(s.view.get()));
    // The row is the parent of its box. After the slide it must have a height, or it would exist
    // without being seen.
    QWidget* row = button(s.view.get(), QStringLiteral("Select pip"))->parentWidget();
    EXPECT_GT(row->height(), 0);

    // Closing keeps the rows while they slide away, then drops them.
    button(s.view.get(), QStringLiteral("Collapse Python"))->click();
    test::processEvents();
    // The view's state changes at once while the rows stay until the slide ends, so the state and
    // the widgets disagree for that time.
    EXPECT_FALSE(s.view->expanded().contains("python"));
    EXPECT_NE(button(s.view.get(), QStringLiteral("Select pip")), nullptr);
    ASSERT_TRUE(finishAnimation(s.view.get()));
    test::processEvents();
    EXPECT_EQ(button(s.view.get(), QStringLiteral("Select pip")), nullptr);

    // Set after the animated half, on the same view, so the setting has to take effect on groups
    // that already exist.
    Environment::setReduceMotion(s.view.get(), true);
    button(s.view.get(), QStringLiteral("Expand Python"))->click();
    test::processEvents();
    EXPECT_EQ(runningAnimationCount(s.view.get()), 0);
    EXPECT_NE(button(s.view.get(), QStringLiteral("Select pip")), nullptr);
    button(s.view.get(), QStringLiteral("Collapse Python"))->click();
    test::processEvents();
    // Without a slide there is no end to wait for: one turn of the event loop is enough for the
    // rows to be gone.
    EXPECT_EQ(button(s.view.get(), QStringLiteral("Select pip")), nullptr);
}

TEST(DeveloperStorageView, TheToolChipsFillAsManyColumnsAsTheWidthHolds) {
    Screen s;
    // The assignment in the condition below leaves layout null for widgets with another layout, so
    // it is set after the loop only if the loop broke off at a match.
    QWidget* grid = nullptr;
    AdaptiveGridLayout* layout = nullptr;
    for (auto* widget : s.view->findChildren<QWidget*>())
        if ((layout = dynamic_cast<AdaptiveGridLayout*>(widget->layout())) != nullptr) {
            grid = widget;
            break;
        }
    ASSERT_NE(layout, nullptr);
    // Makes sure that the first adaptive grid found is the one with the tool chips.
    EXPECT_EQ(grid->accessibleName(), qs(DeveloperRules::toolChipsAccessibilityLabel()));
    for (const int width : {1100, 1040, 1000, 760}) {
        s.view->resize(width, 900);
        test::processEvents();
        // The smallest width of a chip depends on whether the view is compact, so it is asked
        // again after each resize.
        const int least = s.view->isCompact() ? 150 : 175;
        const int columns = layout->columnsFor(grid->width());
        // n chips need n * least + (n - 1) * 8 pixels with the gaps, so n is (width + 8) / (least
        // + 8), rounded down. With 1000 pixels and 175 a chip, 1008 / 183 gives 5: five chips take
        // 907, six would take 1090.
        EXPECT_EQ(columns, (grid->width() + 8) / (least + 8)) << width;
        // Every chip lies inside the grid, none overlaps another, and a row holds `columns` of them.
        std::vector<QRect> cells;
        for (int i = 0; i < layout->count(); ++i) cells.push_back(layout->itemAt(i)->geometry());
        // One chip for each tool, whether or not a scan has found something of it.
        ASSERT_EQ(cells.size(), allDeveloperTools.size());
        for (std::size_t i = 0; i < cells.size(); ++i) {
            EXPECT_TRUE(grid->rect().contains(cells[i])) << i;
            EXPECT_GE(cells[i].width(), least) << i;
            // Starting at i + 1 compares each pair once and never a chip with itself.
            for (std::size_t j = i + 1; j < cells.size(); ++j) EXPECT_FALSE(cells[i].intersects(cells[j]));
        }
        // The next row starts under the tallest chip of the first.
        int firstRowBottom = 0;
        for (int i = 0; i < columns; ++i)
            firstRowBottom = std::max(firstRowBottom, cells[static_cast<std::size_t>(i)].bottom());
        // QRect::bottom() is the last row of pixels inside the rectangle, so + 1 steps outside it
        // and + 8 adds the gap. A chip at 0 that is 40 tall has its bottom at 39, and the next row
        // starts at 48.
        EXPECT_EQ(cells[static_cast<std::size_t>(columns)].top(), firstRowBottom + 1 + 8);
        // Every title shows whole: shrunk a little where the column is tight, on two lines where that is not enough,
        // with the chip as tall as its lines.
        for (Text* title : grid->findChildren<Text*>()) {
            // The text drawn has to equal the text set, so a shortened title fails here, and the
            // height check below catches one whose second line is cut.
            EXPECT_EQ(title->displayedText(), title->text()) << width << " " << title->text().toStdString();
            EXPECT_GE(title->height(), title->heightForWidth(title->width())) << width;
        }
    }
    // A page that fits does not scroll: the grid asks for its height at the width it has, not at one column.
    s.view->resize(1100, 700);
    test::processEvents();
    auto* page = s.view->findChild<ScrollView*>();
    ASSERT_NE(page, nullptr);
    EXPECT_LT(page->contentHeight(), page->viewport()->height());
    EXPECT_EQ(page->verticalScrollBar()->maximum(), 0);
}

// "Scan again" from a page scrolled down a little: while the scan runs the page is short, but when the new result
// shows, the list is back where it was under the pointer.
TEST(DeveloperStorageView, ScanningAgainKeepsThePagesPosition) {
    Screen s;
    // Low enough that the opened groups do not fit, otherwise there would be no position to keep.
    s.view->resize(1100, 500);
    // The same result is returned by both scans, so the page has the same length afterwards and
    // the positions can be compared exactly.
    const DeveloperScanResult result = fixtureResult(s.h.folder.path());
    s.h.scan = [&](const DeveloperScan::Progress&, std::stop_token) { return result; };
    button(s.view.get(), qs(DeveloperRules::scanButton))->click();
    s.settle();
    // Two groups are opened to make the page longer than the window.
    button(s.view.get(), QStringLiteral("Expand Python"))->click();
    button(s.view.get(), QStringLiteral("Expand Rust"))->click();
    test::processEvents();
    auto* scroll = qobject_cast<QAbstractScrollArea*>(s.view->page());
    ASSERT_NE(scroll, nullptr);
    QScrollBar* bar = scroll->verticalScrollBar();
    // A scroll bar limits values to its maximum. With more than 60 to scroll, the 50 set below is
    // reached exactly and is not simply the end of the page.
    ASSERT_GT(bar->maximum(), 60);
    bar->setValue(50);
    QAbstractButton* again = button(s.view.get(), qs(DeveloperRules::scanAgainButton));
    ASSERT_NE(again, nullptr);
    // Where the button sits in the view, scroll position included. This is what a person sees, so
    // it is compared as well as the bar's value.
    const QPoint before = again->mapTo(s.view.get(), QPoint());
    again->click();
    test::processEvents();
    // The job has not been awaited, so the page has been through its short state before the result
    // returns.
    EXPECT_TRUE(s.view->controller().scanning.get());
    s.settle();
    test::processEvents();
    ASSERT_FALSE(s.view->controller().scanning.get());
    EXPECT_EQ(bar->value(), 50);
    // Looked up again, since the earlier pointer need not be the button that the new result shows.
    again = button(s.view.get(), qs(DeveloperRules::scanAgainButton));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->mapTo(s.view.get(), QPoint()), before);
}

TEST(DeveloperStorageView, AKeptRowIsFadedAndEverySymbolIsDrawn) {
    Screen s;
    const auto result = fixtureResult(s.h.folder.path());
    s.h.scanTo(result);
    s.view->toggleExpanded("python");
    // The pip finding of the fixture. Its group was opened one line earlier, so there is a row to
    // fade.
    s.view->controller().toggleKeep(result.findings[1]);
    test::processEvents();
    const QAbstractButton* box = button(s.view.get(), QStringLiteral("Select pip"));
    ASSERT_NE(box, nullptr);
    // The fade is set on the whole row, the parent of the box, so box, texts and size fade
    // together.
    QWidget* row = box->parentWidget();
    auto* fade = qobject_cast<QGraphicsOpacityEffect*>(row->graphicsEffect());
    ASSERT_NE(fade, nullptr);
    EXPECT_DOUBLE_EQ(fade->opacity(), 0.72);
    s.view->controller().toggleKeep(result.findings[1]);
    test::processEvents();
    // Ending the keep takes the effect away altogether instead of leaving one at full opacity.
    EXPECT_EQ(button(s.view.get(), QStringLiteral("Select pip"))->parentWidget()->graphicsEffect(), nullptr);

    // A set, because tools, ecosystems and safeguards may share a symbol. The names listed here
    // are added by hand; the rest come from the rules, so a new tool or ecosystem is covered once
    // it is in its list.
    std::set<std::string_view> symbols = {"terminal", "hourglass", "eye", "folder"};
    for (const DeveloperTool tool : allDeveloperTools) symbols.insert(DeveloperRules::toolSymbol(tool));
    for (const DeveloperEcosystem ecosystem : allDeveloperEcosystems)
        symbols.insert(DeveloperRules::ecosystemSymbol(ecosystem));
    for (const auto& safeguard : DeveloperRules::safeguards) symbols.insert(safeguard.symbol);
    for (const std::string_view symbol : symbols)
        EXPECT_FALSE(SorvelSymbols::render(symbol, 16, Qt::black).isNull()) << symbol;
}

// In the smallest window the page fits its width at both text sizes: the header's buttons and link keep their whole
// titles, the summary chips go onto more lines rather than past the edge, and the cards stay inside the page.
TEST(DeveloperStorageView, ThePageFitsTheSmallestWindowAtEitherTextSize) {
    for (const double scale : {1.0, 1.3}) {
        // Four combinations of text size and tab, each with a Screen of its own, so no layout
        // carries over from one to the next.
        for (const auto tab : {DeveloperRules::Tab::tools, DeveloperRules::Tab::projects}) {
            SCOPED_TRACE(::testing::Message() << scale << (tab == DeveloperRules::Tab::tools ? " tools" : " projects"));
            Screen s;
            s.h.scanTo(fixtureResult(s.h.folder.path()));
            DeveloperStorageView& view = *s.view;
            Environment::setTextScale(&view, scale);
            // The window's width is told to the view separately from the view's own size, which is
            // smaller by the sidebar: 1040 - 216 = 824.
            view.setWindowWidth(1040);
            view.setTab(tab);
            // The window's smallest width less the sidebar's.
            view.resize(1040 - 216, 628);
            test::processEvents();
            auto* page = view.findChild<ScrollView*>();
            ASSERT_NE(page, nullptr);
            // Maps the widget into the scroll area's viewport and looks at its right edge.
            // QRect::right() is the last column inside, so less-than is exact: in a viewport 800
            // wide, a widget at 700 that is 100 wide ends at 799 and fits.
            const auto inPage = [&](const QWidget* widget) {
                return QRect(widget->mapTo(page->viewport(), QPoint(0, 0)), widget->size()).right() <
                       page->viewport()->width();
            };
            for (const QString& title : {qs(DeveloperRules::safeguardsButton), qs(DeveloperRules::scanAgainButton),
                                         qs(DeveloperRules::codeFoldersLink(view.controller().projectRoots.get()))}) {
                QAbstractButton* control = button(&view, title);
                ASSERT_NE(control, nullptr) << title.toStdString();
                // A button narrower than its size hint would have to squeeze or cut its title.
                EXPECT_GE(control->width(), control->sizeHint().width()) << title.toStdString();
                EXPECT_TRUE(inPage(control)) << title.toStdString() << " runs past the page";
            }
            // The top edges of the summary chips. Chips on one line share a top, so the size of
            // the set is the number of lines.
            std::set<int> lineTops;
            for (auto* chip : view.findChildren<SorvelStatusChip*>()) {
                // Hidden chips and chips without a detail text are left out; the summary chips
                // counted here have one.
                if (!chip->isVisibleTo(&view) || chip->detail() == nullptr) continue;
                EXPECT_TRUE(inPage(chip)) << chip->detail()->text().toStdString() << " runs past the page";
                lineTops.insert(chip->mapTo(&view, QPoint(0, 0)).y());
            }
            // One line at normal size, two at 1.3, on both tabs.
            EXPECT_EQ(lineTops.size(), scale > 1 ? 2u : 1u);
            for (auto* card : view.findChildren<HeightCache*>()) {
                if (!card->isVisibleTo(&view)) continue;
                EXPECT_TRUE(inPage(card)) << "a card runs past the page";
            }
        }
    }
}

// Renders four states of the screen in two colour schemes and then three sheets in both, 14
// pictures in all. After the sheets are saved, their texts and the remove buttons are checked as
// well.
TEST(DeveloperStorageScreenshots, StatesAndSheetsInLightAndDark) {
    // The name becomes part of the picture's file name; prepare brings a fresh Screen into the
    // state.
    struct State {
        const char* name;
        std::function<void(Screen&)> prepare;
    };
    const State states[] = {
        {"start", [](Screen&) {}},
        {"scanning",
         [](Screen& s) {
             s.h.scan = [](const DeveloperScan::Progress&, std::stop_token) { return DeveloperScanResult{}; };
             // Started but not awaited, so the page stays in its scanning state. The progress is
             // then set by hand, which gives the picture its stage and figures.
             s.h.controller().startScan();
             s.h.controller().progress.set(
                 DeveloperScanProgress{DeveloperScanProgress::Stage::measuring, 12, 40, 0, "node_modules"});
         }},
        {"tools",
         [](Screen& s) {
             s.h.scanTo(fixtureResult(s.h.folder.path()));
             s.view->toggleExpanded("python");
             s.view->toggleExpanded("containers");
             s.view->toggleExpanded("xcode");
         }},
        {"projects",
         [](Screen& s) {
             s.h.scanTo(fixtureResult(s.h.folder.path()));
             s.view->setTab(DeveloperRules::Tab::projects);
             // Project groups are opened by the project's path, while the tool groups above are
             // opened by a short name such as "python".
             s.view->toggleExpanded(s.h.folder / "code/engine");
             s.view->toggleExpanded(s.h.folder / "code/shop");
         }},
    };
    for (const State& state : states) {
        for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
            const QString name = QString::fromLatin1(state.name) + (scheme == ColorScheme::dark ? "-dark" : "-light");
            SCOPED_TRACE(name.toStdString());
            Screen s;
            Environment::setColorScheme(s.view.get(), scheme);
            // Set before the state is prepared, so the groups opened there are fully open in the
            // picture and not caught in the middle of a slide.
            Environment::setReduceMotion(s.view.get(), true);
            state.prepare(s);
            test::processEvents();
            // The canvas colour is resolved for the same scheme, so the background fits the page
            // drawn over it.
            EXPECT_TRUE(test::saveScreenshot(QStringLiteral("developer"),
                                             test::render(s.view.get(), 2.0, SorvelPalette::canvas.resolve(scheme)),
                                             name));
        }
    }
    // The sheets' content on its own.
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        const QString suffix = scheme == ColorScheme::dark ? "-dark" : "-light";
        Screen s;
        const auto result = fixtureResult(s.h.folder.path());
        // The test owns the three contents, since no sheet takes them over here. They are declared
        // after the Screen and so are destroyed before its view. Their closing action does
        // nothing.
        std::unique_ptr<QWidget> details(s.view->detailsContent(result.findings[0], [] {}));
        std::unique_ptr<QWidget> safeguards(s.view->safeguardsContent([] {}));
        // Saved before the folders content is built, so that it lists them. One lies in the home
        // and one outside it, which gives a short path of each kind.
        s.h.controller().saveProjectRoots({FileURL(s.h.folder / "code", true), FileURL("/srv/projects", true)});
        std::unique_ptr<QWidget> folders(s.view->codeFoldersContent([] {}));
        const std::pair<QWidget*, const char*> sheets[] = {
            {details.get(), "details"}, {safeguards.get(), "safeguards"}, {folders.get(), "code-folders"}};
        for (const auto& [sheet, name] : sheets) {
            // The contents are drawn on their own rather than inside the view, so each gets the
            // scheme itself.
            Environment::setColorScheme(sheet, scheme);
            // Fitted the way a sheet fits its content: wrapped text takes the height it needs at the width.
            sheet->adjustSize();
            // The width has to be settled by adjustSize() first, because the height of wrapped
            // text depends on it.
            sheet->resize(sheet->width(), sheet->heightForWidth(sheet->width()));
            sheet->show();
            test::processEvents();
            EXPECT_TRUE(test::saveScreenshot(QStringLiteral("developer"),
                                             test::render(sheet, 2.0, SorvelPalette::canvas.resolve(scheme)),
                                             QString::fromLatin1(name) + suffix));
        }
        // Finding 0 is the waiting Xcode data, so its sheet has to show both the name and the
        // reason for waiting.
        EXPECT_TRUE(shows(details.get(), qs(result.findings[0].name)));
        EXPECT_TRUE(shows(details.get(), QStringLiteral("Quit Xcode, then scan again.")));
        for (const auto& safeguard : DeveloperRules::safeguards)
            EXPECT_TRUE(shows(safeguards.get(), qs(safeguard.text)));
        // Each folder's remove button sits at the end of its row, however short the path.
        for (const QString& name : {QStringLiteral("Remove code"), QStringLiteral("Remove projects")}) {
            // The right edge of the button, mapped into the sheet, may be at most 28 + 14 = 42
            // pixels from the sheet's edge, with 2 to spare. In a sheet 500 wide it has to reach
            // 456. A button that followed directly after a short path would stop well before that.
            QAbstractButton* remove = button(folders.get(), name);
            ASSERT_NE(remove, nullptr);
            // The sheet's padding of 28 and the row's of 14 on the right.
            EXPECT_GE(remove->mapTo(folders.get(), QPoint(remove->width(), 0)).x(), folders->width() - 28 - 14 - 2)
                << name.toStdString();
        }
    }
}

}  // namespace
}  // namespace sorvel
