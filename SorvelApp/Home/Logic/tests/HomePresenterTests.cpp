/*
 * Checks how facts about a scan, a cleanup and the user's selection become the state, figures and
 * wording of the Home screen. Each test fills in facts or flags, changes a few fields, and asks a
 * presenter, or a text helper built on one, what would be shown. The state is tested first from
 * bare flags and then from real results, since the other choices depend on it. Figures worked out
 * once per result are compared with plain loops over the same locations, to show that both routes
 * agree.
 */
#include "SorvelApp/Home/Logic/Common/HomePresenter.h"
#include "SorvelApp/Home/Logic/Common/HomeReportText.h"
#include "SorvelApp/Home/Logic/Common/HomeCoverageText.h"
#include "SorvelApp/Home/Logic/Common/HomeCardsText.h"
#include "SorvelApp/Home/Logic/tests/HomeTestSupport.h"
#include "platform/SharedFormatters.h"

#include <gtest/gtest.h>

namespace sorvel {
namespace {

using home_testing::candidate;
using home_testing::detailsFacts;
using HomeState = HomePresentationState;

// Several flags can be set at once, and the rows show which one wins. Cleaning beats scanning,
// scanning beats choosing files, choosing with a result beats an outcome, and an outcome beats the
// way the scan ended.
TEST(HomePresentation, StatesFollowTheirPrecedence) {
    using Terminal = HomeScanTerminalState;
    // Rows name only the flags they set and the rest keep their defaults. Designated initializers
    // must follow the order in which the members are declared, so a new flag has to be put in at
    // its own place.
    struct Row {
        HomePresentationFlags flags;
        HomeState expected;
    };
    const Row rows[] = {
        {{}, HomeState::ready},
        {{.cleaning = true, .scanning = true}, HomeState::cleaning},
        {{.scanning = true, .choosing = true, .hasResult = true}, HomeState::searching},
        {{.choosing = true}, HomeState::ready},  // choosing files needs a result
        {{.choosing = true, .hasResult = true, .hasOutcome = true}, HomeState::selection},
        {{.hasResult = true, .terminal = Terminal::failed, .hasOutcome = true}, HomeState::outcome},
        {{.hasResult = true, .terminal = Terminal::cancelled, .hasFindings = true}, HomeState::cancelled},
        {{.terminal = Terminal::failed}, HomeState::failure},
        {{.hasResult = true, .hasFindings = true}, HomeState::results},
        {{.hasResult = true}, HomeState::empty},
    };
    for (const auto& row : rows) {
        // The expected state's name is printed on failure, because the rows carry no description
        // of their own.
        EXPECT_EQ(homePresentationState(row.flags), row.expected) << HomePresentationStates::rawValue(row.expected);
    }
    // Lists each state from the table above. Some share a pose: ready, failure and cancelled all
    // use welcome, so the pose alone does not identify the state.
    const std::pair<HomeState, SorvelMascotPose> poses[] = {
        {HomeState::ready, SorvelMascotPose::welcome},         {HomeState::searching, SorvelMascotPose::searchFiles},
        {HomeState::results, SorvelMascotPose::reviewFiles},   {HomeState::empty, SorvelMascotPose::resting},
        {HomeState::failure, SorvelMascotPose::welcome},       {HomeState::cancelled, SorvelMascotPose::welcome},
        {HomeState::selection, SorvelMascotPose::reviewFiles}, {HomeState::cleaning, SorvelMascotPose::cleaning},
        {HomeState::outcome, SorvelMascotPose::resting},
    };
    for (const auto& [state, pose] : poses) EXPECT_EQ(homeMascotPose(state), pose);
}

// The choice rests on whether the result holds any junk findings, not on whether something can be
// cleaned right now.
TEST(HomePresentation, FindingsDecideBetweenResultsAndEmpty) {
    // An empty list still makes a result, which is why the state is empty and not ready.
    HomeFacts facts = detailsFacts({});
    EXPECT_EQ(HomePresenter(facts).presentationState(), HomeState::empty);
    JunkCandidate blocked = candidate("/blocked", 10);
    blocked.canReview = false;  // still found junk
    facts = detailsFacts({blocked});
    EXPECT_EQ(HomePresenter(facts).presentationState(), HomeState::results);
    JunkCandidate appData = candidate("/data", 10);
    // Having details set, even default ones, keeps a location from counting as a finding. A result
    // with nothing else therefore looks empty.
    appData.details = StorageDetails{};
    facts = detailsFacts({appData});
    EXPECT_EQ(HomePresenter(facts).presentationState(), HomeState::empty);
}

// Goes through the three sources in order: the sum of the locations, a measured total that
// overrides it, and no result at all.
TEST(HomeDerivedValues, FoundBytesPreferTheMeasuredTotal) {
    HomeFacts facts = detailsFacts({candidate("/a", 40), candidate("/b", 2)});
    EXPECT_EQ(HomePresenter(facts).foundBytes(), 42);
    // Zero is a real measurement here and not a missing value: it replaces the sum of 42 instead
    // of falling back to it.
    facts.result->measuredBytes = 0;
    EXPECT_EQ(HomePresenter(facts).foundBytes(), 0);
    facts.result.reset();
    EXPECT_EQ(HomePresenter(facts).foundBytes(), 0);
}

TEST(HomeDerivedValues, DisplayPathReplacesOnlyTheWholeHomeFolder) {
    const HomeFacts facts = detailsFacts({});
    const HomePresenter presenter(facts);
    // The home folder must match from the start of the path, up to a whole folder name and in the
    // same letter case. /home/anna shares the characters but is another folder, and /srv/home/ann
    // has the name in the wrong place.
    const std::pair<std::string, std::string> rows[] = {
        {"/home/ann", "~"},
        {"/home/ann/Library/Caches", "~/Library/Caches"},
        {"/home/anna/Library", "/home/anna/Library"},
        {"/srv/home/ann", "/srv/home/ann"},
        {"/home/Ann/x", "/home/Ann/x"},
    };
    for (const auto& [path, shown] : rows) EXPECT_EQ(presenter.displayPath(FileURL(path)), shown) << path;
}

// A selected location counts if it is ready, or if it waits for an app that the current prompt
// plans to quit. Shared bytes are taken off each location's size before the sizes are added up.
TEST(HomeDerivedValues, QuitItemsTakeSelectedReadyLocationsAndPlannedQuitOnesNetOfSharedBytes) {
    JunkCandidate shared = candidate("/shared", 100);
    // Counts as 100 - 30 = 70 bytes.
    shared.sharedBytes = 30;
    JunkCandidate overShared = candidate("/over", 100);
    // More shared than the location holds: 100 - 150 would be negative and eat into the other
    // sizes, so it counts as 0.
    overShared.sharedBytes = 150;
    JunkCandidate negative = candidate("/negative", 100);
    // A negative shared size is ignored, so this counts as 100 and not 105.
    negative.sharedBytes = -5;
    JunkCandidate quitToClean = candidate("/quit", 50);
    quitToClean.canReview = false;
    quitToClean.appsToQuit = {"com.a"};
    // Same as the location above but for its path, and left out of the prompt below. Being
    // selected is not enough for it to be taken.
    JunkCandidate waiting = quitToClean;
    waiting.url = FileURL("/waiting", true);
    HomeFacts facts = detailsFacts({shared, overShared, negative, quitToClean, waiting, candidate("/unselected", 9)});
    facts.screen->selectedCleanup = {"/shared", "/over", "/negative", "/quit", "/waiting"};
    facts.screen->selection = {"/unselected"};  // the sheet's working selection plays no part
    facts.screen->availableQuitPrompt = HomeQuitPrompt({quitToClean}, {home_testing::runningApp(7, "Alpha", "com.a")});

    const HomePresenter presenter(facts);
    std::vector<std::string> paths;
    for (const JunkCandidate* item : presenter.quitItems()) paths.push_back(item->url.path);
    // The items come in the order of the result's locations. /waiting is missing because the
    // prompt does not plan for it, and /unselected because only selectedCleanup is consulted.
    EXPECT_EQ(paths, (std::vector<std::string>{"/shared", "/over", "/negative", "/quit"}));
    EXPECT_EQ(presenter.quitBytes(), 70 + 0 + 100 + 50);
    ASSERT_EQ(presenter.quitApps().size(), 1u);
    EXPECT_EQ(presenter.quitApps()[0].name, "Alpha");
    // Five paths are selected but four count, so the line follows the items that would really be
    // cleaned and not the size of the selection.
    EXPECT_EQ(HomeCardsText(presenter).selectionCountLine(), "4 locations selected");
}

// The figures made once per result answer as passes over its locations would, whoever made them.
TEST(HomeDerivedValues, ResultFiguresAnswerAsPassesOverTheLocations) {
    JunkCandidate developer = candidate("/dev", 7, JunkCategory::developer);
    JunkCandidate appData = candidate("/data", 11);
    appData.details = StorageDetails{};
    // Neither recognized as junk nor ready for review. It stands for the locations that are found
    // but left for the user to look through.
    JunkCandidate unrecognized = candidate("/look", 13, JunkCategory::browser);
    unrecognized.recognizedJunk = false;
    unrecognized.canReview = false;
    JunkCandidate empty = candidate("/empty", 0);
    JunkCandidate quitToClean = home_testing::waitingFor(candidate("/quit", 17), {"com.a"});
    // Out of path order, a path twice, and paths that are prefixes of each other.
    const std::vector<JunkCandidate> locations{candidate("/b/c", 19),
                                               candidate("/a", 23),
                                               developer,
                                               appData,
                                               unrecognized,
                                               empty,
                                               quitToClean,
                                               candidate("/b", 29),
                                               candidate("/a", 31),
                                               candidate("/a/b", 37, JunkCategory::system)};
    HomeFacts facts = detailsFacts(locations);
    // "/" and "/z" match no location, and /b is left out although /b/c is in. Only exact paths may
    // match, so a lookup that went by prefix would give a different list.
    facts.screen->selectedCleanup = {"/", "/a", "/a/b", "/b/c", "/data", "/dev", "/empty", "/look", "/quit", "/z"};
    const HomeResultFigures figures = HomeResultFigures::of(*facts.result);

    using Found = std::vector<std::pair<std::string, std::int64_t>>;
    // Reduces locations to path and size, so that lists can be compared by content even when they
    // point into different copies of the facts. The size also tells the two /a entries apart, 23
    // and 31.
    const auto found = [](const std::vector<const JunkCandidate*>& some) {
        Found made;
        for (const JunkCandidate* each : some) made.emplace_back(each->url.path, each->bytes);
        return made;
    };
    // The expected lists, gathered by one plain pass in the result's order. They restate each rule
    // on its own, so the prepared figures are not checked against themselves.
    std::vector<const JunkCandidate*> kinds, selected, discovered, browser;
    for (const JunkCandidate& each : facts.result->candidates) {
        // Developer locations and those with details are left out of the kinds, so the two
        // summaries checked below cover different sets.
        if (each.category != JunkCategory::developer && !each.details) kinds.push_back(&each);
        if (each.isCleanupCandidate() && each.canReview && facts.screen->selectedCleanup.count(each.url.path))
            selected.push_back(&each);
        if (each.isDiscoveredJunk()) discovered.push_back(&each);
        if (each.category == JunkCategory::browser && !each.isDiscoveredJunk()) browser.push_back(&each);
    }
    // Makes sure the selection is large enough for the comparison to mean something; two empty
    // lists would also be equal.
    ASSERT_GE(selected.size(), 5u);
    EXPECT_EQ(figures.summary, HomeJunkSummary(facts.result->candidates));
    EXPECT_EQ(figures.kindsSummary, HomeJunkSummary(kinds));
    // All the locations add to this total, including the one with details, the unrecognized one
    // and both /a entries. It comes to 187, to which /empty adds nothing.
    EXPECT_EQ(figures.foundBytes, 19 + 23 + 7 + 11 + 13 + 17 + 29 + 31 + 37);
    // Unlike the list of selected items, these totals run over the whole result and ignore the
    // selection.
    std::int64_t readyBytes = 0, discoveredBytes = 0;
    for (const JunkCandidate& each : facts.result->candidates) {
        if (each.isCleanupCandidate() && each.canReview) readyBytes += each.bytes;
        if (each.isDiscoveredJunk()) discoveredBytes += each.bytes;
    }
    EXPECT_EQ(figures.readyBytes, readyBytes);
    EXPECT_EQ(figures.discoveredBytes, discoveredBytes);
    EXPECT_EQ(figures.kinds.at(JunkCategory::applications).locations, 6);
    EXPECT_EQ(figures.kinds.at(JunkCategory::browser).toLookThrough, static_cast<std::int64_t>(browser.size()));

    // The screen's figures are read in place of the presenter's own; figures of another result never are.
    HomeFacts shown = facts;
    shown.figures = std::make_shared<const HomeResultFigures>(figures);
    HomeFacts stale = facts;
    // Figures of a result without locations. If the presenter trusted them, its lists would be
    // empty and its total 0 instead of 187.
    stale.figures = std::make_shared<const HomeResultFigures>(HomeResultFigures::of(home_testing::resultWith({})));
    // Without figures, with matching ones and with those of another result, the answers must be
    // the same. Prepared figures may save work but must not change what is shown.
    for (const HomeFacts* each : {&facts, &shown, &stale}) {
        const HomePresenter presenter(*each);
        EXPECT_EQ(found(presenter.quitItems()), found(selected));
        EXPECT_EQ(presenter.foundBytes(), figures.foundBytes);
        EXPECT_EQ(found(presenter.discoveredCandidates()), found(discovered));
    }
}

// Checks singular, plural and zero wording. Sizes are written with the same formatter as the
// titles, so only the words around them are pinned.
TEST(HomeDerivedValues, ActionTitlesAndCountLines) {
    EXPECT_EQ(HomePresenter::actionTitle(5'000'000, 1), "Quit 1 app & delete " + byteCountText(5'000'000));
    EXPECT_EQ(HomePresenter::actionTitle(5'000'000, 2), "Quit 2 apps & delete " + byteCountText(5'000'000));
    // With no app to quit, the title drops that part and says that the deletion is permanent.
    EXPECT_EQ(HomePresenter::actionTitle(0, 0), "Delete " + byteCountText(0) + " permanently");

    HomeFacts facts = detailsFacts({candidate("/a", 5)});
    EXPECT_EQ(HomeCardsText(HomePresenter(facts)).selectionCountLine(), "0 locations selected");
    facts.screen->selectedCleanup = {"/a"};
    EXPECT_EQ(HomeCardsText(HomePresenter(facts)).selectionCountLine(), "1 location selected");
    // Leftovers are added to the selected locations: 60,120 and the one chosen above make 60,121,
    // a number large enough to show the digit grouping too.
    facts.extras.leftoverCount = 60'120;
    EXPECT_EQ(HomeCardsText(HomePresenter(facts)).selectionCountLine(),
              sharedNumberFormatter().stringOrPlainDigits(60'121) + " locations selected");
    facts.extras.leftoverCount = 0;
    EXPECT_EQ(HomeCardsText(HomePresenter(facts)).limitedCoverageLine(), "0 locations incomplete or unavailable");
    for (const auto& [checked, line] :
         {std::pair<std::int64_t, std::string>{1, "1 location checked · "}, {2, "2 locations checked · "}}) {
        facts.result->scannedLocations = checked;
        // Only the start of the line is compared, up to the separator; the rest is left open.
        EXPECT_EQ(HomeCoverageText(HomePresenter(facts)).coverageCountLine()->rfind(line, 0), 0U) << line;
    }
}
// Being busy and pausing motion are separate questions with separate flags, and both are asked
// here.
TEST(HomeDerivedValues, WorkingAndMotion) {
    HomeFacts facts;
    EXPECT_FALSE(HomePresenter(facts).isWorking());
    // Pointers to members let one loop set each flag on fresh facts, so every one of the three
    // must count as working by itself.
    for (bool HomeFacts::*flag : {&HomeFacts::cleanupBusy, &HomeFacts::scanning, &HomeFacts::preparingCleanup}) {
        HomeFacts busy;
        busy.*flag = true;
        EXPECT_TRUE(HomePresenter(busy).isWorking());
    }
    facts.run->cleaning = true;
    EXPECT_TRUE(HomePresenter(facts).isWorking());
    // A running cleanup must not pause the motion, as the animation goes on while the screen
    // works.
    EXPECT_FALSE(HomePresenter(facts).motionPaused());
    // The plus turns each lambda into a plain function pointer. Without it the three would have
    // three different types and could not form one list.
    for (auto change : {+[](HomeFacts& f) { f.reduceMotion = true; }, +[](HomeFacts& f) { f.sceneActive = false; },
                        +[](HomeFacts& f) { f.isActive = false; }}) {
        HomeFacts paused;
        change(paused);
        EXPECT_TRUE(HomePresenter(paused).motionPaused());
    }
}

// Takes the screen through its states and checks which main area and cards each one shows.
TEST(HomeContent, ElementsShownPerState) {
    HomeFacts ready;
    const HomePresenter readyPresenter(ready);
    EXPECT_EQ(readyPresenter.mainArea(), HomeMainArea::hero);
    EXPECT_TRUE(readyPresenter.showsScanPlaces());
    EXPECT_TRUE(readyPresenter.showsScopeCard());
    EXPECT_FALSE(readyPresenter.showsKindsCard());

    HomeFacts results = detailsFacts({candidate("/a", 1)});
    EXPECT_EQ(HomePresenter(results).mainArea(), HomeMainArea::results);
    EXPECT_TRUE(HomePresenter(results).showsKindsCard());
    EXPECT_TRUE(HomePresenter(results).showsCoverageCard());
    // With a result, choosing files would open the selection. Cleaning outranks it, so the main
    // area goes back to the hero and the grid is hidden.
    results.screen->choosingFiles = true;
    results.run->cleaning = true;  // no review list while cleaning
    EXPECT_EQ(HomePresenter(results).mainArea(), HomeMainArea::hero);
    EXPECT_FALSE(HomePresenter(results).showsGrid());

    HomeFacts outcome;
    // No result is set here: the outcome alone is enough to reach the finished area.
    outcome.run->cleanupOutcome = std::make_shared<const CleanupOutcome>();
    EXPECT_EQ(HomePresenter(outcome).mainArea(), HomeMainArea::finished);

    HomeFacts waiting = detailsFacts({});
    // The app names may still be unknown while the cleanup is being prepared, so the text starts
    // with general wording. Once names are given, they are listed with commas.
    waiting.preparingCleanup = true;
    EXPECT_TRUE(HomePresenter(waiting).showsQuitWaitRow());
    EXPECT_EQ(HomePresenter(waiting).quitWaitText(), "Waiting for apps to quit… Save any work when an app asks.");
    waiting.waitingForApps = {"Alpha", "Beta"};
    EXPECT_EQ(HomePresenter(waiting).quitWaitText(), "Waiting for Alpha, Beta to quit… Save any work when asked.");
}

// Covers the button that adds folders and the merging of a new pick into the folders already
// there.
TEST(HomeExtraFolders, OfferedBeforeAFullScanAndAddedOnceEach) {
    HomeFacts facts;
    facts.home = FileURL("/home/ann", true);
    facts.scanMode = JunkScanMode::deep;
    EXPECT_EQ(HomeReportText(HomePresenter(facts)).addFolderButton(),
              (HomeButton{"Add a folder…", HomeCommand::addExtraFolders, false, true, false}));
    // The button is still made during a scan but is disabled.
    facts.scanning = true;
    EXPECT_FALSE(HomeReportText(HomePresenter(facts)).addFolderButton().enabled);

    const FileURL a("/a", true), b("/b", true), c("/c", true);
    struct Case {
        std::vector<FileURL> roots, chosen, expected;
    };
    // Existing folders keep their place and new ones go to the end. Picking c and b when a and b
    // are there gives a, b, c, since b is skipped. An empty pick changes nothing.
    const Case cases[] = {
        {{}, {a, b}, {a, b}},  {{a}, {a}, {a}}, {{a, b}, {c, b}, {a, b, c}},
        {{a}, {b, b}, {a, b}},  // the check sees folders added in the same pick
        {{a}, {}, {a}},
    };
    // Inside this loop c is the table row and hides the folder of the same name declared above.
    for (const auto& c : cases) EXPECT_EQ(HomeReportText::addingFolders(c.roots, c.chosen), c.expected);
}
}  // namespace
}  // namespace sorvel
