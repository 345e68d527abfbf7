/*
 * Checks what the developer storage screen says and how it sorts, by calling the
 * DeveloperScreenRules functions on small hand-built values. Findings and projects come from the
 * test kit and progress values from the local helper, so nothing is scanned or deleted. Captions
 * and progress texts are checked through tables, the other rules through single calls. Expected
 * sizes are written with byteCountText, the rest of each text literally. Each test builds its own
 * values, so their order does not matter.
 */
#include "SorvelApp/Developer/DeveloperScreenRules.h"

#include "DeveloperTestKit.h"
#include "platform/SharedFormatters.h"

#include <gtest/gtest.h>

namespace sorvel {
namespace {

namespace DeveloperRules = DeveloperScreenRules;
using developer_testing::blocked;
using developer_testing::finding;
using Stage = DeveloperScanProgress::Stage;

// Counts default to zero and the current item to none, which is also how the cases express a stage
// that has nothing to count yet.
DeveloperScanProgress at(Stage stage, int completed = 0, int total = 0, std::optional<std::string> current = {}) {
    DeveloperScanProgress progress;
    progress.stage = stage;
    progress.completed = completed;
    progress.total = total;
    progress.current = std::move(current);
    return progress;
}

TEST(DeveloperScreenRules, SymbolsShareWhereTheTablesSaySo) {
    EXPECT_EQ(DeveloperRules::toolSymbol(DeveloperTool::xcode), "hammer");
    EXPECT_EQ(DeveloperRules::toolSymbol(DeveloperTool::aiTools), "sparkles");
    EXPECT_EQ(DeveloperRules::toolSymbol(DeveloperTool::containers), "cube.box");
    // Lists ecosystems by the symbol they must share; cmake, zig and haskell, for instance, all
    // have to return "wrench.and.screwdriver".
    const std::map<std::string_view, std::vector<DeveloperEcosystem>> shared = {
        {"swift", {DeveloperEcosystem::swift, DeveloperEcosystem::xcode}},
        {"shippingbox", {DeveloperEcosystem::cocoapods, DeveloperEcosystem::carthage, DeveloperEcosystem::php}},
        {"cube.transparent", {DeveloperEcosystem::gradle, DeveloperEcosystem::maven}},
        {"wrench.and.screwdriver", {DeveloperEcosystem::cmake, DeveloperEcosystem::zig, DeveloperEcosystem::haskell}},
        {"cpu", {DeveloperEcosystem::platformio}},
    };
    for (const auto& [symbol, ecosystems] : shared)
        for (const DeveloperEcosystem ecosystem : ecosystems)
            EXPECT_EQ(DeveloperRules::ecosystemSymbol(ecosystem), symbol);
    // Collecting the symbols in a set makes a repeated one vanish, so equal sizes prove that no
    // two tools share a symbol.
    std::set<std::string_view> toolSymbols;
    for (const DeveloperTool tool : allDeveloperTools) toolSymbols.insert(DeveloperRules::toolSymbol(tool));
    EXPECT_EQ(toolSymbols.size(), allDeveloperTools.size()) << "every tool has its own symbol";
}

TEST(DeveloperScreenRules, GroupCaptions) {
    // Managed storage is look-only in the kit, so it can be listed in a group without ever being
    // offered for cleaning.
    const auto managed = finding("/h/docker.raw", 10, DeveloperTool::containers, DeveloperStorageKind::managed);
    const auto stuck = blocked(finding("/h/cache", 10, DeveloperTool::containers), "In use.");
    const auto ready = finding("/h/ready", 1500, DeveloperTool::containers);
    struct Case {
        std::vector<DeveloperFinding> findings;
        int commands;
        std::string caption;
    };
    // An empty group describes its commands, with the singular for 1 alone, so 0 reads "commands".
    // Once there are findings the command count is not mentioned. The size covers ready findings
    // only: the blocked 10 bytes beside the ready 1500 leave the caption at 1500.
    const Case cases[] = {
        {{}, 1, "1 cleanup command available"},
        {{}, 2, "2 cleanup commands available"},
        {{}, 0, "0 cleanup commands available"},
        {{managed}, 0, "1 item \u00B7 managed by the tool"},
        {{managed, stuck}, 1, "2 items \u00B7 nothing can be cleaned right now"},
        {{stuck, ready}, 0, "2 items \u00B7 " + byteCountText(1500) + " can be cleaned now"},
    };
    for (const Case& c : cases) EXPECT_EQ(DeveloperRules::groupCaption(c.findings, c.commands), c.caption);
}

TEST(DeveloperScreenRules, ProgressHeadlinesDetailsAndFraction) {
    struct Case {
        DeveloperScanProgress progress;
        std::string_view headline;
        std::string detail;
    };
    // Which fields appear depends on the stage. Measuring shows the counts and adds the current
    // item if there is one, projects shows only the folder, and finishing drops both even though
    // 3, 3 and "x" are set.
    const Case cases[] = {
        {at(Stage::locating), "Finding developer tools…", "Nothing is changed while Sorvel looks."},
        {at(Stage::projects), "Looking for build folders…", "In your code folders"},
        {at(Stage::projects, 0, 0, "~/code"), "Looking for build folders…", "In ~/code"},
        {at(Stage::measuring, 12, 40, "node_modules"), "Measuring developer storage…", "12 of 40 \u00B7 node_modules"},
        {at(Stage::measuring, 12, 40), "Measuring developer storage…", "12 of 40"},
        {at(Stage::finishing, 3, 3, "x"), "Checking what can be cleaned…", "Nothing is changed while Sorvel looks."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DeveloperRules::progressHeadline(c.progress.stage), c.headline);
        EXPECT_EQ(DeveloperRules::progressDetail(c.progress), c.detail);
    }
    EXPECT_EQ(DeveloperRules::progressFraction(std::nullopt), 0);
    // Five completed of a total of 0 must give 0, so the rule has to test the total before it
    // divides.
    EXPECT_EQ(DeveloperRules::progressFraction(at(Stage::measuring, 5, 0)), 0);
    EXPECT_EQ(DeveloperRules::progressFraction(at(Stage::measuring, 1, 4)), 0.25);
}

TEST(DeveloperScreenRules, FoldersAsTheyAreShown) {
    const FileURL home("/home/ann", true);
    EXPECT_EQ(DeveloperRules::displayPath(FileURL("/home/ann/Projects/app", true), home), "~/Projects/app");
    // Home itself is not shortened; the tilde stands only for the start of a longer path.
    EXPECT_EQ(DeveloperRules::displayPath(home, home), "/home/ann");
    // Guards the folder boundary: "/home/anna" is a different folder that merely starts with the
    // same letters as "/home/ann".
    EXPECT_EQ(DeveloperRules::displayPath(FileURL("/home/anna/code", true), home), "/home/anna/code");
    EXPECT_EQ(DeveloperRules::displayPath(FileURL("/srv/code", true), home), "/srv/code");

    // Two folders with the same last component show why both texts exist: the short one reads
    // "code, code", and the help lists the paths that tell them apart.
    const std::vector<FileURL> roots{FileURL("/home/ann/a/code", true), FileURL("/srv/b/code", true)};
    EXPECT_EQ(DeveloperRules::codeFoldersText(roots), "Code folders: code, code");
    EXPECT_EQ(DeveloperRules::codeFoldersHelp(roots, home), "~/a/code\n/srv/b/code");
    EXPECT_EQ(DeveloperRules::codeFoldersButton(roots), "Change…");
    EXPECT_EQ(DeveloperRules::codeFoldersLink(roots), "Code folders…");
    // Without folders the wording changes from changing to adding, and the help text is empty.
    EXPECT_EQ(DeveloperRules::codeFoldersText({}), DeveloperRules::noFoldersText);
    EXPECT_EQ(DeveloperRules::codeFoldersHelp({}, home), "");
    EXPECT_EQ(DeveloperRules::codeFoldersButton({}), "Add folders…");
    EXPECT_EQ(DeveloperRules::codeFoldersLink({}), "Add code folders…");
}

TEST(DeveloperScreenRules, TotalsChipsAndCounts) {
    DeveloperScanResult result;
    auto waiting = finding("/h/wait", 300, DeveloperTool::xcode);
    // Waiting storage is counted apart from ready storage, although the kit built this finding as
    // ready.
    waiting.readiness = DeveloperFinding::Readiness::waiting("Quit Xcode.");
    result.findings = {finding("/h/ready", 1000, DeveloperTool::python), waiting,
                       finding("/h/disk", 5000, DeveloperTool::containers, DeveloperStorageKind::managed)};
    const auto sums = DeveloperRules::totals(result);
    // Total, ready, waiting and managed, in that order: 1000 + 300 + 5000 = 6300.
    EXPECT_EQ(sums, (DeveloperRules::Totals{6300, 1000, 300, 5000}));
    EXPECT_EQ(DeveloperRules::summaryChips(sums),
              (std::vector<DeveloperRules::SummaryChip>{{byteCountText(1000), "can be cleaned now"},
                                                        {byteCountText(300), "waiting for an app or program to close"},
                                                        {byteCountText(5000), "managed by its tool"}}));
    // Empty sums keep the cleanable chip at zero and drop the other two.
    EXPECT_EQ(DeveloperRules::summaryChips({}),
              (std::vector<DeveloperRules::SummaryChip>{{byteCountText(0), "can be cleaned now"}}));

    result.projects = {developer_testing::project("/h/code/app")};
    const auto now = std::chrono::system_clock::now();
    // Taken from the same instant that is passed below, so the age is exactly five minutes and
    // does not depend on the test's speed.
    result.date = now - std::chrono::minutes(5);
    EXPECT_EQ(DeveloperRules::countsLine(result, now), "3 tools \u00B7 1 projects \u00B7 scanned 5 minutes ago");
    EXPECT_EQ(DeveloperRules::relativeDate(now, now), "just now");
    // Thirty hours can reach back two calendar days when the test runs early in the morning, so
    // the rule has to measure elapsed time.
    EXPECT_EQ(DeveloperRules::relativeDate(now - std::chrono::hours(30), now), "yesterday");
}

TEST(DeveloperScreenRules, OrdersTabsAndScanStatus) {
    EXPECT_EQ(DeveloperRules::projectOrder("Last changed"), DeveloperRules::ProjectOrder::changed);
    // The text must match in case as well; anything unknown gives no order.
    EXPECT_EQ(DeveloperRules::projectOrder("last changed"), std::nullopt);
    // Whatever rawValue writes, projectOrder must read back, for each order in the list.
    for (const auto order : DeveloperRules::allProjectOrders)
        EXPECT_EQ(DeveloperRules::projectOrder(DeveloperRules::rawValue(order)), order);
    EXPECT_EQ(DeveloperRules::rawValue(DeveloperRules::Tab::projects), "projects");

    // The two projects are set up so the orders disagree: /h/b is older and larger, /h/a is newer
    // and smaller.
    auto older = developer_testing::project("/h/b");
    auto newer = developer_testing::project("/h/a");
    older.lastChanged = std::chrono::system_clock::time_point(std::chrono::hours(1));
    newer.lastChanged = std::chrono::system_clock::time_point(std::chrono::hours(2));
    // Larger first: 10 bytes precede 5, whatever the dates and names are.
    EXPECT_TRUE(DeveloperRules::projectPrecedes(older, 10, newer, 5, DeveloperRules::ProjectOrder::size));
    // The most recent change comes first, so hour 2 precedes hour 1 even though that project has
    // only 5 bytes against 10.
    EXPECT_TRUE(DeveloperRules::projectPrecedes(newer, 5, older, 10, DeveloperRules::ProjectOrder::changed));
    // By name, "a" precedes "b", again against the sizes.
    EXPECT_TRUE(DeveloperRules::projectPrecedes(newer, 5, older, 10, DeveloperRules::ProjectOrder::name));

    EXPECT_EQ(DeveloperRules::scanStatus(true, std::nullopt), TelemetryOperationStatus::succeeded);
    // With no result, only the full cancel sentence counts as cancelled. A message that merely
    // starts with "Scan stopped", or no message at all, counts as failed, so this sentence and the
    // rule must change together.
    EXPECT_EQ(DeveloperRules::scanStatus(false, "Scan stopped. Nothing was changed."),
              TelemetryOperationStatus::cancelled);
    EXPECT_EQ(DeveloperRules::scanStatus(false, "Scan stopped: no disk"), TelemetryOperationStatus::failed);
    EXPECT_EQ(DeveloperRules::scanStatus(false, std::nullopt), TelemetryOperationStatus::failed);
}

TEST(DeveloperScreenRules, RowsAndTheDeleteBar) {
    auto part = finding("/h/part", 2000, DeveloperTool::xcode);
    // The reason given here is shown after a lead saying that part of the storage stays.
    part.readiness = DeveloperFinding::Readiness::partlyReady("Xcode is open.");
    EXPECT_EQ(DeveloperRules::readinessLine(part),
              (DeveloperRules::ReadinessLine{"Part of this stays: Xcode is open.", true}));
    // Blocking replaces the partly ready state on a copy, so the new reason stands alone without
    // the lead.
    EXPECT_EQ(DeveloperRules::readinessLine(blocked(part, "In use.")),
              (DeveloperRules::ReadinessLine{"In use.", true}));
    // Ready storage has nothing to explain and gives the default line.
    EXPECT_EQ(DeveloperRules::readinessLine(finding("/h/r", 1, DeveloperTool::go)), DeveloperRules::ReadinessLine{});

    // An empty selection still produces a full text, with the plural for 0 and a zero size.
    EXPECT_EQ(DeveloperRules::selectionSummary({}), "0 items selected \u00B7 " + byteCountText(0));
    EXPECT_EQ(DeveloperRules::selectionSummary({finding("/h/a", 700, DeveloperTool::go)}),
              "1 item selected \u00B7 " + byteCountText(700));
    // Fixes only the first and last safeguards, and with them the two ends of the order; the
    // entries between are left open.
    EXPECT_EQ(DeveloperRules::safeguards.front().symbol, "checklist");
    EXPECT_EQ(DeveloperRules::safeguards.back().symbol, "calendar");
    EXPECT_EQ(DeveloperRules::startIntro(),
              "Sorvel checks 16 kinds of developer tools and the build folders in your code folders. Nothing is "
              "removed until you choose.");
}

}  // namespace
}  // namespace sorvel
