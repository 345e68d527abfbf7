// The Home screen's details as texts and flags: the running scan's pieces, the kinds list and its pages, the
// review sheet's rows and footer and the deep-storage list.
#include "SorvelApp/Home/Logic/Scan/HomeKinds.h"
#include "SorvelApp/Home/Logic/Review/HomeLocationReview.h"
#include "SorvelApp/Home/Logic/Common/HomeScanProgress.h"
#include "SorvelApp/Home/Logic/Review/HomeStorageResults.h"
#include "SorvelApp/DesignSystem/SorvelHatch.h"
#include "SorvelApp/Home/Logic/tests/HomeTestSupport.h"
#include "SorvelScanner/Junk/StorageDetails.h"
#include "platform/SharedFormatters.h"

#include <gtest/gtest.h>

#include <limits>

namespace sorvel {
namespace {

using home_testing::candidate;
using home_testing::detailsFacts;
using home_testing::groupedDigits;
using home_testing::lookOnly;
using home_testing::resultWith;
using home_testing::runningApp;
using home_testing::sizeText;
using home_testing::waitingFor;

// Checks the logic that turns a `HomeFacts` value, a junk summary or a list of candidates into
// texts, flags and buttons, without building any widget. Most tests fill in plain data, call a
// function and compare the result with a table of rows; several then change one fact and ask
// again, so the order of the statements matters there. The sizes are picked so that each sum shows
// which locations were counted. The sections go from the running scan through the kinds list and
// the review sheet to the deep-storage list.
JunkCandidate needingTools(JunkCandidate made, std::set<std::string> tools) {
    made.canReview = false;
    made.toolsToClose = std::move(tools);
    return made;
}

// The running scan

TEST(HomeScanProgress, StripClockAndFiguresFollowTheScan) {
    HomeFacts facts;
    facts.scanStartedAt = 100;
    struct Row {
        double reached;
        std::int64_t entries;
        std::string value;
    };
    // Percentages are rounded, with halves going up: 12.5 becomes 13 and 37.5 becomes 38. Without
    // entries the second part is left out, and the count appears as plain digits, unlike the
    // grouped digits in the visible line below.
    const Row rows[] = {
        {0.125, 0, "13 percent"},
        {0.375, 1, "38 percent, 1 entries found in this location"},
        {0.0, 12345, "0 percent, 12345 entries found in this location"},
    };
    for (const auto& row : rows) {
        facts.stageProgress.reached = row.reached;
        facts.stageProgress.entriesInLocation = row.entries;
        EXPECT_EQ(HomeScanProgress::stripAccessibilityValue(facts), row.value);
        EXPECT_EQ(HomeScanProgress::entriesVisible(facts), row.entries > 0);
    }
    // The facts still hold the last row of the loop, hence 12345.
    EXPECT_EQ(HomeScanProgress::entriesLine(facts), groupedDigits(12345) + " entries found in this location");

    // The scan started at 100. A clock reading of 90 lies before that and gives 0:00 instead of a
    // negative time, 100.9 drops its fraction, and 175 - 100 = 75 gives 1:15. Minutes run on past
    // an hour: 3700 - 100 = 3600 seconds is 60:00.
    const std::pair<double, std::string> clocks[] = {
        {90, "0:00 elapsed"},  {100.9, "0:00 elapsed"}, {159, "0:59 elapsed"},   {160, "1:00 elapsed"},
        {175, "1:15 elapsed"}, {3700, "60:00 elapsed"}, {3760, "61:00 elapsed"},
    };
    for (const auto& [now, text] : clocks) {
        EXPECT_EQ(HomeScanProgress::elapsedText(HomeScanProgress::elapsedSeconds(facts, now)), text) << now;
    }
    facts.stageProgress.filesChecked = 1234;
    EXPECT_EQ(HomeScanProgress::scanningElapsedLine(facts, 175), groupedDigits(1234) + " files checked · 1:15 elapsed");
    EXPECT_EQ(HomeScanProgress::panelAccessibilityValue(facts), groupedDigits(1234) + " files checked");

    // From here the same facts describe a scan being stopped. The file count gives way to the wait
    // for file access, while the elapsed time for 175 stays 1:15.
    facts.cancellationRequested = true;
    EXPECT_EQ(HomeScanProgress::stripLabel(facts), "Stopping the scan…");
    EXPECT_EQ(HomeScanProgress::panelAccessibilityLabel(facts), "Stopping the scan");
    EXPECT_EQ(HomeScanProgress::waitingClock(facts, 175),
              std::make_pair(std::string("Waiting for file access…"), std::string("1:15 elapsed")));
    EXPECT_EQ(HomeScanProgress::scanningElapsedLine(facts, 175), "Waiting for file access · 1:15 elapsed");

    // Separators and spaces are stripped from both ends only; the one between two parts stays. A
    // text made of nothing else becomes empty.
    const std::pair<std::string, std::string> details[] = {
        {" · Deleting Caches · ", "Deleting Caches"}, {"··a · b··", "a · b"}, {"", ""}, {" · ", ""}};
    for (const auto& [raw, shown] : details) EXPECT_EQ(HomeScanProgress::progressDetails(raw), shown);

    JunkCandidate quit = waitingFor(candidate("/q", 300), {"com.a"});
    JunkCandidate tools = needingTools(candidate("/t", 50), {"npm"});
    // One location of each sort with different sizes, so a figure under the wrong heading would
    // show at once.
    const HomeJunkSummary summary({candidate("/r", 1000), quit, tools});
    EXPECT_EQ(HomeScanProgress::resultStats(summary),
              (std::vector<std::pair<std::string, std::string>>{{"Ready to clean", sizeText(1000)},
                                                                {"Apps to quit", sizeText(300)},
                                                                {"Needs another look", sizeText(50)}}));
    // Ready 1000 and quit 300 account for the whole 1300, so there is nothing more to tell. Of
    // 5300 they leave the 4000 named in the second note.
    EXPECT_EQ(HomeScanProgress::alsoFoundNote(1300, summary), std::nullopt);
    EXPECT_EQ(HomeScanProgress::alsoFoundNote(5300, summary),
              "Also found " + sizeText(4000) + " that Sorvel won’t clean automatically");
}

// Sparse files claim exabytes: the totals stop at the largest value and never turn negative.
TEST(HomeScanProgress, HugeSizesSaturateTheTotals) {
    // This is 2^62. Two of them make 2^63, one more than the largest 64-bit value, so the sum
    // would already overflow at the second candidate.
    constexpr std::int64_t fourEiB = std::int64_t{4} << 60;
    const HomeJunkSummary summary({candidate("/a", fourEiB), candidate("/b", fourEiB), candidate("/c", fourEiB)});
    EXPECT_EQ(summary.discoveredBytes, std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(summary.readyBytes, std::numeric_limits<std::int64_t>::max());

    // A total shown on the results page adds two of the summary's sums again.
    HomeJunkSummary parts(std::vector<JunkCandidate>{});
    // The fields are set directly, past the constructor that adds up candidates. Each one fits by
    // itself; only adding two of them for a shown total goes over the limit.
    parts.waitingBytes = parts.needsCheckBytes = parts.readyBytes = parts.quitBytes = fourEiB;
    const std::string largest = sizeText(std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(HomeScanProgress::resultStats(parts).back(),
              (std::pair<std::string, std::string>{"Needs another look", largest}));
    // Makes sure that the text used for comparison is not itself a negative size, as the check
    // above would then agree with a wrapped sum.
    EXPECT_EQ(largest.find('-'), std::string::npos);
    // The amounts Sorvel can clean also stop at the largest value, so nothing is left to mention
    // and no negative rest appears.
    EXPECT_EQ(HomeScanProgress::alsoFoundNote(std::numeric_limits<std::int64_t>::max(), parts), std::nullopt);
}

TEST(HomeScanProgress, StepStatesAndCellsFollowTheScanAndItsCategory) {
    using Step = HomeScanStepState;
    // Builds a finished partial result that differs from an empty one only in the categories it
    // has scanned.
    const auto completed = [](std::set<JunkCategory> scanned) {
        auto made = std::make_shared<JunkScanResult>(resultWith({}));
        made->scannedCategories = std::move(scanned);
        return made;
    };
    // One row gives the scan's restriction, its stage, the category being worked on and those
    // already done, followed by the states expected for the temporary files and developer steps.
    struct Row {
        std::optional<JunkCategory> only;
        std::optional<ScanStage> stage;
        std::optional<JunkCategory> active;
        std::set<JunkCategory> scanned;
        Step temporary;
        Step developer;
    };
    // The temporary files step covers these five categories together, so all of them have to be
    // scanned before it counts as checked.
    const std::set<JunkCategory> allButDeveloper{JunkCategory::user, JunkCategory::applications, JunkCategory::browser,
                                                 JunkCategory::editor, JunkCategory::system};
    // A full scan in discovery is shown at the temporary files step. While measuring, the active
    // category decides which step is checking, and a finished one is checked. When the scan is
    // limited to one category, the step that does not contain it is not in the scan at any stage.
    const Row rows[] = {
        {std::nullopt, std::nullopt, std::nullopt, {}, Step::waiting, Step::waiting},
        {std::nullopt, ScanStage::discovery, std::nullopt, {}, Step::checking, Step::waiting},
        {std::nullopt, ScanStage::measuringJunk, JunkCategory::developer, {}, Step::waiting, Step::checking},
        {std::nullopt,
         ScanStage::measuringJunk,
         JunkCategory::browser,
         {JunkCategory::developer},
         Step::checking,
         Step::checked},
        {std::nullopt, ScanStage::measuringJunk, std::nullopt, allButDeveloper, Step::checked, Step::waiting},
        {JunkCategory::developer, ScanStage::discovery, std::nullopt, {}, Step::notInScan, Step::checking},
        {JunkCategory::developer,
         ScanStage::measuringJunk,
         std::nullopt,
         {JunkCategory::developer},
         Step::notInScan,
         Step::checked},
        {JunkCategory::browser, ScanStage::discovery, std::nullopt, {}, Step::checking, Step::notInScan},
        {JunkCategory::browser,
         ScanStage::measuringJunk,
         std::nullopt,
         {JunkCategory::browser},
         Step::checked,
         Step::notInScan},
    };
    for (const auto& row : rows) {
        HomeFacts facts;
        facts.scanningCategory = row.only;
        facts.stageProgress.stage = row.stage;
        // The preview is filled in only when the row has something for it, so the other rows also
        // cover a scan that has no preview yet.
        if (row.active || !row.scanned.empty()) {
            JunkScanPreview preview;
            preview.activeCategory = row.active;
            preview.completedResult = completed(row.scanned);
            facts.preview = std::move(preview);
        }
        // The flag picks the step: false asks for temporary files, true for developer storage.
        EXPECT_EQ(HomeScanProgress::stepState(facts, false), row.temporary);
        EXPECT_EQ(HomeScanProgress::stepState(facts, true), row.developer);
    }

    HomeFacts facts;
    facts.stageProgress = ScanStageProgress(true);
    facts.stageProgress.stage = ScanStage::measuringStorage;
    facts.showsLeftovers = true;
    JunkScanPreview preview;
    // Browser 700 and user 300 make the 1000 shown for temporary files. Developer storage has an
    // entry of 0 bytes, which shows no size at all.
    preview.categoryBytes = {{JunkCategory::developer, 0}, {JunkCategory::browser, 700}, {JunkCategory::user, 300}};
    facts.preview = std::move(preview);
    // The two tool summaries differ in their second number too: with 0 the cell shows no size
    // despite the 5000, with 3 the 9000 is shown.
    facts.largeFiles = HomeToolSummary{5000, 0, "Home"};
    facts.duplicates = HomeToolSummary{9000, 3, "Home"};
    // The last number is 1.0 for a cell that has a size or is being checked and 0.55 for the rest.
    // Results from the Files tools are marked as not in this scan even when they show a size.
    const std::vector<HomeStepCell> expected{
        {"Temporary files", "Waiting", Step::waiting, sizeText(1000), 1.0},
        {"Developer storage", "Waiting", Step::waiting, std::nullopt, 0.55},
        {"App data", "Checking…", Step::checking, std::nullopt, 1.0},
        {"Leftovers from removed apps", "Waiting", Step::waiting, std::nullopt, 0.55},
        {"Large & old files", "From your last folder scan", Step::notInScan, std::nullopt, 0.55},
        {"Duplicate files", "From your last comparison", Step::notInScan, sizeText(9000), 1.0},
    };
    EXPECT_EQ(HomeScanProgress::statusCells(facts), expected);

    // Checking the leftovers comes after the app data, so that cell now reads as checked. Without
    // an earlier folder scan the large files cell names the place where the check can be made.
    facts.checkingLeftovers = true;
    facts.largeFiles.reset();
    auto cells = HomeScanProgress::statusCells(facts);
    EXPECT_EQ(cells[2].subtitle, "Checked");
    EXPECT_EQ(cells[3].subtitle, "Checking…");
    EXPECT_EQ(cells[4].subtitle, "Checked in Files");
    // Neither a deep scan nor a full one any more: app data and leftovers point elsewhere, and
    // developer storage, being outside a browser scan, has no subtitle.
    facts.stageProgress.deep = false;
    facts.scanningCategory = JunkCategory::browser;
    cells = HomeScanProgress::statusCells(facts);
    EXPECT_EQ(cells[2].subtitle, "Included with Full scan");
    EXPECT_EQ(cells[3].subtitle, "Checked in Apps");
    EXPECT_EQ(cells[1].subtitle, "");

    // The same moment gives two angles, so the flag alone accounts for the difference.
    EXPECT_EQ(HomeScanProgress::spinnerAngle(0.6, false), 180);
    EXPECT_EQ(HomeScanProgress::spinnerAngle(0.6, true), -90);
}

// The kinds list

TEST(HomeKinds, SummariesKeepTheirOrderAndLeaveOutDeveloperAndStorage) {
    // Without a result the list still has a row for five of the six kinds, developer storage being
    // left out, each unscanned and empty.
    const auto none = HomeKinds::categorySummaries(std::nullopt);
    ASSERT_EQ(none.size(), 5U);
    for (const auto& [kind, row] : none) {
        EXPECT_FALSE(row.scanned);
        EXPECT_EQ(row.locations, 0);
    }
    EXPECT_EQ(none.front().first, JunkCategory::applications);

    // Having `details` is what makes this a storage finding. Its 9000 bytes would put the system
    // kind first if they were counted by mistake.
    JunkCandidate storage = candidate("/deep", 9000, JunkCategory::system);
    storage.details = StorageDetails{};
    JunkScanResult result = resultWith({candidate("/app", 100), candidate("/dev", 5000, JunkCategory::developer),
                                        candidate("/b1", 700, JunkCategory::browser), storage,
                                        lookOnly(candidate("/u", 10, JunkCategory::user))});
    // Editor is the one listed kind that was not scanned. Developer was scanned, which shows that
    // it is left out for its kind and not for lack of a scan.
    result.scannedCategories = {JunkCategory::applications, JunkCategory::browser, JunkCategory::system,
                                JunkCategory::user, JunkCategory::developer};
    const auto rows = HomeKinds::categorySummaries(result);
    std::vector<JunkCategory> order;
    for (const auto& [kind, row] : rows) order.push_back(kind);
    // Browser with 700 comes before applications with 100, then the scanned kinds that have
    // nothing to clean, and the unscanned editor kind closes the list.
    EXPECT_EQ(order, (std::vector<JunkCategory>{JunkCategory::browser, JunkCategory::applications, JunkCategory::system,
                                                JunkCategory::user, JunkCategory::editor}));
    EXPECT_EQ(rows[2].second.locations, 0);  // the storage finding is not a temporary file
    // A look-only location counts as a location and as one to look through, although it adds
    // nothing to the bytes to clean.
    EXPECT_EQ(rows[3].second.toLookThrough, 1);
    EXPECT_EQ(rows[3].second.locations, 1);
    EXPECT_FALSE(rows[4].second.scanned);
    // The largest row sets the scale for the bars. Developer's 5000 is not among the rows, so it
    // cannot shrink the others.
    EXPECT_EQ(HomeKinds::maxBytes(rows), 700);

    // The look entry joins the legend only when asked for, and then as the last one.
    EXPECT_EQ(HomeKinds::statusLegend(false).size(), 3U);
    EXPECT_EQ(HomeKinds::statusLegend(true).back(), std::make_pair(KindPart::look, std::string("Needs another look")));
}

TEST(HomeKinds, EntriesBreakdownsAndActionsFollowTheRow) {
    // The summary covers just the candidates passed in. Locations to look through are added to the
    // count by hand, so a row can have locations without any found bytes.
    const auto rowOf = [](bool scanned, std::vector<JunkCandidate> found, std::int64_t lookThrough = 0) {
        HomeKindRow row{.key = "browser", .scanned = scanned, .summary = HomeJunkSummary(found)};
        row.toLookThrough = lookThrough;
        row.locations = static_cast<std::int64_t>(found.size()) + lookThrough;
        return row;
    };
    // The four rows cover no scan, a scan with only look-through locations, one waiting for an
    // app, and a mix of 600 ready bytes, 1 byte behind a tool and one location to look through,
    // which makes 3 locations.
    const HomeKindRow unscanned = rowOf(false, {});
    const HomeKindRow nothing = rowOf(true, {}, 2);
    const HomeKindRow quitOnly = rowOf(true, {waitingFor(candidate("/q", 400), {"com.a"})});
    const HomeKindRow mixed = rowOf(true, {candidate("/r", 600), needingTools(candidate("/t", 1), {"npm"})}, 1);

    struct Row {
        const HomeKindRow* row;
        std::string found, ready, label;
    };
    const Row rows[] = {
        {&unscanned, "Not scanned", "—", "Browser caches, Not scanned"},
        {&nothing, "Nothing found", "—", "Browser caches, Nothing found"},
        {&quitOnly, sizeText(400), sizeText(0),
         "Browser caches, " + sizeText(400) + " found, " + sizeText(0) + " ready now"},
    };
    // With no kind open each row reads as collapsed. The row waiting for an app still says 0
    // ready, while a dash stands where nothing was scanned or found.
    for (const auto& row : rows) {
        const HomeKindEntry entry = HomeKinds::entry(JunkCategory::browser, *row.row, std::nullopt, 1000);
        EXPECT_EQ(entry.foundText, row.found);
        EXPECT_EQ(entry.readyText, row.ready);
        EXPECT_EQ(entry.accessibilityLabel, row.label);
        EXPECT_EQ(entry.accessibilityValue, "Collapsed");
    }
    // A largest size of 0 must not be divided by; all four fractions are then 0.
    const HomeKindEntry open = HomeKinds::entry(JunkCategory::browser, mixed, JunkCategory::browser, 0);
    EXPECT_EQ(open.accessibilityValue, "Expanded");
    EXPECT_EQ(open.fractions, (std::array<double, 4>{0, 0, 0, 0}));  // every bar is the empty track
    // Each part is measured against the largest row, not its own total: 600 / 1200 = 0.5 ready and
    // 1 / 1200 for tools in third place. The quit part in second place is 0.
    EXPECT_EQ(HomeKinds::entry(JunkCategory::browser, mixed, std::nullopt, 1200).fractions,
              (std::array<double, 4>{0.5, 0, 1.0 / 1200, 0}));
    // Choosing the open kind closes it, and choosing another one replaces it, so at most one kind
    // is open.
    EXPECT_EQ(HomeKinds::toggled(JunkCategory::browser, JunkCategory::browser), std::nullopt);
    EXPECT_EQ(HomeKinds::toggled(JunkCategory::browser, JunkCategory::user), JunkCategory::user);

    EXPECT_EQ(HomeKinds::statusText(unscanned), "This kind wasn’t part of this scan.");
    EXPECT_EQ(HomeKinds::statusText(nothing), "Nothing found in the places checked.");
    EXPECT_TRUE(HomeKinds::statusBreakdown(nothing).empty());  // no "To look through" without found bytes
    // The ready cell is listed even at zero bytes, here next to the 400 that wait for an app.
    EXPECT_EQ(HomeKinds::statusBreakdown(quitOnly),
              (std::vector<HomeKindCell>{{KindPart::ready, "Ready to clean", sizeText(0), "Can be cleaned now."},
                                         {KindPart::quit, "After quitting apps", sizeText(400),
                                          "Sorvel asks the apps to quit when you clean."}}));
    // Nothing waits for an app in this row, so that cell is missing. The look-through cell gives a
    // number of locations where the others give a size.
    const auto cells = HomeKinds::statusBreakdown(mixed);
    ASSERT_EQ(cells.size(), 3U);
    EXPECT_EQ(cells[1].title, "Needs tools closed");
    EXPECT_EQ(cells[2], (HomeKindCell{KindPart::ring, "To look through", "1 location",
                                      "Not counted above. Check them yourself in Review."}));

    struct Action {
        JunkCategory kind;
        HomeKindRow row;
        bool working;
        std::vector<std::string> titles;
    };
    // Only the location count is changed, to check the digit grouping in the button's title.
    HomeKindRow many = mixed;
    many.locations = 1234;
    // Without locations there is no review button, and as the kind was not scanned the other title
    // does not say "again".
    HomeKindRow noLocations = unscanned;
    const Action actions[] = {
        {JunkCategory::user, mixed, false, {"Review 3 locations", "Scan logs & reports again"}},
        {JunkCategory::browser,
         many,
         false,
         {"Review " + groupedDigits(1234) + " locations", "Scan browser caches again"}},
        {JunkCategory::developer, noLocations, true, {"Scan developer storage"}},
    };
    for (const auto& action : actions) {
        const auto buttons = HomeKinds::actions(action.kind, action.row, action.working);
        std::vector<std::string> titles;
        for (const auto& button : buttons) {
            titles.push_back(button.title);
            // While other work is running each of these buttons stays listed but disabled.
            EXPECT_EQ(button.enabled, !action.working);
            // The button carries its kind, so a click can be handled without knowing which page it
            // came from.
            EXPECT_EQ(button.kind, action.kind);
        }
        EXPECT_EQ(titles, action.titles);
    }
}

TEST(HomeKinds, GuidanceOfEveryKind) {
    // Each row gives the start of a kind's guidance and the titles of its controls in order.
    struct Row {
        JunkCategory kind;
        std::string opening;
        std::vector<std::string> controls;
    };
    const Row rows[] = {
        {JunkCategory::developer, "Close builds and package tools first.", {}},
        {JunkCategory::user,
         "Manage device backups",
         {"Open macOS Storage settings", "Apple's storage-management instructions ↗"}},
        {JunkCategory::applications, "", {}},
        {JunkCategory::browser, "Supported Safari and Chromium", {"Safari developer-tools instructions ↗"}},
        {JunkCategory::editor, "Only the listed cache folders", {}},
        {JunkCategory::system, "Individual diagnostic and crash reports", {}},
    };
    for (const auto& row : rows) {
        const HomeKindGuidance guidance = HomeKinds::guidance(row.kind);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // check. The whole text is printed on failure.
        EXPECT_EQ(guidance.text.rfind(row.opening, 0), 0U) << guidance.text;
        std::vector<std::string> titles;
        for (const auto& control : guidance.controls) titles.push_back(control.title);
        EXPECT_EQ(titles, row.controls);
    }
    // The first control runs a command in the app, the second opens an address. Both are read by
    // position, which the titles above have already fixed.
    const auto user = HomeKinds::guidance(JunkCategory::user).controls;
    EXPECT_EQ(user[0].command, HomeCommand::openStorageSettings);
    EXPECT_EQ(user[1].address, "https://support.apple.com/guide/mac-help/syspf5a64aa6/mac");
    EXPECT_EQ(HomeKinds::guidance(JunkCategory::browser).controls[0].address,
              "https://support.apple.com/guide/safari/sfri20948/mac");
}

TEST(SorvelHatch, StripesStartLeftOfTheCanvasFourPointsApartInAmberSixInLavender) {
    using Tone = SorvelHatch::Tone;
    // The first stripe starts one height left of the edge and the last one before the width: -10,
    // -6, -2, 2, 6, where the next would be 10. For 100 by 8 that is 108 / 4 = 27 stripes, and the
    // lavender step of 6 gives -8, -2, 4.
    EXPECT_EQ(SorvelHatch::stripeStarts(10, 10, Tone::amber), (std::vector<double>{-10, -6, -2, 2, 6}));
    EXPECT_EQ(SorvelHatch::stripeStarts(100, 8, Tone::amber).size(), 27U);  // about (w + h) / 4
    EXPECT_EQ(SorvelHatch::stripeStarts(8, 8, Tone::lavender), (std::vector<double>{-8, -2, 4}));
}

// The review sheet

TEST(HomeLocationReview, StatusLinesAndActionsOfEachKindOfLocation) {
    using Kind = HomeLocationStatus::Kind;
    // Can be cleaned now although its owner is running, so it has the ready status and the offer
    // to quit the app as well.
    JunkCandidate readyOwned = candidate("/ready", 100);
    readyOwned.runningOwnerBundleIDs = {"com.a"};
    JunkCandidate quitOnly = waitingFor(candidate("/quit", 100), {"com.b"});
    JunkCandidate twoTools = needingTools(candidate("/tools", 100), {"npm", "gradle"});
    JunkCandidate look = lookOnly(candidate("/look", 100));
    look.blockReason = "Owned by another user";
    // Not cleanable, only partly scanned and without a recheck target: it can be brought up to
    // date only by a new scan, which is why no recheck of the single location is offered.
    JunkCandidate changed = candidate("/changed", 100);
    changed.canReview = false;
    changed.scanPartial = true;
    changed.recheckTarget.reset();
    changed.blockReason = "Changed";
    // Differs from the changed location in keeping its recheck target, so this one can be looked
    // at again by itself.
    JunkCandidate uncertain = candidate("/uncertain", 100);
    uncertain.canReview = false;
    uncertain.blockReason = "Unknown";

    struct Row {
        JunkCandidate location;
        HomeLocationStatus status;
        std::vector<std::string> actions;
    };
    // A location that only waits for an app has an empty status and is explained by its action
    // alone. The tools come out in alphabetical order because they are kept in a set, whatever
    // order they were given in.
    const Row rows[] = {
        {readyOwned, {Kind::ready, "Ready to clean", std::nullopt}, {"Quit app & rescan"}},
        {quitOnly, {}, {"Quit app & rescan"}},
        {twoTools, {Kind::tools, "Close gradle, npm and scan again.", std::nullopt}, {}},
        {look, {Kind::info, "Look only · never cleaned automatically", "Owned by another user"}, {}},
        {changed,
         {Kind::info, "Changed during the scan · scan again", "Changed"},
         {"Scan again", "Review file access"}},
        {uncertain, {Kind::info, "Needs a check before cleaning", "Unknown"}, {"Recheck this location"}},
    };
    HomeFacts facts = detailsFacts({});
    for (const auto& row : rows) {
        EXPECT_EQ(HomeLocationReview::status(row.location), row.status) << row.location.url.path;
        std::vector<std::string> titles;
        for (const auto& button : HomeLocationReview::actions(row.location, facts, false))
            titles.push_back(button.title);
        EXPECT_EQ(titles, row.actions) << row.location.url.path;
    }

    // A recheck the controller would refuse is not offered; a running one offers only its stop.
    facts.needsRescan = true;
    EXPECT_FALSE(HomeLocationReview::actions(uncertain, facts, false)[0].enabled);
    facts.needsRescan = false;
    // The third argument says that other work is running, which disables the recheck just as a
    // needed rescan does.
    EXPECT_FALSE(HomeLocationReview::actions(uncertain, facts, true)[0].enabled);
    // The ID matches this location's path, so its row is the one being rechecked and shows the
    // stop button in place of its usual actions. The cancel already asked for is what disables
    // that button.
    facts.recheckingID = "/uncertain";
    facts.cancellationRequested = true;
    const auto stop = HomeLocationReview::actions(uncertain, facts, true);
    ASSERT_EQ(stop.size(), 1U);
    EXPECT_EQ(stop[0].title, "Stop recheck");
    EXPECT_FALSE(stop[0].enabled);
    // Running work does not hold this one back, since it starts no scan.
    EXPECT_TRUE(HomeLocationReview::actions(changed, facts, true)[1].enabled);  // "Review file access"
}

TEST(HomeLocationReview, TicksFooterAndCommitCarryTheSameLocations) {
    // 3 GB with 1 GB shared leaves 2 GB that deleting would free; the footer below counts that
    // figure and not the full size.
    JunkCandidate a = candidate("/c/a", 3'000'000'000, JunkCategory::browser);
    a.sharedBytes = 1'000'000'000;
    JunkCandidate b = a;
    b.url = FileURL("/c/b", true);
    JunkCandidate quit = waitingFor(candidate("/c/q", 500, JunkCategory::browser), {"com.a"});
    // Waits for an app that is missing from the quit prompt built below, so no plan would quit it
    // and the location cannot be ticked.
    JunkCandidate unplanned = waitingFor(candidate("/c/u", 700, JunkCategory::browser), {"com.z"});
    JunkCandidate tools = needingTools(candidate("/c/t", 900, JunkCategory::browser), {"npm"});
    JunkCandidate other = candidate("/other", 10, JunkCategory::user);
    // The shared part, 90, is larger than the 40 bytes measured. The size shown stops at 0 instead
    // of going negative, and a partial scan puts "≥" in front.
    JunkCandidate partial = candidate("/c/p", 40, JunkCategory::browser);
    partial.scanPartial = true;
    partial.sharedBytes = 90;

    HomeFacts facts = detailsFacts({a, b, quit, unplanned, tools, other, partial});
    // The prompt plans to quit one app for one location. This decides which of the two waiting
    // locations may be ticked.
    facts.screen->availableQuitPrompt = HomeQuitPrompt({quit}, {runningApp(7, "A", "com.a")});
    // Two selections are kept apart: this one is Home's, across all kinds, and the next one is the
    // open sheet's draft, which here deliberately holds two locations that cannot be cleaned.
    facts.screen->selectedCleanup = {"/other", "/c/a"};
    facts.screen->selection = {"/c/a", "/c/b", "/c/q", "/c/u", "/c/t"};

    // Each location is asked twice: first idle, where the quit plan or the missing tool decides,
    // then with work running, where none can be ticked.
    const std::pair<JunkCandidate, bool> ticks[] = {{a, true}, {quit, true}, {unplanned, false}, {tools, false}};
    for (const auto& [location, enabled] : ticks) {
        EXPECT_EQ(HomeLocationReview::rowHeader(location, facts, false).enabled, enabled) << location.url.path;
        EXPECT_FALSE(HomeLocationReview::rowHeader(location, facts, true).enabled);
    }
    const HomeReviewRowHeader header = HomeLocationReview::rowHeader(partial, facts, false);
    EXPECT_EQ(header.label, "p");
    EXPECT_EQ(header.size, "≥ " + sizeText(0));
    EXPECT_FALSE(header.help.empty());

    // The draft holds five paths, but the unplanned one and the one behind a tool are dropped, so
    // the footer does not promise what the cleanup would leave out.
    const auto selected = HomeLocationReview::selectedForFooter(facts, JunkCategory::browser);
    ASSERT_EQ(selected.size(), 3U);  // a, b and the planned quit location
    const HomeReviewFooter footer = HomeLocationReview::footer(selected, facts, false);
    // 2 GB + 2 GB + 500 bytes = 4,000,000,500, with the shared gigabyte taken off each of the two
    // large locations.
    EXPECT_EQ(footer.headline, "3 locations · " + sizeText(4'000'000'500) + " selected");
    EXPECT_EQ(footer.note, sizeText(4'000'000'500) + " ready to clean. Deletion is permanent and can’t be undone.");
    EXPECT_TRUE(footer.appsNote);
    ASSERT_EQ(footer.buttons.size(), 1U);
    EXPECT_TRUE(footer.buttons[0].enabled);
    // Committing replaces just the browser part of Home's selection. The location of another kind
    // stays, and the two that cannot be cleaned are filtered out once more.
    EXPECT_EQ(HomeLocationReview::committed(facts, JunkCategory::browser, facts.screen->selection),
              (std::set<std::string>{"/other", "/c/a", "/c/b", "/c/q"}));
    // An empty draft clears this kind alone.
    EXPECT_EQ(HomeLocationReview::committed(facts, JunkCategory::browser, {}), (std::set<std::string>{"/other"}));

    const HomeReviewFooter empty = HomeLocationReview::footer({}, facts, false);
    EXPECT_EQ(empty.headline, "0 locations · " + sizeText(0) + " selected");
    EXPECT_EQ(HomeLocationReview::footer({selected[0]}, facts, false).headline.rfind("1 location · ", 0), 0U);
    EXPECT_EQ(empty.note, "Select at least one location to continue.");
    EXPECT_FALSE(empty.buttons[0].enabled);
    // The same tool is needed by both entries but named once. With nothing cleanable in the list
    // the single button becomes a new scan.
    const HomeReviewFooter waiting = HomeLocationReview::footer({tools, tools}, facts, false);
    ASSERT_EQ(waiting.buttons.size(), 1U);
    EXPECT_EQ(waiting.buttons[0].title, "Scan again");
    EXPECT_EQ(waiting.toolsNote, "Close these tools yourself, then scan again: npm.");

    // The filter looks at the path and ignores case, so "C/A" finds /c/a. It does not trim the
    // query: with its leading space " c" finds nothing. An empty query shows each location.
    const auto all = HomeLocationReview::locations(facts, JunkCategory::browser);
    EXPECT_EQ(HomeLocationReview::shown(all, "C/A").size(), 1U);
    EXPECT_EQ(HomeLocationReview::shown(all, " c").size(), 0U);
    EXPECT_EQ(HomeLocationReview::shown(all, "").size(), all.size());
}

// The deep-storage list

TEST(HomeStorageResults, FiltersSelectsAndExplainsStorageFindings) {
    // Makes a finding of 5,000,000 bytes. Filling `details` is what moves it from the temporary
    // files to this list; the partial flag and the handoff vary from call to call.
    const auto storage = [](std::string path, std::string owner, bool partial,
                            std::optional<StorageHandoff> handoff = std::nullopt) {
        JunkCandidate made = candidate(std::move(path), 5'000'000);
        made.owner = std::move(owner);
        made.evidence = "Model files";
        made.details = StorageDetails{};
        made.details->kind = StorageAssetKind::unknown;
        made.details->recurrence = StorageRecurrence::returnsIfReused;
        made.details->partial = partial;
        made.details->handoff = handoff;
        return made;
    };
    // One ordinary cache and two storage findings. Only the virtual machine has a recorded change,
    // from 8,000,000 down to 5,000,000 bytes.
    HomeStorageResults list{
        .candidates = {candidate("/cache", 10),
                       storage("/home/ann/.ollama/models", "ollama", true, StorageHandoff::ollama),
                       storage("/home/ann/VMs/Debian", "Virtual machines", false)},
        .changes = {{FileURL("/home/ann/VMs/Debian", true), 8'000'000, 5'000'000}},
    };
    EXPECT_EQ(list.rows("").size(), 2U);
    // The owner and the path are both searched without regard to case, and as in the review sheet
    // a leading space is part of the query.
    EXPECT_EQ(list.rows("OLLAMA").size(), 1U);
    EXPECT_EQ(list.rows("VMs/deb").size(), 1U);
    EXPECT_EQ(list.rows(" ollama").size(), 0U);
    EXPECT_EQ(list.rows("cache").size(), 0U);  // a temporary file never shows here
    // Both findings have the same size, so the sign in front comes from the partial flag alone.
    EXPECT_EQ(list.rows("")[0].size, "≥ " + sizeText(5'000'000));
    EXPECT_EQ(list.rows("")[1].size, sizeText(5'000'000));
    EXPECT_EQ(HomeStorageResults::countText(1), "1 location");

    // The heights fit 42 for each row plus 30: 4 rows give 198 and 3 give 156, which is also the
    // least. Seven rows would need 324 and stop at 300, beyond which the height no longer grows.
    const std::pair<std::size_t, int> heights[] = {{0, 156}, {1, 156}, {3, 156}, {4, 198}, {7, 300}, {40, 300}};
    for (const auto& [rows, height] : heights) EXPECT_EQ(HomeStorageResults::tableHeight(rows), height);

    // The selection is a path kept apart from the filter, so hiding the row empties the detail
    // without forgetting the choice.
    const std::optional<std::string> selected = "/home/ann/VMs/Debian";
    ASSERT_TRUE(list.selectedCandidate("", selected));
    EXPECT_FALSE(list.selectedCandidate("ollama", selected));  // filtered out, still selected
    // Two reasons for an empty detail pane: rows are there but none of them is selected, or the
    // query matches nothing.
    EXPECT_EQ(list.placeholder("ollama"), "Select a row to see what it is and how to manage it.");
    EXPECT_EQ(list.placeholder("nothing like it"),
              "Nothing matches. See “What was checked” for places Sorvel couldn’t read.");

    // 8,000,000 - 5,000,000 = 3,000,000, reported as a decrease. This finding has no handoff, so
    // no title for one is offered.
    const auto vm = list.detail(*list.selectedCandidate("", selected));
    EXPECT_EQ(vm.change, "Decreased by " + sizeText(3'000'000) +
                             " since the previous compatible scan. This is an observation, not proof of cleanup or "
                             "non-use.");
    EXPECT_EQ(vm.returns, "May return when this project, model or environment is used again.");
    EXPECT_EQ(vm.estimate, sizeText(5'000'000) + " on disk · estimate");
    EXPECT_FALSE(vm.partial);
    EXPECT_FALSE(vm.handoffTitle);
    // The opposite case: partly read, with a tool to hand over to, and absent from the list of
    // changes, so nothing is said about growth or decrease.
    const auto models = list.detail(*list.selectedCandidate("", "/home/ann/.ollama/models"));
    EXPECT_TRUE(models.partial);
    EXPECT_EQ(models.handoffTitle, std::string(title(StorageHandoff::ollama)) + " ↗");
    EXPECT_FALSE(models.change);
}

}  // namespace
}  // namespace sorvel
