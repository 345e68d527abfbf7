/*
 * Checks the words, symbols, sums and sort order that the DeveloperScreenRules functions derive
 * from findings, projects, commands and scan progress. The tests call the rules directly on values
 * built by the test kit, so no controller, executor or real scan takes part. Several tests walk a
 * local table that pairs an input with the exact text expected. Byte sizes in those texts come
 * from the program's own formatters, while the words around them are compared literally, so
 * rewording a rule means changing its case here. Rules that speak of age take the present instant
 * as an argument. The tests share no state and can run in any order.
 */
#include "SorvelApp/Developer/Logic/DeveloperScreenRules.h"

#include "DeveloperTestKit.h"
#include "platform/SharedFormatters.h"

#include <gtest/gtest.h>

namespace sorvel {
namespace {

namespace DeveloperRules = DeveloperScreenRules;
using developer_testing::blocked;
using developer_testing::finding;
using DeveloperStage = DeveloperScanProgress::Stage;

// The defaults give zero counts and no current item, so a case names only the values its text
// depends on.
DeveloperScanProgress at(DeveloperStage stage, int completed = 0, int total = 0,
                         std::optional<std::string> current = {}) {
    DeveloperScanProgress progress;
    progress.stage = stage;
    progress.completed = completed;
    progress.total = total;
    progress.current = std::move(current);
    return progress;
}

// Ecosystems may share a symbol but tools may not, so the two halves of this test check opposite
// rules.
TEST(DeveloperScreenRules, SymbolsShareWhereTheTablesSaySo) {
    EXPECT_EQ(DeveloperRules::toolSymbol(DeveloperTool::xcode), "hammer");
    EXPECT_EQ(DeveloperRules::toolSymbol(DeveloperTool::aiTools), "sparkles");
    EXPECT_EQ(DeveloperRules::toolSymbol(DeveloperTool::containers), "cube.box");
    // Keyed by the expected symbol: each ecosystem listed under a key has to return it, so gradle
    // and maven must both give "cube.transparent". An ecosystem that gets another symbol has to
    // move to that symbol's entry.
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
    // A set drops duplicates, so two tools with one symbol leave it smaller than the tool list and
    // the size check fails. A new tool therefore needs a symbol of its own.
    std::set<std::string_view> toolSymbols;
    for (const DeveloperTool tool : allDeveloperTools) toolSymbols.insert(DeveloperRules::toolSymbol(tool));
    EXPECT_EQ(toolSymbols.size(), allDeveloperTools.size()) << "every tool has its own symbol";
}

TEST(DeveloperScreenRules, GroupCaptions) {
    // The kit gives managed storage a look-only readiness, so its 10 bytes never count as
    // cleanable.
    const auto managed = finding("/h/docker.raw", 10, DeveloperTool::containers, DeveloperStorageKind::managed);
    // Blocking changes the readiness and leaves the 10 bytes in place, so a caption that summed
    // sizes without looking at readiness would be caught.
    const auto stuck = blocked(finding("/h/cache", 10, DeveloperTool::containers), "In use.");
    const auto ready = finding("/h/ready", 1500, DeveloperTool::containers);
    struct Case {
        std::vector<DeveloperFinding> findings;
        int commands;
        std::string caption;
    };
    // Commands are counted only when the group has no findings; the case with two findings and 1
    // command does not mention the command. Zero takes the plural, and 1200 is written without a
    // grouping mark. With findings, readiness picks the wording: managed alone has its own phrase,
    // managed with blocked says nothing can be cleaned, and one ready finding brings in the size.
    // That size is 1500 and not 1510, because the blocked 10 bytes stay out.
    const Case cases[] = {
        {{}, 1, "1 cleanup command available"},
        {{}, 2, "2 cleanup commands available"},
        {{}, 0, "0 cleanup commands available"},
        {{}, 1200, "1200 cleanup commands available"},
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
    // The stage decides which fields are read. Finishing ignores its 3 of 3 and "x" and shows the
    // same reassurance as locating. In the projects stage a current folder replaces the general
    // phrase, while in the measuring stage it is added after the counts, and the dot goes away
    // when there is no current item.
    const Case cases[] = {
        {at(DeveloperStage::locating), "Finding developer tools…", "Nothing is changed while Sorvel looks."},
        {at(DeveloperStage::projects), "Looking for build folders…", "In your code folders"},
        {at(DeveloperStage::projects, 0, 0, "~/code"), "Looking for build folders…", "In ~/code"},
        {at(DeveloperStage::measuring, 12, 40, "node_modules"), "Measuring developer storage…",
         "12 of 40 \u00B7 node_modules"},
        {at(DeveloperStage::measuring, 12, 40), "Measuring developer storage…", "12 of 40"},
        {at(DeveloperStage::measuring, 1200, 4000), "Measuring developer storage…", "1200 of 4000"},
        {at(DeveloperStage::finishing, 3, 3, "x"), "Checking what can be cleaned…",
         "Nothing is changed while Sorvel looks."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DeveloperRules::progressHeadline(c.progress.stage), c.headline);
        EXPECT_EQ(DeveloperRules::progressDetail(c.progress), c.detail);
    }
    // Without any progress the fraction is 0, so a caller needs no separate case before the first
    // report.
    EXPECT_EQ(DeveloperRules::progressFraction(std::nullopt), 0);
    // A total of 0 has to be caught before the division, whatever the completed count says.
    EXPECT_EQ(DeveloperRules::progressFraction(at(DeveloperStage::measuring, 5, 0)), 0);
    // One of four is 0.25, which a binary floating-point number holds exactly, so plain equality
    // works here.
    EXPECT_EQ(DeveloperRules::progressFraction(at(DeveloperStage::measuring, 1, 4)), 0.25);
}

TEST(DeveloperScreenRules, FoldersAsTheyAreShown) {
    const FileURL home("/home/ann", true);
    EXPECT_EQ(DeveloperRules::displayPath(FileURL("/home/ann/Projects/app", true), home), "~/Projects/app");
    // The home folder itself keeps its full path; only folders below it are shortened to a tilde.
    EXPECT_EQ(DeveloperRules::displayPath(home, home), "/home/ann");
    // "/home/anna" starts with the same characters as "/home/ann", so the match has to end at a
    // path separator. A bare prefix test would turn this path into "~a/code".
    EXPECT_EQ(DeveloperRules::displayPath(FileURL("/home/anna/code", true), home), "/home/anna/code");
    EXPECT_EQ(DeveloperRules::displayPath(FileURL("/srv/code", true), home), "/srv/code");

    // Both folders end in "code". The short text shows last components only and cannot tell them
    // apart; the help text can, with one full path on each line and the tilde applied where it
    // fits.
    const std::vector<FileURL> roots{FileURL("/home/ann/a/code", true), FileURL("/srv/b/code", true)};
    EXPECT_EQ(DeveloperRules::codeFoldersText(roots), "Code folders: code, code");
    EXPECT_EQ(DeveloperRules::codeFoldersHelp(roots, home), "~/a/code\n/srv/b/code");
    EXPECT_EQ(DeveloperRules::codeFoldersButton(roots), "Change…");
    EXPECT_EQ(DeveloperRules::codeFoldersLink(roots), "Code folders…");
    // An empty list is a state of its own: the text falls back to a fixed phrase, the help is
    // empty, and the button and link offer to add folders instead of changing them.
    EXPECT_EQ(DeveloperRules::codeFoldersText({}), DeveloperRules::noFoldersText);
    EXPECT_EQ(DeveloperRules::codeFoldersHelp({}, home), "");
    EXPECT_EQ(DeveloperRules::codeFoldersButton({}), "Add folders…");
    EXPECT_EQ(DeveloperRules::codeFoldersLink({}), "Add code folders…");
}

TEST(DeveloperScreenRules, TotalsChipsAndCounts) {
    DeveloperScanResult result;
    auto waiting = finding("/h/wait", 300, DeveloperTool::xcode);
    // The kit made this finding ready; replacing the readiness moves its 300 bytes from the
    // cleanable sum to the waiting one.
    waiting.readiness = DeveloperFinding::Readiness::waiting("Quit Xcode.");
    result.findings = {finding("/h/ready", 1000, DeveloperTool::python), waiting,
                       finding("/h/disk", 5000, DeveloperTool::containers, DeveloperStorageKind::managed)};
    const auto sums = DeveloperRules::totals(result);
    // The first figure covers everything: 1000 ready, 300 waiting and 5000 managed make 6300. Each
    // of these findings counts in just one of the other three sums.
    EXPECT_EQ(sums, (DeveloperRules::Totals{6300, 1000, 300, 5000}));
    using Kind = DeveloperRules::SummaryChip::Kind;
    EXPECT_EQ(DeveloperRules::summaryChips(sums),
              (std::vector<DeveloperRules::SummaryChip>{
                  {byteCountText(1000), "can be cleaned now", Kind::cleanable},
                  {byteCountText(300), "waiting for an app or program to close", Kind::waiting},
                  {byteCountText(5000), "managed by its tool", Kind::managed}}));
    // With all sums at zero the waiting and managed chips are left out, but the cleanable chip
    // stays and shows zero, so the list is not empty.
    EXPECT_EQ(DeveloperRules::summaryChips({}),
              (std::vector<DeveloperRules::SummaryChip>{{byteCountText(0), "can be cleaned now"}}));

    result.projects = {developer_testing::project("/h/code/app")};
    const auto now = std::chrono::system_clock::now();
    // The date is derived from the same instant that is passed to the rule, so the age is five
    // minutes however slowly the test runs.
    result.date = now - std::chrono::minutes(5);
    EXPECT_EQ(DeveloperRules::countsLine(result, now), "3 tools \u00B7 1 projects \u00B7 scanned 5 minutes ago");
    // The list now holds 1200 copies of one project. The line counts entries, not distinct
    // folders, and writes the number without a grouping mark.
    result.projects.assign(1200, developer_testing::project("/h/code/app"));
    EXPECT_EQ(DeveloperRules::countsLine(result, now), "3 tools \u00B7 1200 projects \u00B7 scanned 5 minutes ago");
    EXPECT_EQ(DeveloperRules::relativeDate(now, now), "just now");
    // Thirty hours before 03:00 falls two calendar days back, so this holds at any time of day
    // only if the rule goes by elapsed time and not by the calendar.
    EXPECT_EQ(DeveloperRules::relativeDate(now - std::chrono::hours(30), now), "yesterday");
}

TEST(DeveloperScreenRules, OrdersTabsAndScanStatus) {
    EXPECT_EQ(DeveloperRules::projectOrder("Last changed"), DeveloperRules::ProjectOrder::changed);
    // The lookup minds case, and a text it does not know gives no order instead of a default.
    EXPECT_EQ(DeveloperRules::projectOrder("last changed"), std::nullopt);
    // The round trip keeps both directions in step: an order added to the list must be readable
    // from the very text that rawValue writes for it.
    for (const auto order : DeveloperRules::allProjectOrders)
        EXPECT_EQ(DeveloperRules::projectOrder(DeveloperRules::rawValue(order)), order);
    EXPECT_EQ(DeveloperRules::rawValue(DeveloperRules::Tab::projects), "projects");

    EXPECT_EQ(DeveloperRules::scanStatus(true, std::nullopt), TelemetryOperationStatus::succeeded);
    // Without a result, the message alone separates a cancelled scan from a failed one. The full
    // sentence means cancelled; "Scan stopped: no disk" begins with the same two words and still
    // counts as failed. Rewording the cancel message therefore also affects the status reported to
    // telemetry.
    EXPECT_EQ(DeveloperRules::scanStatus(false, "Scan stopped. Nothing was changed."),
              TelemetryOperationStatus::cancelled);
    EXPECT_EQ(DeveloperRules::scanStatus(false, "Scan stopped: no disk"), TelemetryOperationStatus::failed);
    EXPECT_EQ(DeveloperRules::scanStatus(false, std::nullopt), TelemetryOperationStatus::failed);
}

TEST(DeveloperScreenRules, ProjectOrdersPutLongestUntouchedFirstAndNamesInFileBrowserOrder) {
    using Order = DeveloperRules::ProjectOrder;
    using Clock = std::chrono::system_clock;
    const auto now = Clock::now();
    // The kit takes the project's name from the last path component, so the path given here also
    // sets what the name order compares.
    const auto named = [](std::string path, std::optional<Clock::time_point> changed = std::nullopt) {
        auto project = developer_testing::project(path);
        project.lastChanged = changed;
        return project;
    };
    const auto yearAgo = named("/h/code/yearAgo", now - std::chrono::hours(24 * 365));
    const auto yesterday = named("/h/code/yesterday", now - std::chrono::hours(24));
    const auto undated = named("/h/code/undated");
    const auto app2 = named("/h/code/app2"), app10 = named("/h/code/app10");
    // Has the same name as app2 but another path, which makes a tie by name between two different
    // projects.
    const auto sameName = named("/h/other/app2");
    struct Case {
        const char* what;
        const DeveloperProject* a;
        std::int64_t aBytes;
        const DeveloperProject* b;
        std::int64_t bBytes;
        Order order;
        bool precedes;
    };
    // Sizes are passed beside the projects and matter only for the size order: a year ago with 1
    // byte still precedes yesterday with 9. Every tie expects false, as a sort comparison must
    // answer, and a stable sort then leaves tied projects in scan order. Names compare digits as
    // numbers, so app2 precedes app10, where a plain character comparison would reverse them. A
    // null project counts as undated in one order and as an empty name in the other.
    const Case cases[] = {
        {"larger first", &yesterday, 10, &yearAgo, 5, Order::size, true},
        {"equal sizes keep scan order", &yearAgo, 5, &yesterday, 5, Order::size, false},
        {"changed a year ago before yesterday", &yearAgo, 1, &yesterday, 9, Order::changed, true},
        {"yesterday after a year ago", &yesterday, 9, &yearAgo, 1, Order::changed, false},
        {"dated before undated", &yesterday, 0, &undated, 0, Order::changed, true},
        {"undated after dated", &undated, 0, &yesterday, 0, Order::changed, false},
        {"no project sorts as undated", nullptr, 0, &yesterday, 0, Order::changed, false},
        {"equal dates keep scan order", &yesterday, 0, &yesterday, 0, Order::changed, false},
        {"app2 before app10", &app2, 0, &app10, 0, Order::name, true},
        {"app10 after app2", &app10, 0, &app2, 0, Order::name, false},
        {"equal names keep scan order", &sameName, 0, &app2, 0, Order::name, false},
        {"no project sorts as the empty name", nullptr, 0, &app2, 0, Order::name, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DeveloperRules::projectPrecedes(c.a, c.aBytes, c.b, c.bBytes, c.order), c.precedes) << c.what;
}

TEST(DeveloperScreenRules, ACommandsConfirmationAndWhatItsRowSaysOnceItEnded) {
    // Only the command is kept from the availability the kit returns; its placeholder texts are
    // replaced below so that each paragraph of the message can be recognised.
    auto prune = developer_testing::command("docker.prune-all", DeveloperTool::containers).command;
    prune.displayCommand = "docker system prune --all --force";
    prune.detail = "Removes every unused image.";
    prune.keeps = "Running containers stay.";
    prune.warning = "Images download again.";
    // The message joins detail, what is kept, the warning and a closing paragraph with blank
    // lines. The closing paragraph begins with the tool's display name, "Docker & containers", not
    // with the command's text.
    const auto withWarning = DeveloperRules::commandConfirmation(prune);
    EXPECT_EQ(withWarning.title, "Run \u201Cdocker system prune --all --force\u201D?");
    EXPECT_EQ(withWarning.message,
              "Removes every unused image.\n\nRunning containers stay.\n\nImages download again.\n\nDocker & "
              "containers removes these files itself, permanently. Sorvel can\u2019t check them one by one or bring "
              "them back.");
    // An unset warning takes its paragraph and separator with it. The emptied text keeps its
    // place, so the two separators around it meet as four newlines in a row.
    prune.warning.reset();
    prune.keeps.clear();  // an empty paragraph still stands
    EXPECT_EQ(DeveloperRules::commandConfirmation(prune).message,
              "Removes every unused image.\n\n\n\nDocker & containers removes these files itself, permanently. "
              "Sorvel can\u2019t check them one by one or bring them back.");

    const auto bytes = [](std::int64_t count) { return sharedByteCountFormatter().string(count); };
    using Finished = DeveloperCommandRun::Finished;
    struct Case {
        Finished finished;
        std::string text;
        bool succeeded;
    };
    // The last two values are the space freed on disk and the amount the tool reported. A reported
    // 2,000,000,000 wins over a freed 1,500,000, since the space is inside Docker's own disk. Zero
    // and absent amounts read the same. A failed run shows its message unchanged and ignores both
    // amounts, here 9 and 9.
    const Case cases[] = {
        {{true, "Finished.", "", 0, 0}, "Done. Nothing needed removing.", true},
        {{true, "Finished.", "", std::nullopt, std::nullopt}, "Done. Nothing needed removing.", true},
        {{true, "Finished.", "", 1'500'000, std::nullopt}, "Done. Freed about " + bytes(1'500'000) + ".", true},
        {{true, "Finished.", "", 1'500'000, 2'000'000'000},
         "Docker reported " + bytes(2'000'000'000) +
             " removed inside its disk. macOS shows the space once Docker shrinks that disk.",
         true},
        {{false, "The tool reported a problem (exit code 2). See its output below.", "", 9, 9},
         "The tool reported a problem (exit code 2). See its output below.",
         false},
    };
    for (const auto& c : cases) {
        const auto line = DeveloperRules::commandOutcome(c.finished);
        EXPECT_EQ(line.text, c.text);
        EXPECT_EQ(line.succeeded, c.succeeded) << c.text;
        EXPECT_EQ(line.symbol, c.succeeded ? "checkmark.circle.fill" : "exclamationmark.circle.fill");
    }
}

TEST(DeveloperScreenRules, TheRulesTitleShowsUnderANameThatDoesNotBeginWithIt) {
    struct Case {
        std::string name, title;
        std::optional<std::string> line;
    };
    // The title is shown only when it adds something: "Build data (old)" already begins with
    // "Build data", so no second line appears. An empty title gives no line either.
    const Case cases[] = {
        {"DerivedData", "Build data", "Build data"},  // two findings of one rule: the names tell them apart
        {"Build data (old)", "Build data", std::nullopt},
        {"build data", "Build data", "Build data"},  // the prefix test minds case
        {"anything", "", std::nullopt},
    };
    for (const auto& c : cases) {
        // The kit sets name and title to the same text, so both have to be replaced before they
        // can differ.
        auto f = developer_testing::finding("/h/" + c.name, 1, DeveloperTool::xcode);
        f.name = c.name;
        f.title = c.title;
        EXPECT_EQ(DeveloperRules::titleLine(f), c.line) << c.name;
    }
}

TEST(DeveloperScreenRules, EmptyListsAndTheProjectFolderLine) {
    // An empty search means the list itself is empty; any typed text, blanks included, is quoted
    // back untrimmed.
    EXPECT_EQ(DeveloperRules::toolsEmptyNotice(""), "Sorvel found no developer tool storage on this Mac.");
    EXPECT_EQ(DeveloperRules::toolsEmptyNotice(" q "), "Nothing matches \u201C q \u201D.");  // as typed
    EXPECT_EQ(DeveloperRules::nothingFoundNote({DeveloperTool::xcode, DeveloperTool::rust}),
              "No cleanup data or supported cleanup command found for: Xcode, Rust. This does not mean the tools are "
              "uninstalled. Access problems are listed separately.");
    // A search text decides the notice first. Only without one does the flag matter, telling
    // folders that hold no builds from folders not yet chosen.
    EXPECT_EQ(DeveloperRules::projectsEmptyNotice("shop", true), "No project matches \u201Cshop\u201D.");
    EXPECT_EQ(DeveloperRules::projectsEmptyNotice("", true), "No build folders were found in your code folders.");
    EXPECT_EQ(DeveloperRules::projectsEmptyNotice("", false),
              "Add the folders where you keep code. Sorvel looks for node_modules, build folders and other generated "
              "output inside them.");
    EXPECT_EQ(DeveloperRules::projectsEmptyButton(true), "Change code folders\u2026");
    EXPECT_EQ(DeveloperRules::projectsEmptyButton(false), "Add code folders\u2026");

    const auto now = std::chrono::system_clock::now();
    auto shop = developer_testing::project("/h/code/shop");
    EXPECT_EQ(DeveloperRules::projectFolderLine(shop, FileURL("/h", true), now), "~/code/shop");
    // A dated project gets its age after the path, from the same 30 hours that read as "yesterday"
    // elsewhere; an undated one shows the path alone.
    shop.lastChanged = now - std::chrono::hours(30);
    EXPECT_EQ(DeveloperRules::projectFolderLine(shop, FileURL("/h", true), now),
              "~/code/shop \u00B7 changed yesterday");
}

TEST(DeveloperScreenRules, RowsAndTheDeleteBar) {
    auto part = finding("/h/part", 2000, DeveloperTool::xcode);
    part.readiness = DeveloperFinding::Readiness::partlyReady("Xcode is open.");
    EXPECT_EQ(DeveloperRules::readinessLine(part),
              (DeveloperRules::ReadinessLine{"Part of this stays: Xcode is open.", true}));
    // The helper works on a copy, so the earlier partly ready state is replaced, not combined: the
    // reason appears without the "Part of this stays" lead.
    EXPECT_EQ(DeveloperRules::readinessLine(blocked(part, "In use.")),
              (DeveloperRules::ReadinessLine{"In use.", true}));
    // A ready finding needs no explanation and gives the default, empty line.
    EXPECT_EQ(DeveloperRules::readinessLine(finding("/h/r", 1, DeveloperTool::go)), DeveloperRules::ReadinessLine{});

    EXPECT_EQ(DeveloperRules::selectionSummary({}), "0 items selected \u00B7 " + byteCountText(0));
    EXPECT_EQ(DeveloperRules::selectionSummary({finding("/h/a", 700, DeveloperTool::go)}),
              "1 item selected \u00B7 " + byteCountText(700));
    // The selection bar's count is a figure and is grouped, unlike the captions' counts.
    const std::vector<DeveloperFinding> many(1200, finding("/h/a", 1, DeveloperTool::go));
    // Each finding is 1 byte, so 1200 is both the count and the byte sum. The same path repeated
    // still counts each time.
    EXPECT_EQ(DeveloperRules::selectionSummary(many),
              groupedNumber(1200) + " items selected \u00B7 " + byteCountText(1200));
    // Only the first and last entries are fixed here; the ones between can change without failing
    // this test.
    EXPECT_EQ(DeveloperRules::safeguards.front().symbol, "checklist");
    EXPECT_EQ(DeveloperRules::safeguards.back().symbol, "calendar");
    EXPECT_EQ(DeveloperRules::startIntro(),
              "Sorvel checks 16 kinds of developer tools and the build folders in your code folders. Nothing is "
              "removed until you choose.");
}

}  // namespace
}  // namespace sorvel
