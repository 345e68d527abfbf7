/*
 * Runs a screen controller against a test harness and checks the telemetry it sends, the view
 * state it keeps and the keys that tell when a part of the page must be rebuilt. Each test makes
 * its own harness, builds the screen on the harness's cleaner controller and telemetry, then
 * drives the two side by side: scans go through the cleaner controller or the harness, while tab,
 * order, search and open groups are set on the screen. Scans finish asynchronously, so the
 * telemetry tests call awaitJobs before reading the recorded events. The helpers above the tests
 * reduce those events to plain lists, which are compared whole, so an extra or missing entry fails
 * as well as a wrong one.
 */
#include "SorvelApp/Developer/Logic/DeveloperScreenController.h"

#include "SorvelApp/Developer/Logic/DeveloperCleanerController.h"
#include "SorvelApp/Developer/Logic/tests/DeveloperTestKit.h"
#include "platform/CancellationError.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace sorvel {
namespace {

using developer_testing::finding;
using developer_testing::project;
using Screen = DeveloperScreenController;
using Tab = DeveloperScreenRules::Tab;
using Order = DeveloperScreenRules::ProjectOrder;

// Returns the action texts in the order sent. An event without an "action" property, or with one
// that isn't text, is skipped and leaves no gap in the list.
std::vector<std::string> featureActions(const developer_testing::Harness& h) {
    std::vector<std::string> actions;
    for (const auto& event : h.analytics.events) {
        if (event.name != "feature_action") continue;
        const auto found = event.properties.find("action");
        if (found != event.properties.end() && found->second.textValue()) actions.push_back(*found->second.textValue());
    }
    return actions;
}

// The "result_count" of each finished operation, in order.
std::vector<std::int64_t> resultCounts(const developer_testing::Harness& h) {
    std::vector<std::int64_t> counts;
    for (const auto& event : h.analytics.events) {
        if (event.name != "operation_finished") continue;
        const auto found = event.properties.find("result_count");
        // A missing or non-numeric count becomes -1, which no case expects, so it can't pass for a
        // real count of 0.
        counts.push_back(found != event.properties.end() ? found->second.numberValue().value_or(-1) : -1);
    }
    return counts;
}

// A cache of pip, a second of npm, and a project's node_modules.
DeveloperScanResult smallResult(const std::string& home) {
    // The order of the findings matters: the key test takes pip by index 0 and the project's
    // node_modules by index 2.
    DeveloperScanResult result;
    result.findings = {finding(home + "/Library/Caches/pip", 1'800, DeveloperTool::python),
                       finding(home + "/.npm/_cacache", 900, DeveloperTool::node),
                       finding(home + "/code/shop/node_modules", 950, DeveloperTool::node,
                               DeveloperStorageKind::dependencies, home + "/code/shop")};
    result.projects = {project(home + "/code/shop")};
    // Derived from the findings above, so it must come after they are set.
    result.toolsFound = result.toolsWithFindings();
    return result;
}

TEST(DeveloperScreenControllerScan, EachScanIsOneOperationFinishedWithWhatItFound) {
    // Each row gives a scan outcome and the single status and count that must be reported for it.
    struct Case {
        const char* name;
        std::function<DeveloperScanResult(const DeveloperScan::Progress&, std::stop_token)> scan;
        // The stop is requested after startScan but before the jobs are awaited. That row's scan
        // returns normally, so its "cancelled" comes from the stop request and not from an
        // exception.
        bool stopFirst;
        const char* status;
        std::int64_t count;
    };
    const std::string home = "/home/ann";
    // The first row expects 3, the number of findings; the same result has two tools and one
    // project, so counting either of those would fail.
    const Case cases[] = {
        {"a result", [&](auto&, auto) { return smallResult(home); }, false, "succeeded", 3},
        {"an empty result", [](auto&, auto) { return DeveloperScanResult{}; }, false, "succeeded", 0},
        {"stopped by the user", [](auto&, auto) { return DeveloperScanResult{}; }, true, "cancelled", 0},
        {"cancelled by the scan", [](auto&, auto) -> DeveloperScanResult { throw CancellationError(); }, false,
         "cancelled", 0},
        {"failed", [](auto&, auto) -> DeveloperScanResult { throw std::runtime_error("The disk went away."); }, false,
         "failed", 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // A new harness for each row keeps the events of earlier rows out of the lists compared
        // below.
        developer_testing::Harness h;
        Screen screen({.controller = h.controller(), .telemetry = h.telemetry});
        h.scan = test.scan;
        h.controller().startScan();
        // The operation is open as soon as startScan returns, and is gone once the jobs have
        // finished, however the scan ended.
        EXPECT_TRUE(screen.scanOperation().has_value());
        if (test.stopFirst) h.controller().stop();
        h.awaitJobs();
        EXPECT_FALSE(screen.scanOperation().has_value());
        EXPECT_EQ(h.finishedStatuses(), std::vector<std::string>{test.status});
        EXPECT_EQ(resultCounts(h), std::vector<std::int64_t>{test.count});
    }
}

TEST(DeveloperScreenControllerScan, NothingIsSentWhileTelemetryIsOff) {
    developer_testing::Harness h;
    // Consent is withdrawn before the screen exists and before the scan starts, so no operation is
    // opened in the first place.
    h.telemetry.setConsent(false, false);
    Screen screen({.controller = h.controller(), .telemetry = h.telemetry});
    h.controller().startScan();
    EXPECT_FALSE(screen.scanOperation().has_value());
    h.awaitJobs();
    EXPECT_TRUE(h.analytics.events.empty());
}

TEST(DeveloperScreenControllerState, TabAndOrderReportEachChangeOnceAndOnlyTheirOwn) {
    developer_testing::Harness h;
    Screen screen({.controller = h.controller(), .telemetry = h.telemetry});
    int redraws = 0;
    const Subscription tab = screen.tab.observeChanges([&](Tab) { ++redraws; });
    const Subscription order = screen.order.observeChanges([&](Order) { ++redraws; });
    // Setting the value already held must neither send an action nor notify the observers.
    screen.setTab(Tab::tools);  // the tab shown
    screen.setOrder(Order::size);
    EXPECT_TRUE(featureActions(h).empty());
    EXPECT_EQ(redraws, 0);
    screen.setTab(Tab::projects);
    screen.setTab(Tab::projects);
    screen.setOrder(Order::changed);
    screen.setOrder(Order::name);
    screen.setQuery("shop");
    screen.toggleExpanded("tool:node");
    // The first switch to projects gives "filter" and its repeat gives nothing; the two order
    // changes give one "sort" each. The search and the opened group add no action. The same three
    // changes make up the 3 redraws.
    EXPECT_EQ(featureActions(h), (std::vector<std::string>{"filter", "sort", "sort"}));
    EXPECT_EQ(redraws, 3);
    EXPECT_EQ(screen.tab.get(), Tab::projects);
    EXPECT_EQ(screen.order.get(), Order::name);
}

TEST(DeveloperScreenControllerState, OpenGroupsSurviveNewResultsAndASearchOpensEveryGroup) {
    developer_testing::Harness h;
    Screen screen({.controller = h.controller(), .telemetry = h.telemetry});
    const std::string home = h.folder.path();
    h.scanTo(smallResult(home));
    screen.toggleExpanded("python");
    screen.toggleExpanded(home + "/code/shop");
    screen.toggleExpanded("python");
    // "python" was toggled twice and is out again, leaving the project's path alone.
    EXPECT_EQ(screen.expanded.get(), std::set<std::string>{home + "/code/shop"});
    EXPECT_TRUE(screen.isOpen(home + "/code/shop"));
    EXPECT_FALSE(screen.isOpen("node"));
    // A new result without the project keeps its identifier, which then opens nothing.
    h.scanTo(DeveloperScanResult{});
    EXPECT_EQ(screen.expanded.get(), std::set<std::string>{home + "/code/shop"});
    screen.setQuery("pip");
    // "node" was never opened and the latest result is empty, yet it counts as open while there is
    // search text. Clearing the text closes it again, so a search leaves no mark on the groups
    // opened by hand.
    EXPECT_TRUE(screen.isOpen("node"));
    screen.setQuery("");
    EXPECT_FALSE(screen.isOpen("node"));
}

TEST(DeveloperScreenControllerState, TheSearchIsCountedInTheTabShown) {
    developer_testing::Harness h;
    Screen screen({.controller = h.controller(), .telemetry = h.telemetry});
    h.scanTo(smallResult(h.folder.path()));
    // The tools tab counts groups, not findings. "pip" matches one group there, while in the
    // projects tab the single project doesn't match it and the count drops to 0.
    EXPECT_EQ(screen.resultCount(""), static_cast<std::int64_t>(h.controller().toolGroups("").size()));
    EXPECT_EQ(screen.resultCount("pip"), 1);
    screen.setTab(Tab::projects);
    EXPECT_EQ(screen.resultCount(""), 1);
    EXPECT_EQ(screen.resultCount("pip"), 0);
}

// Each part of the page is built again exactly when what it shows changed: its key is equal until then.
TEST(DeveloperScreenControllerKeys, AKeyChangesWithWhatItsPartShowsAndOnlyThen) {
    developer_testing::Harness h;
    Screen screen({.controller = h.controller(), .telemetry = h.telemetry});
    DeveloperCleanerController& c = h.controller();
    const auto start = screen.contentKey(false);
    EXPECT_EQ(start.shown, Screen::ContentKey::Shown::start);
    EXPECT_EQ(screen.contentKey(false), start);
    // The flag is part of the key, so the comparisons below pass the same value as their baseline.
    EXPECT_NE(screen.contentKey(true), start);

    h.scanTo(smallResult(h.folder.path()));
    const auto result = screen.contentKey(false);
    EXPECT_EQ(result.shown, Screen::ContentKey::Shown::result);
    const auto toolbar = screen.toolbarKey(false);
    // This is a copy, so the reference to pip stays valid when the last row assigns the
    // controller's result anew.
    const auto findings = c.result.get()->findings;
    const DeveloperFinding& pip = findings[0];
    const auto card = screen.cardKey("python", std::vector{pip}, true, {});
    const auto projectCard = screen.cardKey("project", std::vector{findings[2]}, false, {});
    const auto bar = screen.barKey(c.selectedFindings());

    struct Case {
        const char* name;
        std::function<void()> change;
        // The flags say whether a key differs from the baseline taken above, not from the row
        // before.
        bool content, toolbarChanges, cardChanges, projectCardChanges, barChanges;
    };
    // The rows run in order on one screen, and most come in pairs where the second undoes the
    // first and must bring back the baseline keys. The command run is not undone, so in the last
    // row it is the project card, not the python card, that shows the effect of the new result.
    // There an equal result still changes the content, toolbar and card keys, while the bar, built
    // from the unchanged selection, keeps its key.
    const Case cases[] = {
        {"nothing", [] {}, false, false, false, false, false},
        {"the search text, which opens every group", [&] { screen.setQuery("p"); }, false, false, true, true, false},
        {"the search cleared", [&] { screen.setQuery(""); }, false, false, false, false, false},
        {"the project's group opened", [&] { screen.toggleExpanded("project"); }, false, false, false, true, false},
        {"closed again", [&] { screen.toggleExpanded("project"); }, false, false, false, false, false},
        {"the tab", [&] { screen.setTab(Tab::projects); }, false, true, false, false, false},
        {"the tab back", [&] { screen.setTab(Tab::tools); }, false, false, false, false, false},
        {"pip deselected", [&] { c.setSelected(pip, !c.isSelected(pip)); }, false, false, true, false, true},
        {"pip selected again", [&] { c.setSelected(pip, !c.isSelected(pip)); }, false, false, false, false, false},
        {"a command run", [&] { c.commandRun = DeveloperCommandRun{.commandID = "pip-cache-purge"}; }, false, false,
         true, false, false},
        {"an equal result again", [&] { c.result = c.result.get(); }, true, true, true, true, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        test.change();
        EXPECT_EQ(screen.contentKey(false) != result, test.content);
        EXPECT_EQ(screen.toolbarKey(false) != toolbar, test.toolbarChanges);
        // The arguments match those of the baseline, so a difference can only come from state that
        // the row changed.
        EXPECT_EQ(screen.cardKey("python", std::vector{pip}, true, {}) != card, test.cardChanges);
        EXPECT_EQ(screen.cardKey("project", std::vector{findings[2]}, false, {}) != projectCard,
                  test.projectCardChanges);
        EXPECT_EQ(screen.barKey(c.selectedFindings()) != bar, test.barChanges);
    }
    // A group sliding open or closed is a part of its own: closing still shows its rows.
    const auto closing = screen.cardKey("python", std::vector{pip}, true, {.opening = false, .closing = true});
    // The group is not expanded and the search is empty by now, so the rows are shown only because
    // of the closing flag.
    EXPECT_TRUE(closing.showsRows);
    EXPECT_FALSE(closing.open);
}

}  // namespace
}  // namespace sorvel
