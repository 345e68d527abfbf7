// The plain parts behind the Home review list, the finished-cleanup view, their sentences and the overview
// header: tables of figures against the texts and decisions they give.
#include "SorvelApp/Cleanup/Logic/HomeCleanupFinishedCopy.h"
#include "SorvelApp/Home/Logic/Common/HomeQuitCopy.h"
#include "SorvelApp/Home/Logic/Review/CleanupReviewModel.h"
#include "SorvelApp/Home/Logic/Review/CleanupReviewTally.h"
#include "SorvelApp/Home/Logic/Review/HomeCleanSelection.h"
#include "SorvelApp/Home/Logic/Finished/HomeCleanupFinishedModel.h"
#include "SorvelApp/Home/Logic/Scan/HomeKindRow.h"
#include "SorvelApp/Home/Logic/Common/HomeScanStepState.h"
#include "SorvelApp/Home/Logic/Common/HomeTexts.h"
#include "SorvelApp/Home/Logic/Overview/OverviewHeader.h"
#include "SorvelApp/Home/Logic/tests/HomeTestSupport.h"
#include "platform/SharedFormatters.h"

#include <gtest/gtest.h>

#include <random>

namespace sorvel {
namespace review_model_tests {

using home_testing::candidate;
using Reason = HomeCleanupFinishedCopy::Reason;

// The closing sentence of the plain result. It stands alone when everything requested was deleted
// and follows the count when some items stayed.
const std::string confirmed =
    "Confirmed deletions cannot be undone. Sizes are scan estimates; shared files and snapshots can keep disk space "
    "in use.";

// Expected sizes go through the app's shared formatter, so these tests hold whatever its units and
// separators are; they do not check the formatting itself.
std::string bytes(std::int64_t count) { return sharedByteCountFormatter().string(count); }

// Home presentation model

TEST(HomeModel, StepStatesFollowTheScansCategories) {
    using S = HomeScanStepState;
    using Step = HomeScanStep;
    // With these five in the scanned set the temporary-files step is checked, although the
    // developer step is still running.
    const std::set<JunkCategory> allButDeveloper{JunkCategory::user, JunkCategory::applications, JunkCategory::browser,
                                                 JunkCategory::editor, JunkCategory::system};
    struct Case {
        HomeScanStepFacts facts;
        S files;
        S developer;
    };
    // Discovery puts the first step that belongs to the scan at checking: temporary files in a
    // full scan, developer when the scan is limited to that category. A step outside a limited
    // scan is notInScan whatever the stage, and with no facts at all both steps wait. In the
    // browser scan, one scanned category is enough for checked, since the scan covers nothing
    // else.
    const Case cases[] = {
        {{.scanningCategory = JunkCategory::developer}, S::notInScan, S::waiting},
        {{.stage = ScanStage::discovery}, S::checking, S::waiting},
        {{.scanningCategory = JunkCategory::developer, .stage = ScanStage::discovery}, S::notInScan, S::checking},
        {{.activeCategory = JunkCategory::developer, .scanned = allButDeveloper, .stage = ScanStage::measuringJunk},
         S::checked,
         S::checking},
        {{.activeCategory = JunkCategory::browser, .stage = ScanStage::measuringJunk}, S::checking, S::waiting},
        {{.scanningCategory = JunkCategory::browser, .scanned = {JunkCategory::browser}}, S::checked, S::notInScan},
        {{}, S::waiting, S::waiting},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(homeScanStepState(Step::temporaryFiles, test.facts), test.files);
        EXPECT_EQ(homeScanStepState(Step::developer, test.facts), test.developer);
    }
}

TEST(HomeModel, DefaultSelectionTakesReadyItemsOnly) {
    using HomeCleanSelection::Item;
    // The first flag alone decides: /a and /c have it set and are chosen, while /b has just the
    // second flag and is not.
    EXPECT_EQ(HomeCleanSelection::defaultSelection({{"/a", true, false}, {"/b", false, true}, {"/c", true, true}}),
              (std::set<std::string>{"/a", "/c"}));
}

// The summary's other figures keep their defaults, so a test sets just those it needs.
HomeKindRow row(std::string key, bool scanned, std::int64_t discovered) {
    HomeKindRow made{.key = std::move(key), .scanned = scanned};
    made.summary.discoveredBytes = discovered;
    return made;
}

TEST(HomeModel, KindRowsOrderAndRingFractions) {
    // Rows that were scanned come first, larger ones before smaller ones: 300, the two of 50, then
    // 0. System goes last in spite of its 900 bytes because it was not scanned.
    const auto ordered =
        HomeKindRow::ordered({row("applications", true, 0), row("system", false, 900), row("browser", true, 50),
                              row("user", true, 50), row("editor", true, 300)});
    std::vector<std::string> keys;
    for (const auto& each : ordered) keys.push_back(each.key);
    EXPECT_EQ(keys, (std::vector<std::string>{"editor", "browser", "user", "applications", "system"}));

    HomeKindRow ring = row("user", true, 0);
    ring.summary.readyBytes = 50;
    ring.summary.quitBytes = -5;
    ring.summary.waitingBytes = 25;
    ring.summary.needsCheckBytes = 200;
    // With a total of 100, 50 gives 0.5 and 25 gives 0.25. The negative -5 is raised to 0, but 200
    // gives 2.0, so a share is not capped at 1 and a caller drawing a ring has to allow for that.
    EXPECT_EQ(ring.segmentFractions(100), (std::array<double, 4>{0.5, 0, 0.25, 2.0}));
    // A total of zero or below gives four zeros in place of a division.
    EXPECT_EQ(ring.segmentFractions(0), (std::array<double, 4>{0, 0, 0, 0}));
    EXPECT_EQ(ring.segmentFractions(-3), (std::array<double, 4>{0, 0, 0, 0}));
}

TEST(HomeModel, CountedNounsAndScanModeNotes) {
    EXPECT_EQ(groupedCount(1, "location", "locations"), "1 location");
    // Zero takes the plural form; 1 is the singular case.
    EXPECT_EQ(groupedCount(0, "location", "locations"), "0 locations");
    EXPECT_EQ(groupedCount(2, "location", "locations"), "2 locations");
    // The first flag is the mode the results came from and the second the mode a new scan would
    // use, with true meaning Full. A note appears when the two differ.
    EXPECT_EQ(scanModeNote(true, true), std::nullopt);
    EXPECT_EQ(scanModeNote(false, false), std::nullopt);
    EXPECT_EQ(scanModeNote(true, false), "These results are from a Full scan. Scan again to use Quick scan.");
    EXPECT_EQ(scanModeNote(false, true), "These results are from a Quick scan. Scan again to use Full scan.");
}

// Result and quit texts

TEST(HomeResultTexts, DetailSentencesByPrecedence) {
    struct Case {
        HomeCleanupFinishedCopy copy;
        std::string detail;
    };
    // The cases set several facts at once to pin which sentence wins. Unconfirmed items beat a
    // stop, a stop beats waiting apps, waiting apps beat cleaned ones, and cleaned apps beat the
    // plain count. A stop with nothing deleted has a sentence of its own. What stayed is requested
    // less deleted: 5 less 4 gives "1 item stayed where it was", 5 less 3 gives the plural, and
    // 1235 less 1 gives 1234 without a separator.
    const Case cases[] = {
        {{.deletedCount = 3, .requestedCount = 3}, confirmed},
        {{.deletedCount = 0, .requestedCount = 3, .stopped = true},
         "Your files are unchanged. See what stayed and why below, then scan again."},
        {{.deletedCount = 2,
          .requestedCount = 4,
          .waitingApps = 1,
          .cleanedApps = 1,
          .stopped = true,
          .unconfirmedCount = 1},
         "Some locations were only partly removed or could not be confirmed. Their size is excluded from the deleted "
         "total. See details below."},
        {{.deletedCount = 2, .requestedCount = 4, .waitingApps = 1, .stopped = true},
         "Cleanup stopped. Items not yet started were left alone, and files already deleted can’t be restored."},
        {{.deletedCount = 2, .requestedCount = 4, .waitingApps = 1, .cleanedApps = 2},
         "Cleanup finished. Files for skipped or still-open apps were kept. See details below."},
        {{.deletedCount = 4, .requestedCount = 5, .cleanedApps = 1},
         "Every app quit and its files were cleaned. 1 item stayed where it was."},
        {{.deletedCount = 3, .requestedCount = 5, .cleanedApps = 1},
         "Every app quit and its files were cleaned. 2 items stayed where they were."},
        {{.deletedCount = 5, .requestedCount = 5, .cleanedApps = 1}, "Every app quit and its files were cleaned."},
        {{.deletedCount = 4, .requestedCount = 5}, "1 of 5 items stayed where they were. " + confirmed},
        // Counts inside these sentences keep plain digits.
        {{.deletedCount = 1, .requestedCount = 1235}, "1234 of 1235 items stayed where they were. " + confirmed},
    };
    for (const auto& test : cases) EXPECT_EQ(test.copy.detail(), test.detail);
}

TEST(HomeResultTexts, ReasonTitles) {
    struct Case {
        std::int64_t count;
        Reason reason;
        const char* title;
    };
    // The count picks both noun and verb, as in "wasn't" against "weren't", and zero goes with the
    // plural. The figure itself is written without grouping, as 1234 shows.
    const Case cases[] = {
        {1, Reason::changed, "1 item changed or wasn’t ready"},
        {2, Reason::changed, "2 items changed or weren’t ready"},
        {0, Reason::changed, "0 items changed or weren’t ready"},
        {1, Reason::failed, "1 item couldn’t be deleted"},
        {3, Reason::unconfirmed, "3 items couldn’t be confirmed as removed"},
        {7, Reason::stopped, "7 items left alone when cleanup stopped"},
        {1234, Reason::failed, "1234 items couldn’t be deleted"},
    };
    for (const auto& test : cases) EXPECT_EQ(HomeCleanupFinishedCopy::reasonTitle(test.count, test.reason), test.title);
}

TEST(HomeResultTexts, QuitProgressTitlesAndBackgroundNote) {
    using HomeQuitCopy::progressTitle;
    // The arguments are the apps asked, those still open, and the seconds since asking.
    const std::vector<std::string> three{"Notes", "Mail", "Safari"};
    // The title turns from asking to waiting somewhere between 0.3 and 0.6 seconds; the test does
    // not fix the exact moment.
    EXPECT_EQ(progressTitle(three, three, 0.3), "Asking 3 apps to quit…");
    EXPECT_EQ(progressTitle(three, three, 0.6), "Waiting for 3 apps to quit…");
    // Two apps were asked but one is left, so the title names that one and gives no count.
    EXPECT_EQ(progressTitle({"Notes", "Mail"}, {"Mail"}, 2), "Waiting for Mail…");
    EXPECT_EQ(progressTitle({"Notes"}, {"Notes"}, 0.1), "Asking Notes to quit…");
    // An empty second list means the apps have quit, and the elapsed time no longer matters. A
    // single app is named, several are counted.
    EXPECT_EQ(progressTitle({"Notes"}, {}, 1), "Notes quit");
    EXPECT_EQ(progressTitle(three, {}, 1), "All 3 apps quit");
    EXPECT_EQ(HomeQuitCopy::backgroundNote(1), "1 system and background app stays open");
    EXPECT_EQ(HomeQuitCopy::backgroundNote(4), "4 system and background apps stay open");
    EXPECT_EQ(HomeQuitCopy::backgroundNote(1200), "1200 system and background apps stay open");
}

// Review list

struct Review {
    // What the scan and the selection supply; the state below holds what the user sets in the
    // view, such as filter, search and sort order.
    CleanupReviewInputs inputs;
    CleanupReviewState state;
    // Builds a new model on each call, so a test can change inputs or state between two assertions
    // and see the effect in the next one.
    CleanupReviewModel model() const { return CleanupReviewModel(inputs, state); }
};

JunkCandidate located(std::string path, std::int64_t size, JunkCategory category, std::string owner) {
    JunkCandidate made = candidate(std::move(path), size, category);
    made.owner = std::move(owner);
    return made;
}

// A location that becomes cleanable once its app has quit. The app identifier is the same for
// every location made here; tests tell them apart by path and owner.
JunkCandidate quitToClean(std::string path, std::int64_t size, std::string owner) {
    JunkCandidate made = located(std::move(path), size, JunkCategory::applications, std::move(owner));
    made.canReview = false;
    made.appsToQuit = {"com.example.app"};
    return made;
}

// Keeps the order of the list, so comparing the result checks sorting as well as membership.
std::vector<std::string> ids(const std::vector<const JunkCandidate*>& candidates) {
    std::vector<std::string> paths;
    for (const JunkCandidate* each : candidates) paths.push_back(each->id());
    return paths;
}

TEST(CleanupReview, FiltersByCategorySegmentAndTextInAnyCase) {
    Review review;
    // The sizes grow from first to last, so the default order, largest first, is the reverse of
    // the input.
    review.inputs.candidates = {located("/h/Library/Logs/a", 10, JunkCategory::user, "Diagnostics"),
                                located("/h/Library/Caches/b", 20, JunkCategory::browser, "Browser"),
                                quitToClean("/h/Library/Caches/c", 30, "Editor")};
    struct Case {
        CleanupReviewState state;
        std::vector<std::string> visible;
    };
    // The third location is found by "editor" through its owner: its path does not contain the
    // word and its category is applications. The needsAttention filter shows it too, since it
    // cannot be cleaned before a quit.
    const Case cases[] = {
        {{}, {"/h/Library/Caches/c", "/h/Library/Caches/b", "/h/Library/Logs/a"}},
        {{.query = "logs"}, {"/h/Library/Logs/a"}},  // the category label and the path
        {{.query = "BROWSER"}, {"/h/Library/Caches/b"}},
        {{.query = "editor"}, {"/h/Library/Caches/c"}},
        {{.filter = CleanupReviewState::ready}, {"/h/Library/Caches/b", "/h/Library/Logs/a"}},
        {{.filter = CleanupReviewState::needsAttention}, {"/h/Library/Caches/c"}},
        {{.activeCategory = JunkCategory::user}, {"/h/Library/Logs/a"}},
        {{.query = "nothing like it"}, {}},
    };
    for (const auto& test : cases) {
        // The whole state is replaced, so a filter or query from one case cannot leak into the
        // next.
        review.state = test.state;
        EXPECT_EQ(ids(review.model().visibleCandidates()), test.visible) << test.state.query;
    }
}

TEST(CleanupReview, OrdersBySizeOrNameWithPathsBreakingTies) {
    Review review;
    JunkCandidate shared = located("/z/shared", 100, JunkCategory::user, "App 10");
    // The 500 shared bytes exceed the size of 100, and the difference is held at 0 instead of
    // going negative. That puts this location last by size.
    shared.sharedBytes = 500;  // counts as 0
    review.inputs.candidates = {shared, located("/b/same", 40, JunkCategory::user, "App 2"),
                                located("/a/same", 40, JunkCategory::user, "App 2"),
                                located("/c/big", 90, JunkCategory::user, "app 1")};
    EXPECT_EQ(ids(review.model().visibleCandidates()),
              (std::vector<std::string>{"/c/big", "/a/same", "/b/same", "/z/shared"}));
    // By name the order comes out the same, which shows that letter case is ignored and digits
    // compare as numbers: app 1, App 2, App 10. A plain string comparison would put App 10 before
    // App 2 and the lower-case name last.
    review.state.sortByName = true;
    EXPECT_EQ(ids(review.model().visibleCandidates()),
              (std::vector<std::string>{"/c/big", "/a/same", "/b/same", "/z/shared"}));

    // A result's shared locations open in the same order and list their identifiers in theirs, worked out once; two
    // locations at one path keep the order they came in.
    review.inputs.candidates.insert(review.inputs.candidates.begin() + 1,
                                    located("/a/same", 40, JunkCategory::browser, "App 3"));
    review.state.sortByName = false;
    // The owner is added to the line because two locations now share the path /a/same and could
    // not be told apart without it.
    const auto named = [](const std::vector<const JunkCandidate*>& candidates) {
        std::vector<std::string> lines;
        for (const JunkCandidate* each : candidates) lines.push_back(each->id() + " " + each->owner);
        return lines;
    };
    const auto locations = CleanupReviewLocations::of(review.inputs.candidates);
    EXPECT_EQ(named(locations->opening), named(review.model().visibleCandidates()));
    // App 3 was inserted at index 1, ahead of the App 2 location with the same path and the same
    // 40 bytes, so it must come first wherever the two meet.
    EXPECT_EQ(named(locations->opening), (std::vector<std::string>{"/c/big app 1", "/a/same App 3", "/a/same App 2",
                                                                   "/b/same App 2", "/z/shared App 10"}));
    // This list is ordered by identifier, so /c/big moves behind the /a and /b locations although
    // it is the largest.
    EXPECT_EQ(named(locations->byID), (std::vector<std::string>{"/a/same App 3", "/a/same App 2", "/b/same App 2",
                                                                "/c/big app 1", "/z/shared App 10"}));
}

TEST(CleanupReview, SelectVisibleTouchesOnlyVisibleReadyLocations) {
    Review review;
    const auto quit = quitToClean("/q", 30, "Editor");
    review.inputs.candidates = {located("/u1", 10, JunkCategory::user, "A"),
                                located("/u2", 10, JunkCategory::user, "B"),
                                located("/b1", 10, JunkCategory::browser, "C"), quit};
    review.inputs.checkedCategories = {JunkCategory::user, JunkCategory::browser};
    // Chosen in a category that the first view hides, to show that actions on the visible rows
    // leave it alone.
    review.inputs.selected = {"/b1"};
    review.state.activeCategory = JunkCategory::user;
    // The box judges just the visible ready rows, so it is empty even though /b1 is chosen.
    EXPECT_EQ(review.model().selectionSymbol(), "square");
    EXPECT_EQ(review.model().selectionValue(), "None selected");
    // Adds /u1 and /u2 to the choice and returns the full new set, with the hidden /b1 still in
    // it.
    review.inputs.selected = review.model().toggledVisibleReady();
    EXPECT_EQ(review.inputs.selected, (std::set<std::string>{"/u1", "/u2", "/b1"}));
    EXPECT_EQ(review.model().selectionSymbol(), "checkmark.square.fill");

    review.state.activeCategory = JunkCategory::browser;
    // With the browser category shown, /u1 and /u2 are the two chosen locations outside the view.
    EXPECT_EQ(review.model().hiddenSelectedCount(), 2);
    EXPECT_EQ(review.model().footerHint(),
              "Permanently deletes selected files. Cannot be undone. 2 selected outside this view.");

    review.state.activeCategory.reset();
    // With no category set, three ready locations are visible and two of them are still chosen,
    // which gives the mixed state.
    review.inputs.selected.erase("/u2");
    EXPECT_EQ(review.model().selectionSymbol(), "minus.square.fill");
    EXPECT_EQ(review.model().selectionValue(), "Some selected");

    // /q is in the selection although its app must quit first, so it is not one of the ready rows
    // the toggle acts on. The toggle clears the other three and leaves /q behind.
    review.inputs.selected = {"/u1", "/u2", "/b1", "/q"};
    review.inputs.selected = review.model().toggledVisibleReady();  // every visible ready one was chosen
    EXPECT_EQ(review.inputs.selected, (std::set<std::string>{"/q"}));
    EXPECT_TRUE(review.model().selectedReady().empty()) << "a quit location counts only once its quit is planned";
    // Naming the location here marks its quit as planned, and the choice made earlier now counts
    // without being made again.
    review.inputs.eligibleQuitIDs = {"/q"};
    EXPECT_EQ(ids(review.model().selectedReady()), (std::vector<std::string>{"/q"}));

    review.inputs.needsRescan = true;
    EXPECT_FALSE(review.model().selectionBoxEnabled());
    // Once a rescan is needed the selection is frozen: asking for /u1 to be chosen returns the set
    // unchanged, still just /q.
    EXPECT_EQ(review.model().settingSelected(review.inputs.candidates[0], true), review.inputs.selected);
}

TEST(CleanupReview, EmptyTextsRailSegmentsAndSummary) {
    Review review;
    // With no category active an empty list is put down to the search. With an unchecked category
    // active the text says instead that the category was not fully checked.
    EXPECT_EQ(review.model().emptyText(), "No matching locations. Try another app, category or path.");
    EXPECT_EQ(review.model().selectionSymbol(), "square");
    EXPECT_FALSE(review.model().selectionBoxEnabled());
    review.state.activeCategory = JunkCategory::editor;
    EXPECT_EQ(review.model().emptyText(),
              "This category was not fully checked. Return to the cleanup plan and scan this category.");

    review.state = {};
    review.inputs.checkedCategories = {JunkCategory::user};
    const auto empty = review.model().railItems();
    // The first entry stands for everything and the other six for single categories, in a fixed
    // order that the indexes below rely on.
    ASSERT_EQ(empty.size(), 7u);
    EXPECT_EQ(empty[0].label, "All temporary files");
    EXPECT_EQ(empty[0].status, "Nothing selected");
    EXPECT_EQ(empty[2].label, "Logs & reports");
    // A checked category with nothing in it shows a size of zero, whereas an unchecked one shows
    // no size at all. The two must stay distinct, since the second says nothing about what is on
    // the disk.
    EXPECT_EQ(empty[2].size, bytes(0));
    EXPECT_EQ(empty[1].status, "Not checked");
    EXPECT_EQ(empty[1].size, std::nullopt);
    EXPECT_EQ(review.model().segments()[2].count, 0);

    JunkCandidate partial = located("/p", 1000, JunkCategory::user, "Logs");
    // An incomplete scan makes this location need attention and turns the summary total into a
    // lower bound.
    partial.scanPartial = true;
    review.inputs.candidates = {partial, located("/r", 200, JunkCategory::user, "Logs"),
                                quitToClean("/q", 500, "Editor")};
    review.inputs.selected = {"/r"};
    review.state = {.query = "logs", .activeCategory = JunkCategory::user};
    const auto segments = review.model().segments();
    // The segment counts ignore both the query and the active category: all three locations are
    // counted although /q belongs to another category. /r is the ready one; /p and /q need
    // attention.
    EXPECT_EQ((std::vector<std::int64_t>{segments[0].count, segments[1].count, segments[2].count}),
              (std::vector<std::int64_t>{3, 1, 2}));
    // 1000, 200 and 500 add up to 1700, shown with ≥ because /p was only partly scanned. The total
    // covers the whole result too, not the current view.
    EXPECT_EQ(review.model().summaryTotal(), "≥ " + bytes(1700));
    EXPECT_EQ(review.model().summaryCountLine(), "Temporary files · 3 locations");
    EXPECT_EQ(review.model().railItems()[2].status, "1 selected");
}

TEST(CleanupReview, RowsSayWhyALocationWaitsAndOfferItsLinks) {
    Review review;
    JunkCandidate running = located("/running", 10, JunkCategory::browser, "Browser");
    // A running owner does not block this location: it stays ready and selectable and just gains a
    // link to quit the app and scan again.
    running.runningOwnerBundleIDs = {"com.example.browser"};
    // Nothing would be freed here, so the row cannot be selected, yet it keeps the ready tone.
    JunkCandidate zero = located("/zero", 0, JunkCategory::user, "Logs");
    JunkCandidate tools = located("/tools", 10, JunkCategory::developer, "Build");
    tools.canReview = false;
    // Given out of order on purpose; the note lists them as make, zig.
    tools.toolsToClose = {"zig", "make"};
    JunkCandidate partial = located("/partial", 10, JunkCategory::user, "Reports");
    partial.canReview = false;
    partial.scanPartial = true;
    // With no target to recheck, the expected links are a new scan and a review of file access,
    // where the tools and quit rows offer recheck.
    partial.recheckTarget.reset();
    JunkCandidate quit = quitToClean("/quit", 10, "Editor");
    review.inputs.candidates = {running, zero, tools, partial, quit};

    struct Case {
        // A reference to one of the locals above, which have to outlive the table. The same
        // objects are passed to row below, not the copies held in the inputs.
        const JunkCandidate& candidate;
        const char* status;
        bool readyTone;
        bool selectable;
        std::vector<CleanupReviewLink> links;
    };
    using L = CleanupReviewLink;
    const Case cases[] = {
        {running, "Ready", true, true, {L::quitAndRescan}},
        {zero, "Needs a check", true, false, {}},
        {tools, "Close tools", false, false, {L::recheck}},
        {partial, "Check access", false, false, {L::scanAgain, L::reviewFileAccess}},
        {quit, "Editor is open", false, false, {L::recheck}},
    };
    for (const auto& test : cases) {
        const auto shown = review.model().row(test.candidate);
        EXPECT_EQ(shown.status, test.status) << shown.id;
        EXPECT_EQ(shown.readyTone, test.readyTone) << shown.id;
        EXPECT_EQ(shown.selectable, test.selectable) << shown.id;
        EXPECT_EQ(shown.links, test.links) << shown.id;
    }
    EXPECT_TRUE(review.model().row(running).showsSaveWorkNote);
    // Each kind of wait has a note of its own: the running owner gets the save-work note, the
    // tools row names what to close, and the quit row explains what happens on cleaning.
    EXPECT_EQ(review.model().row(tools).toolsNote, "Close make, zig and scan again.");
    EXPECT_EQ(review.model().row(quit).quitNote,
              "Sorvel will ask Editor to quit normally when you clean, so you can save open work first.");
    // No separate quit link here, because the app is asked to quit as part of the cleanup.
    EXPECT_FALSE(review.model().row(quit).showsQuitLink);
    // The partial size is shown with a sign but spoken as "at least" in the accessibility label,
    // which must be changed along with it.
    EXPECT_EQ(review.model().row(partial).size, "≥ " + bytes(10));
    EXPECT_EQ(review.model().row(partial).accessibilityLabel,
              "Select Reports, Logs & reports, at least " + bytes(10) + ", Check access");
}

TEST(CleanupReview, FooterCountsTheChosenReadyLocations) {
    Review review;
    review.inputs.candidates = {located("/a", 1000, JunkCategory::user, "A"),
                                located("/b", 2000, JunkCategory::user, "B")};
    EXPECT_EQ(review.model().footerSummary(), "Nothing selected");
    EXPECT_EQ(review.model().footerHint(), "Choose ready items to continue.");
    // Ready locations exist, but nothing is chosen yet, so cleaning stays off.
    EXPECT_FALSE(review.model().cleanEnabled());
    review.inputs.selected = {"/a"};
    EXPECT_EQ(review.model().footerSummary(), bytes(1000) + " selected · 1 location");
    review.inputs.selected = {"/a", "/b"};
    EXPECT_EQ(review.model().footerSummary(), bytes(3000) + " selected · 2 locations");
    EXPECT_EQ(review.model().footerHint(), "Permanently deletes selected files. Cannot be undone.");
    EXPECT_TRUE(review.model().cleanEnabled());
    // The choice of two locations is still there, so Clear remains on offer while cleaning is
    // blocked until the next scan.
    review.inputs.needsRescan = true;
    EXPECT_FALSE(review.model().cleanEnabled());
    EXPECT_TRUE(review.model().showsClear());
}

// Finished view

CleanupEntryOutcome entry(std::string path, CleanupStatus status, std::int64_t size = 0) {
    return CleanupEntryOutcome{FileURL(std::move(path), false), status, "message", size};
}

// The order of the arguments differs from leftAloneApp: the retry flag comes second here and last
// there. Both flags are bool, so a mix-up would still compile.
HomeLeftAloneApp app(std::string name, bool canRetry, bool skipped = false, std::int64_t size = 1000) {
    return home_testing::leftAloneApp(std::move(name), size, skipped, canRetry);
}

TEST(HomeFinished, EyebrowHeadlineBadgeAndChipsByOutcome) {
    using S = CleanupStatus;
    // A thousand deleted items are counted in plain digits, as every count of this view is.
    std::vector<CleanupEntryOutcome> thousand;
    // A thousand entries of one byte each, so the same case also expects a total of 1000 bytes in
    // its headline.
    for (int i = 0; i < 1000; ++i) thousand.push_back(entry("/t" + std::to_string(i), S::deleted, 1));
    struct Case {
        std::vector<CleanupEntryOutcome> entries;
        const char* eyebrow;
        std::string headline;
        bool amber;
        std::vector<std::string> chips;
    };
    // The status words follow what was really deleted. A cancelled entry gives CLEANUP STOPPED
    // when something else was deleted and NOTHING DELETED when nothing was. An unconfirmed entry
    // counts as not deleted but still changes the headline to "may have been deleted". Sizes of 0
    // and -4 add up to no positive amount, so that headline names no size.
    const Case cases[] = {
        {{}, "NOTHING DELETED", "Nothing was deleted", true, {"0 items deleted"}},
        {{entry("/a", S::deleted, 0), entry("/b", S::deleted, -4)},
         "CLEANUP FINISHED",
         "Permanently deleted",
         false,
         {"2 items deleted"}},
        {{entry("/a", S::deleted, 5000), entry("/b", S::cancelled)},
         "CLEANUP STOPPED",
         "Deleted about " + bytes(5000) + " of files",
         false,
         {"1 item deleted", "1 item need attention"}},
        {{entry("/a", S::cancelled), entry("/b", S::cancelled)},
         "NOTHING DELETED",
         "Nothing was deleted",
         true,
         {"0 items deleted", "2 items need attention"}},
        {{entry("/a", S::unconfirmed), entry("/b", S::blocked)},
         "CLEANUP PARTLY COMPLETED",
         "Some files may have been deleted",
         true,
         {"0 items deleted", "2 items need attention"}},
        {thousand, "CLEANUP FINISHED", "Deleted about " + bytes(1000) + " of files", false, {"1000 items deleted"}},
    };
    // Passed for both app lists, so no app chip joins the counts being checked.
    const std::vector<HomeLeftAloneApp> none;
    for (const auto& test : cases) {
        const CleanupOutcome outcome{.entries = test.entries};
        const HomeCleanupFinishedModel model(outcome, none, none);
        EXPECT_EQ(model.eyebrow(), test.eyebrow);
        EXPECT_EQ(model.headline(), test.headline);
        EXPECT_EQ(model.amberBadge(), test.amber);
        std::vector<std::string> chips;
        for (const auto& chip : model.chips()) chips.push_back(chip.text);
        EXPECT_EQ(chips, test.chips);
    }
}

TEST(HomeFinished, ReasonGroupsInOrderShowSixAndCountTheRest) {
    using S = CleanupStatus;
    // The stopped and unconfirmed entries come first in the input, yet their groups are expected
    // last: the order of groups is fixed and does not follow the entries.
    CleanupOutcome outcome{
        .entries = {entry("/x", S::deleted, 10), entry("/c1", S::cancelled), entry("/u1", S::unconfirmed)}};
    // Seven failures are one more than a group shows and six blocked entries are exactly as many.
    // So the first gives "and 1 more" and the second has no such line.
    for (int i = 0; i < 7; ++i) outcome.entries.push_back(entry("/f" + std::to_string(i), S::failed));
    for (int i = 0; i < 6; ++i) outcome.entries.push_back(entry("/b" + std::to_string(i), S::blocked));
    const std::vector<HomeLeftAloneApp> none;
    const HomeCleanupFinishedModel model(outcome, none, none);
    const auto groups = model.reasonGroups();
    ASSERT_EQ(groups.size(), 4u);
    EXPECT_EQ(groups[0].label, "Changed");
    // Blocked entries are the ones reported under this label.
    EXPECT_EQ(groups[0].title, "6 items changed or weren’t ready");
    EXPECT_EQ(groups[0].shown.size(), 6u);
    EXPECT_EQ(groups[0].more, std::nullopt);
    EXPECT_EQ(groups[1].label, "Not deleted");
    EXPECT_EQ(groups[1].shown.size(), 6u);
    EXPECT_EQ(groups[1].more, "and 1 more");
    EXPECT_EQ(groups[2].label, "Unconfirmed");
    EXPECT_FALSE(groups[2].amber);
    EXPECT_EQ(groups[3].label, "Stopped");
    EXPECT_EQ(groups[3].explanation, "These were never started, so they’re unchanged.");
    // One cancelled, one unconfirmed, seven failed and six blocked make 15; the deleted /x is left
    // out and is found in deletedEntries.
    EXPECT_EQ(model.stayedHeader(), "Details for 15 items not confirmed deleted");
    EXPECT_FALSE(model.stayedOpensExpanded());
    EXPECT_EQ(model.deletedEntries().size(), 1u);
}

TEST(HomeFinished, AppChipsSectionAndActions) {
    const CleanupOutcome outcome{.entries = {entry("/a", CleanupStatus::deleted, 10)}};
    const std::vector<HomeLeftAloneApp> none;
    const std::vector<HomeLeftAloneApp> cleaned{app("Notes", true)};

    const HomeCleanupFinishedModel onlyCleaned(outcome, none, cleaned);
    EXPECT_TRUE(onlyCleaned.showsApps(true));
    // The app has already quit and been cleaned, so its retry flag brings up no action.
    EXPECT_EQ(onlyCleaned.appsActions(), HomeAppsActions::none);
    EXPECT_EQ(onlyCleaned.appsSentence(), "You can reopen them now. Their caches rebuild as needed.");
    EXPECT_EQ(onlyCleaned.appChips()[0].status, "Quit · cleaned");
    // The letter in front tells the list the chip came from. An app can stand in both lists, and
    // its bare identifier would then occur twice.
    EXPECT_EQ(onlyCleaned.appChips()[0].id, "c" + cleaned[0].id.uuidString());

    const std::vector<HomeLeftAloneApp> never{app("Finder", false)};
    const HomeCleanupFinishedModel neverAsked(outcome, never, none);
    EXPECT_EQ(neverAsked.appChips()[0].status, "Sorvel doesn’t quit this");
    // An app that may not be quit cannot be retried, which leaves "not now" as the one action.
    // Without an app to retry, the section is not shown for the same argument that shows it above.
    EXPECT_EQ(neverAsked.appsActions(), HomeAppsActions::notNowOnly);
    EXPECT_EQ(neverAsked.appsSentence(), "You can reopen them now. Their caches rebuild as needed.");
    EXPECT_FALSE(neverAsked.showsApps(true));

    const std::vector<HomeLeftAloneApp> waiting{app("Mail", true, true, 2000), app("Safari", true, false, 3000)};
    const HomeCleanupFinishedModel retry(outcome, waiting, waiting);  // the same apps in both lists
    EXPECT_EQ(retry.appsActions(), HomeAppsActions::both);
    EXPECT_EQ(retry.appChips().size(), 4u);
    // The two cleaned chips come first, so the apps left alone start at index 2.
    EXPECT_EQ(retry.appChips()[2].status, "Skipped · files kept");
    EXPECT_EQ(retry.appChips()[3].status, "Still open");
    // Follows the chip with the deleted count. Both apps left alone are counted, and their 2000
    // and 3000 bytes are added up as kept.
    EXPECT_EQ(retry.chips()[1].text, "2 apps skipped · " + bytes(5000) + " kept");
    EXPECT_EQ(retry.appsSentence(), "Apps rebuild their caches while they run, so Sorvel only cleans them once they "
                                    "are closed. Save your work first.");

    // Eight entries just fit and need no toggle; the ninth brings it up. The collapsed view then
    // shows eight and the expanded one nine. The copies in a list share one identifier, which does
    // no harm here as just their number counts.
    std::vector<HomeLeftAloneApp> eight(8, app("App", true)), nine(9, app("App", true));
    EXPECT_EQ(HomeCleanupFinishedModel(outcome, eight, none).gridToggleTitle(false), std::nullopt);
    const HomeCleanupFinishedModel many(outcome, nine, none);
    EXPECT_EQ(many.visibleAppChips(false).size(), 8u);
    EXPECT_EQ(many.gridToggleTitle(false), "Show all 9 entries");
    EXPECT_EQ(many.visibleAppChips(true).size(), 9u);
    EXPECT_EQ(many.gridToggleTitle(true), "Show fewer");
}

// Overview header

TEST(OverviewHeader, CapacityTextsAndRunningLow) {
    struct Case {
        std::optional<SorvelStorageStatus> status;
        bool low;
        double fraction;
        std::string subtitle;
        std::optional<std::string> note;
    };
    // Running low means less than a tenth available: 99 of 1000 is low, exactly 100 is not. The
    // fraction is the used share, so 901 of 1000 gives 0.901. A capacity of 0 gives 0 in place of
    // a division, and 300 available of 100 gives 0 because the used amount is not allowed below
    // zero. Without a status there is no note at all.
    const Case cases[] = {
        {SorvelStorageStatus{"Disk", 1000, 99}, true, 0.901,
         "Disk is almost full. Find what’s taking up space, then choose what goes.",
         bytes(99) + " available · running low"},
        {SorvelStorageStatus{"Disk", 1000, 100}, false, 0.9,
         "Find what’s taking up space on Disk. Nothing changes until you choose.", bytes(100) + " available"},
        {SorvelStorageStatus{"Disk", 0, 0}, false, 0,
         "Find what’s taking up space on Disk. Nothing changes until you choose.", bytes(0) + " available"},
        {SorvelStorageStatus{"Disk", 100, 300}, false, 0,
         "Find what’s taking up space on Disk. Nothing changes until you choose.", bytes(300) + " available"},
        {std::nullopt, false, 0,
         "Storage capacity is currently unavailable. You can still run a focused temporary-file scan.", std::nullopt},
    };
    for (const auto& test : cases) {
        const OverviewHeader header(test.status);
        EXPECT_EQ(header.runningLow(), test.low);
        // Compared with a tolerance because a value such as 0.901 has no exact binary form.
        EXPECT_NEAR(header.filledFraction(), test.fraction, 1e-9);
        EXPECT_EQ(header.subtitle(), test.subtitle);
        EXPECT_EQ(header.note(), test.note);
    }
    // 100 less 300 would be -200; the used amount is held at 0.
    EXPECT_EQ(OverviewHeader(SorvelStorageStatus{"Disk", 100, 300}).used(), 0);
    EXPECT_EQ(OverviewHeader(std::nullopt).usedText(), "Capacity unavailable");
    EXPECT_EQ(OverviewHeader(std::nullopt).accessibilityLabel(), "Storage capacity unavailable");
    EXPECT_EQ(OverviewHeader(SorvelStorageStatus{"Disk", 1000, 99}).accessibilityLabel(),
              bytes(99) + " available of " + bytes(1000) + " on Disk");
    EXPECT_EQ(OverviewHeader(SorvelStorageStatus{"Disk", 1000, 99}).totalText(), bytes(1000) + " total");
}

TEST(OverviewHeader, LayoutNumbersScopeAndDuplicates) {
    // 980 still counts as narrow and 981 as wide. An unknown width takes the wide padding.
    EXPECT_EQ(OverviewHeader::horizontalPadding(980), 22);
    EXPECT_EQ(OverviewHeader::horizontalPadding(981), 30);
    EXPECT_EQ(OverviewHeader::horizontalPadding(std::nullopt), 30);
    // A height of 800 gives 730, which is 70 less. At 400 the same step would give 330, but 360 is
    // expected, so small heights do not shrink by the same amount.
    EXPECT_EQ(OverviewHeader::reviewHeight(400), 360);
    EXPECT_EQ(OverviewHeader::reviewHeight(800), 730);
    EXPECT_EQ(OverviewHeader::scopeName(std::nullopt), "the scanned folder");
    EXPECT_EQ(OverviewHeader::scopeName(FileURL("/home/ann/Projects", true)), "Projects");

    // The sizes differ within one group, so the summary has to add up real sizes and cannot
    // multiply one size by a count.
    FileIdentity small, large;
    small.size = 100;
    large.size = 900;
    const DuplicateGroup group{.id = "group",
                               .files = {DuplicateFile(FileURL("/k", false), small),
                                         DuplicateFile(FileURL("/x", false), small),
                                         DuplicateFile(FileURL("/y", false), large)}};
    const auto summary = OverviewHeader::duplicatesSummary(DuplicateAnalysisState::completed, {group}, "Projects");
    ASSERT_TRUE(summary);
    // The three files hold 1100 bytes. One copy of 100 is left out as the one that stays, which
    // gives 1000 bytes in 2 files.
    EXPECT_EQ(*summary, (HomeToolSummary{1000, 2, "Projects"}));
    // Unfinished or failed states give no summary even though a group is at hand, since its
    // figures could not be taken as complete.
    for (auto state : {DuplicateAnalysisState::running, DuplicateAnalysisState::cancelled,
                       DuplicateAnalysisState::failed, DuplicateAnalysisState::notStarted}) {
        EXPECT_EQ(OverviewHeader::duplicatesSummary(state, {group}, "Projects"), std::nullopt);
    }
}

TEST(CleanupReviewModel, TheWalkBesideTheSelectionCountsAsLookingEachLocationUp) {
    CleanupReviewInputs inputs;
    // The paths are out of order on purpose, so the index by identifier differs from the order of
    // the candidates.
    for (const char* path : {"/h/b", "/h/a", "/h/d", "/h/c", "/h/e"}) {
        JunkCandidate candidate;
        candidate.url = FileURL(path, true);
        candidate.bytes = 10;
        candidate.canReview = true;
        candidate.recognizedJunk = true;
        inputs.candidates.push_back(candidate);
    }
    const CleanupReviewState state;
    // Built once before the loop. It depends on the candidates and not on the selection, so it
    // stays valid while the selection changes below.
    const auto byID = CleanupReviewModel::byIdentifier(inputs);
    // The selections try the ends of a walk through two sorted lists: none, one at the start, and
    // /h/e with identifiers that sort before and after every location. Then follow all five, and
    // one identifier that matches none. Identifiers without a location must be passed over without
    // losing the place.
    for (const std::set<std::string>& selected : std::vector<std::set<std::string>>{
             {}, {"/h/a"}, {"/h/e", "/h/0", "/h/z"}, {"/h/a", "/h/b", "/h/c", "/h/d", "/h/e"}, {"/other"}}) {
        inputs.selected = selected;
        const CleanupReviewModel looked(inputs, state);
        // Takes the visible list and the index from outside, where the first model works them out
        // or looks them up itself. Both must give the same answers.
        const CleanupReviewModel walked(inputs, state, looked.visibleCandidates(), &byID);
        EXPECT_EQ(walked.selectedReady(), looked.selectedReady());
        EXPECT_EQ(walked.railItems(), looked.railItems());
        EXPECT_EQ(walked.footerSummary(), looked.footerSummary());
        EXPECT_EQ(walked.selectionSymbol(), looked.selectionSymbol());
    }
}

// Totals adjusted location by location, through ticks, select-visible under a filter and select-all, come out as
// a count from scratch does at every step.
TEST(CleanupReviewTally, AdjustedTotalsMatchACountFromScratch) {
    CleanupReviewInputs inputs;
    const JunkCategory kinds[] = {JunkCategory::applications, JunkCategory::browser, JunkCategory::developer};
    for (int index = 0; index < 40; ++index) {
        const std::string path = "/h/loc" + std::to_string(index);
        // Indexes 3, 10, 17, 24, 31 and 38 wait for a quit. The rest grow by 1000 bytes per index,
        // so loc0 has none, and the three categories take turns.
        JunkCandidate made = index % 7 == 3 ? quitToClean(path, 100 + index, "App")
                                            : located(path, 1000 * index, kinds[index % 3], "Owner");
        if (index % 5 == 1) made.canReview = false;  // needs a check
        if (index % 11 == 2) made.scanPartial = true;
        inputs.candidates.push_back(std::move(made));
    }
    // Just two of the six quit locations are planned, so the tally has to tell an eligible one
    // from the others.
    inputs.eligibleQuitIDs = {"/h/loc3", "/h/loc17"};
    // A mixed start: an identifier with no location, loc0 with zero bytes, loc3 whose quit is
    // planned, and loc10 whose quit is not.
    inputs.selected = {"/elsewhere", "/h/loc0", "/h/loc3", "/h/loc10"};
    // The states cover no filter, a segment, a category and a text; "loc1" matches loc1 and loc10
    // to loc19.
    const CleanupReviewState states[] = {
        {},
        {.filter = CleanupReviewState::ready},
        {.activeCategory = JunkCategory::browser},
        {.query = "loc1"},
    };
    const auto byID = CleanupReviewModel::byIdentifier(inputs);
    // A fixed seed repeats the same 300 steps on each run, so the step number in a failure is
    // enough to find it again.
    std::mt19937 random(67);
    const CleanupReviewState* state = &states[0];
    auto visible = CleanupReviewModel(inputs, *state).visibleCandidates();
    CleanupReviewTally tally(inputs, visible, &byID);
    // The visible pointers point into the candidates vector, so the distance from its start is the
    // index. The vector must not grow or be reordered after this point.
    const auto indexOf = [&](const JunkCandidate* each) {
        return static_cast<std::size_t>(each - inputs.candidates.data());
    };
    for (int step = 0; step < 300; ++step) {
        std::vector<std::size_t> changed;
        // Filter change, select-visible and select-all each take one value in eight; the other
        // five are single ticks.
        switch (random() % 8) {
        case 0: {  // another filter: only the visible sums are counted again
            state = &states[random() % std::size(states)];
            visible = CleanupReviewModel(inputs, *state).visibleCandidates();
            // The selection is untouched here, so the list of changed locations stays empty.
            tally.setVisible(inputs, visible);
            break;
        }
        case 1: {  // select-visible
            // This model reads the tally itself, which must therefore match the inputs at the
            // start of the step.
            const CleanupReviewModel model(inputs, *state, visible, &byID, &tally);
            inputs.selected = model.toggledVisibleReady();
            // Every visible location is reported, also those whose tick did not change, so setting
            // a location to the state it already has must leave the totals alone.
            for (const JunkCandidate* each : visible) changed.push_back(indexOf(each));
            break;
        }
        case 2: {  // select-all, or none
            const bool on = random() % 2 == 0;
            for (const auto& each : inputs.candidates) {
                if (on) {
                    inputs.selected.insert(each.id());
                } else {
                    // Removes the locations one by one instead of clearing the set, so an
                    // identifier without a location is not touched.
                    inputs.selected.erase(each.id());
                }
                changed.push_back(indexOf(&each));
            }
            break;
        }
        default: {  // a tick
            const std::size_t index = random() % inputs.candidates.size();
            const std::string& id = inputs.candidates[index].id();
            // erase returns how many entries it removed; 0 means the location was not chosen, so
            // it is added.
            if (!inputs.selected.erase(id)) inputs.selected.insert(id);
            changed.push_back(index);
        }
        }
        // Runs after the switch, when the selection is final. Each changed location is given its
        // present state, not the difference.
        for (const std::size_t index : changed)
            tally.set(inputs, index, inputs.selected.count(inputs.candidates[index].id()) != 0);
        // Built without the index, so it is a count independent of the adjusted one.
        const CleanupReviewTally counted(inputs, visible);
        // Stops at the first step that differs, because later steps build on the same tally and
        // would just repeat the error.
        ASSERT_EQ(tally, counted) << "step " << step;
        // One model reads its figures from the tally and the other works them out from the inputs.
        // Comparing their texts as well shows that the tally is read correctly, not just kept
        // correctly.
        const CleanupReviewModel adjusted(inputs, *state, visible, &byID, &tally);
        const CleanupReviewModel recounted(inputs, *state);
        ASSERT_EQ(adjusted.railItems(), recounted.railItems()) << "step " << step;
        ASSERT_EQ(adjusted.footerSummary(), recounted.footerSummary()) << "step " << step;
        ASSERT_EQ(adjusted.footerHint(), recounted.footerHint()) << "step " << step;
        ASSERT_EQ(adjusted.selectionSymbol(), recounted.selectionSymbol()) << "step " << step;
        ASSERT_EQ(adjusted.selectedReady(), recounted.selectedReady()) << "step " << step;
    }
}

}  // namespace review_model_tests
}  // namespace sorvel
