/*
 * Fixes what the home screen shows for a given set of facts. A typical test fills a plain
 * HomeFacts value, wraps it in a HomePresenter and compares the derived state, wording, buttons,
 * cards or byte totals with expected values. After changing the facts, tests build a new
 * presenter, so the checks do not depend on whether an existing one notices later edits. The
 * timing tests feed progress reports to a ScanTimeEstimate and pass the clock in as a number, so
 * nothing waits on real time. Much of the expected wording is spelled out literally, while sizes
 * go through byteCountText so that number formatting is not pinned here.
 */
#include "SorvelApp/Home/Common/HomePresenter.h"
#include "SorvelApp/Home/tests/HomeTestSupport.h"
#include "platform/SharedFormatters.h"

#include <gtest/gtest.h>

namespace sorvel {
namespace {

using home_testing::candidate;
using home_testing::resultWith;
using HomeState = HomePresentationState;

// The result is present even when the list is empty, which means a scan that found nothing. A test
// that needs "no scan yet" has to reset facts.result itself. The fixed home folder is what the "~"
// expectations further down rely on.
HomeFacts factsWith(std::vector<JunkCandidate> candidates) {
    HomeFacts facts;
    facts.home = FileURL("/home/ann", true);
    facts.result = resultWith(std::move(candidates));
    return facts;
}

// Feeds flags straight to homePresentationState, without facts or a presenter, so that
// combinations can be tested which would be awkward to reach through real data.
TEST(HomePresentation, StatesFollowTheirPrecedence) {
    using Terminal = HomeScanTerminalState;
    struct Row {
        HomePresentationFlags flags;
        HomeState expected;
    };
    // Most rows set several flags at once to show which one wins. Together they give cleaning over
    // scanning, scanning over choosing files, choosing over an outcome, an outcome over a failed
    // scan, and a cancelled scan over its findings. A new state needs a row that sets it against
    // its neighbours in that order.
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
        // The state's raw name is printed on failure, because the row itself would otherwise be
        // hard to identify from inside the loop.
        EXPECT_EQ(homePresentationState(row.flags), row.expected) << HomePresentationStates::rawValue(row.expected);
    }
    // Covers the nine states that the table above produces. Several states share a pose, so a pose
    // cannot be mapped back to one state.
    const std::pair<HomeState, SorvelMascotPose> poses[] = {
        {HomeState::ready, SorvelMascotPose::welcome},         {HomeState::searching, SorvelMascotPose::searchFiles},
        {HomeState::results, SorvelMascotPose::reviewFiles},   {HomeState::empty, SorvelMascotPose::resting},
        {HomeState::failure, SorvelMascotPose::welcome},       {HomeState::cancelled, SorvelMascotPose::welcome},
        {HomeState::selection, SorvelMascotPose::reviewFiles}, {HomeState::cleaning, SorvelMascotPose::cleaning},
        {HomeState::outcome, SorvelMascotPose::resting},
    };
    for (const auto& [state, pose] : poses) EXPECT_EQ(homeMascotPose(state), pose);
}

// A finished scan shows results or empty depending on what kind of candidates it holds, not merely
// on whether the list has entries.
TEST(HomePresentation, FindingsDecideBetweenResultsAndEmpty) {
    HomeFacts facts = factsWith({});
    EXPECT_EQ(HomePresenter(facts).presentationState(), HomeState::empty);
    JunkCandidate blocked = candidate("/blocked", 10);
    blocked.canReview = false;  // still found junk
    facts = factsWith({blocked});
    EXPECT_EQ(HomePresenter(facts).presentationState(), HomeState::results);
    JunkCandidate appData = candidate("/data", 10);
    // Filling in details, even with default values, turns the candidate into app data. App data
    // alone does not count as a finding here, so the state stays empty although one 10-byte
    // candidate exists.
    appData.details = StorageDetails{};
    facts = factsWith({appData});
    EXPECT_EQ(HomePresenter(facts).presentationState(), HomeState::empty);
}

// With no total overriding them, the two candidates give 40 + 2 = 42.
TEST(HomeDerivedValues, FoundBytesPreferTheMeasuredTotal) {
    HomeFacts facts = factsWith({candidate("/a", 40), candidate("/b", 2)});
    EXPECT_EQ(HomePresenter(facts).foundBytes(), 42);
    // Zero is a real measured total and not a sign for "unknown": the candidates still add up to
    // 42, yet the presenter must report 0. Testing the number for truth instead of testing for
    // presence would break this.
    facts.result->measuredBytes = 0;
    EXPECT_EQ(HomePresenter(facts).foundBytes(), 0);
    // Without a result there is nothing to add up, and the answer is 0 and not an error.
    facts.result.reset();
    EXPECT_EQ(HomePresenter(facts).foundBytes(), 0);
}

// The home prefix must end at a folder boundary, start at the beginning of the path and match in
// case. A bare prefix comparison would turn /home/anna/Library into "~a/Library".
TEST(HomeDerivedValues, DisplayPathReplacesOnlyTheWholeHomeFolder) {
    const HomeFacts facts = factsWith({});
    const HomePresenter presenter(facts);
    const std::pair<std::string, std::string> rows[] = {
        {"/home/ann", "~"},
        {"/home/ann/Library/Caches", "~/Library/Caches"},
        {"/home/anna/Library", "/home/anna/Library"},
        {"/srv/home/ann", "/srv/home/ann"},
        {"/home/Ann/x", "/home/Ann/x"},
    };
    for (const auto& [path, shown] : rows) EXPECT_EQ(presenter.displayPath(FileURL(path)), shown) << path;
}

// Selected locations reach the clean step in two ways: they are ready as they stand, or they need
// an app to quit and the current quit prompt lists them. This test mixes both with items that must
// be left out, and checks how shared bytes reduce the total.
TEST(HomeDerivedValues, QuitItemsTakeSelectedReadyLocationsAndPlannedQuitOnesNetOfSharedBytes) {
    JunkCandidate shared = candidate("/shared", 100);
    // Shared bytes are taken off the size, so this item adds 100 - 30 = 70.
    shared.sharedBytes = 30;
    JunkCandidate overShared = candidate("/over", 100);
    // More shared than the item holds: 100 - 150 would be negative, so the item adds 0 and does
    // not eat into the others.
    overShared.sharedBytes = 150;
    JunkCandidate negative = candidate("/negative", 100);
    // A negative shared count is treated as none. The item adds 100, not 105.
    negative.sharedBytes = -5;
    JunkCandidate quitToClean = candidate("/quit", 50);
    quitToClean.canReview = false;
    quitToClean.appsToQuit = {"com.a"};
    // Copied from quitToClean, so it needs the same app to quit. The difference that matters is
    // that the prompt below does not list it, so it is left out although it is selected.
    JunkCandidate waiting = quitToClean;
    waiting.url = FileURL("/waiting", true);
    HomeFacts facts = factsWith({shared, overShared, negative, quitToClean, waiting, candidate("/unselected", 9)});
    // Selects five of the six candidates. The sixth, /unselected, is ready to clean but must not
    // appear.
    facts.screen.selectedCleanup = {"/shared", "/over", "/negative", "/quit", "/waiting"};
    facts.screen.selection = {"/unselected"};  // the sheet's working selection plays no part
    // The prompt pairs the items planned for quitting with the running apps that hold them, and
    // this is what lets /quit in while /waiting stays out.
    facts.screen.availableQuitPrompt = HomeQuitPrompt({quitToClean}, {home_testing::runningApp(7, "Alpha", "com.a")});

    const HomePresenter presenter(facts);
    std::vector<std::string> paths;
    for (const JunkCandidate* item : presenter.quitItems()) paths.push_back(item->url.path);
    // The order is that of the scan result, not alphabetical order, which would begin with
    // /negative.
    EXPECT_EQ(paths, (std::vector<std::string>{"/shared", "/over", "/negative", "/quit"}));
    // The parts are /shared, /over, /negative and /quit in turn, 220 bytes together.
    EXPECT_EQ(presenter.quitBytes(), 70 + 0 + 100 + 50);
    ASSERT_EQ(presenter.quitApps().size(), 1u);
    EXPECT_EQ(presenter.quitApps()[0].name, "Alpha");
    // Counts what will be cleaned and not what is ticked: five paths are selected, but /waiting is
    // not part of this step.
    EXPECT_EQ(presenter.selectionCountLine(), "4 locations selected");
}

// Checks the singular and plural forms. Zero takes the plural, as in "0 locations".
TEST(HomeDerivedValues, ActionTitlesAndCountLines) {
    EXPECT_EQ(HomePresenter::actionTitle(5'000'000, 1), "Quit 1 app & delete " + byteCountText(5'000'000));
    EXPECT_EQ(HomePresenter::actionTitle(5'000'000, 2), "Quit 2 apps & delete " + byteCountText(5'000'000));
    // With no app to quit the title drops the quit part and says "permanently" instead, so the app
    // count chooses the sentence as well as the number in it.
    EXPECT_EQ(HomePresenter::actionTitle(0, 0), "Delete " + byteCountText(0) + " permanently");

    HomeFacts facts = factsWith({candidate("/a", 5)});
    EXPECT_EQ(HomePresenter(facts).selectionCountLine(), "0 locations selected");
    facts.screen.selectedCleanup = {"/a"};
    EXPECT_EQ(HomePresenter(facts).selectionCountLine(), "1 location selected");
    EXPECT_EQ(HomePresenter(facts).limitedCoverageLine(), "0 locations incomplete or unavailable");
}

// Only the path and the app vary. The app matters because the note counts distinct apps, so
// several leftovers may share one bundleID.
AppLeftover removedAppLeftover(const std::string& path, const std::string& app) {
    return AppLeftover{.url = FileURL(path, true), .bundleID = app, .location = "Application Support", .identity = {}};
}

// The path tells these items apart. Kind and owner are fixed, as the tests that use them check
// counts, sizes and whether the page appears.
SystemJunkItem macWideItem(const std::string& path) {
    return SystemJunkItem{.url = FileURL(path, true), .kind = SystemJunk::Kind::cache, .identity = {}, .owner = "x"};
}

// What the clean button deletes, the headline and the count line say alike: leftovers and Mac-wide items count.
TEST(HomeResultsSummary, TheSelectionCountsLeftoversAndMacWideItemsAndTheirNotesFollowTheCount) {
    // One selection per row: how much of each source is picked, and the lines expected for it. In
    // the last row 1 junk location, 3 leftovers and 2 Mac-wide items make "6 locations selected",
    // and the three leftovers come from 2 apps because com.a owns two of them.
    struct Row {
        int junk;
        std::vector<std::pair<std::string, std::string>> leftovers;  // path, app
        int macWide;
        std::string count;
        // An empty value means that the note is left out altogether, not shown with a count of
        // zero.
        std::optional<std::string> leftoversNote;
        std::optional<std::string> macWideNote;
    };
    const std::string keep = ". If an app you still use relies on them, it may lose its settings.";
    // Begins with a closing bracket because the rows open it just before the item count, as in "(1
    // item" or "(2 items".
    const std::string helper = ") in /Library, deleted by Sorvel's administrator helper. Apple's own caches, logs and "
                               "settings are never included.";
    const Row rows[] = {
        {0, {}, 0, "0 locations selected", std::nullopt, std::nullopt},
        {0,
         {{"/l/a", "com.a"}},
         0,
         "1 location selected",
         "Includes " + byteCountText(700) + " of leftovers (1 location) from 1 removed app" + keep,
         std::nullopt},
        {1,
         {},
         1,
         "2 locations selected",
         std::nullopt,
         "Includes " + byteCountText(900) + " of Mac-wide caches, logs and leftovers (1 item" + helper},
        {1,
         {{"/l/a", "com.a"}, {"/l/b", "com.a"}, {"/l/c", "com.b"}},
         2,
         "6 locations selected",
         "Includes " + byteCountText(700) + " of leftovers (3 locations) from 2 removed apps" + keep,
         "Includes " + byteCountText(900) + " of Mac-wide caches, logs and leftovers (2 items" + helper},
    };
    for (const Row& row : rows) {
        // The 5000-byte /a is found in every row, but it counts only in rows that select it. This
        // keeps found bytes apart from selected bytes.
        HomeFacts facts = factsWith({candidate("/a", 5000)});
        if (row.junk == 1) facts.screen.selectedCleanup = {"/a"};
        HomeLeftoverFacts leftovers;
        for (const auto& [path, app] : row.leftovers) leftovers.items.push_back(removedAppLeftover(path, app));
        // Stays at 700 even in rows without leftovers, so the missing note there has to follow
        // from the count and not from a zero size. The 900 below plays the same part for Mac-wide
        // items.
        leftovers.itemsBytes = 700;
        facts.leftovers = leftovers;
        HomeMacWideFacts macWide;
        for (int i = 0; i < row.macWide; ++i)
            macWide.cleanupItems.push_back(macWideItem("/Library/Caches/" + std::to_string(i)));
        macWide.cleanupBytes = 900;
        facts.macWide = macWide;
        // The extras carry the counts and bytes that are added to the junk selection. They must
        // agree with the item lists above, so bytes are set to zero whenever the matching list is
        // empty.
        facts.extras = HomeCleanupExtras{.leftoverCount = static_cast<std::int64_t>(row.leftovers.size()),
                                         .leftoverBytes = row.leftovers.empty() ? 0 : 700,
                                         .macWideCount = row.macWide,
                                         .macWideBytes = row.macWide == 0 ? 0 : 900};
        const HomePresenter presenter(facts);
        EXPECT_EQ(presenter.selectionCountLine(), row.count);
        // Adds up the three sources independently of the presenter. The last row gives 5000 + 700
        // + 900 = 6600, the second 0 + 700 + 0 = 700.
        const std::int64_t expected =
            (row.junk == 1 ? 5000 : 0) + facts.extras.leftoverBytes + facts.extras.macWideBytes;
        EXPECT_EQ(presenter.selectedBytes(), expected) << row.count;
        EXPECT_EQ(presenter.leftoversNote(), row.leftoversNote) << row.count;
        EXPECT_EQ(presenter.macWideNote(), row.macWideNote) << row.count;
        // The clean button names the same total the headline shows.
        const auto bar = presenter.actionBar();
        // The first row selects nothing, so there is no delete title to compare and the check is
        // skipped.
        if (expected > 0) {
            // Asserted first because front() on an empty vector is undefined behaviour.
            ASSERT_FALSE(bar.empty());
            EXPECT_EQ(bar.front().title, HomePresenter::actionTitle(expected, 0)) << row.count;
        }
    }
}

// The scan result stays without candidates throughout, so whatever moves the page from empty to
// results must come from the leftovers or the Mac-wide items.
TEST(HomeResultsSummary, LeftoversOrMacWideItemsAloneStillShowTheResultsPage) {
    HomeFacts facts = factsWith({});
    EXPECT_EQ(HomePresenter(facts).presentationState(), HomeState::empty);
    facts.leftovers = HomeLeftoverFacts{.checked = true, .visible = {removedAppLeftover("/l/a", "com.a")}};
    EXPECT_EQ(HomePresenter(facts).presentationState(), HomeState::results);
    EXPECT_EQ(HomePresenter(facts).mainArea(), HomeMainArea::results);

    // Leftovers are removed before the Mac-wide facts are added. Otherwise the results state could
    // still come from them and the next check would prove nothing.
    facts.leftovers.reset();
    facts.macWide = HomeMacWideFacts{.enabled = true, .checked = true, .items = {macWideItem("/Library/Caches/x")}};
    EXPECT_EQ(HomePresenter(facts).presentationState(), HomeState::results);
    // With the Mac-wide check switched off its items have no card, so they make no results page either.
    facts.macWide->enabled = false;
    EXPECT_EQ(HomePresenter(facts).presentationState(), HomeState::empty);
}

TEST(HomeDerivedValues, WorkingAndMotion) {
    HomeFacts facts;
    EXPECT_FALSE(HomePresenter(facts).isWorking());
    // Iterates over pointers to members and starts from new facts in each pass, so each flag has
    // to make the presenter busy on its own.
    for (bool HomeFacts::*flag : {&HomeFacts::cleanupBusy, &HomeFacts::scanning, &HomeFacts::preparingCleanup}) {
        HomeFacts busy;
        busy.*flag = true;
        EXPECT_TRUE(HomePresenter(busy).isWorking());
    }
    // The fourth way to be busy sits in the nested run facts, out of reach of the member pointers
    // above.
    facts.run.cleaning = true;
    EXPECT_TRUE(HomePresenter(facts).isWorking());
    // Being busy does not pause motion, and neither do the default facts. That makes the paused
    // cases below meaningful, since each changes one default.
    EXPECT_FALSE(HomePresenter(facts).motionPaused());
    // The unary plus turns each lambda into a plain function pointer. Each lambda has a type of
    // its own, so without it the list would have no common element type and the loop would not
    // compile.
    for (auto change : {+[](HomeFacts& f) { f.reduceMotion = true; }, +[](HomeFacts& f) { f.sceneActive = false; },
                        +[](HomeFacts& f) { f.isActive = false; }}) {
        HomeFacts paused;
        change(paused);
        EXPECT_TRUE(HomePresenter(paused).motionPaused());
    }
}

// Checks the three hero texts together, because they depend on different facts: an unfinished
// result changes the eyebrow while the title still follows the terminal state.
TEST(HomeHero, TitlesSubtitlesAndEyebrowsByState) {
    struct Row {
        // Receives facts that already hold a result with one 10-byte candidate, so each row states
        // only how it departs from an ordinary finished scan.
        std::function<void(HomeFacts&)> setUp;
        std::string eyebrow;
        std::string title;
        // Only the beginning is compared, so the rest of the subtitle can be reworded without
        // touching the table.
        std::string subtitleStart;
    };
    const Row rows[] = {
        {[](HomeFacts& f) { f.result.reset(); }, "SMART SCAN", "Ready to find some breathing room?",
         "Start with caches, logs and build files."},
        {[](HomeFacts& f) { f.result->candidates.clear(); }, "SCAN COMPLETE · NOTHING DELETED BY SCANNING",
         "Nothing eligible in the places checked", "No temporary files were found"},
        {[](HomeFacts& f) { f.result->candidates[0].details = StorageDetails{}; },
         "SCAN COMPLETE · NOTHING DELETED BY SCANNING", "Nothing to clean automatically",
         "What Sorvel found belongs to apps"},
        {[](HomeFacts& f) {
             f.result->candidates[0].details = StorageDetails{};
             // The lone candidate is app data here, as in the row before, but a measured total of
             // zero leaves nothing to attribute to apps. The title stays and the subtitle changes.
             f.result->measuredBytes = 0;
         },
         "SCAN COMPLETE · NOTHING DELETED BY SCANNING", "Nothing to clean automatically",
         "No temporary files were found"},
        {[](HomeFacts& f) {
             // With the result gone the eyebrow falls back to "SMART SCAN". The next row keeps its
             // result, and the same failure is then announced as a stopped scan with retained
             // categories.
             f.result.reset();
             f.terminal = HomeJunkScanController::TerminalState::failed("x");
         },
         "SMART SCAN", "This scan couldn’t finish", "Nothing was removed. Check the message below"},
        {[](HomeFacts& f) {
             f.result->unfinished = true;
             f.terminal = HomeJunkScanController::TerminalState::failed("x");
         },
         "SCAN STOPPED · COMPLETED CATEGORIES RETAINED", "This scan couldn’t finish",
         "The scan stopped before finishing."},
        {[](HomeFacts& f) {
             f.result.reset();
             f.terminal = HomeJunkScanController::TerminalState::cancelled();
         },
         "SMART SCAN", "Scan cancelled", "No files were changed. You can start a new scan"},
        {[](HomeFacts& f) {
             // Unlike the cancelled scan before it, this one kept its completed categories, so
             // both the eyebrow and the subtitle mention them.
             f.result->unfinished = true;
             f.terminal = HomeJunkScanController::TerminalState::cancelled();
         },
         "SCAN STOPPED · COMPLETED CATEGORIES RETAINED", "Scan cancelled", "Completed categories are retained"},
        {[](HomeFacts& f) { f.run.cleaning = true; }, "SCAN COMPLETE · NOTHING DELETED BY SCANNING",
         "Permanently deleting your selection…", "Sorvel checks each item once more"},
    };
    for (const auto& row : rows) {
        HomeFacts facts = factsWith({candidate("/a", 10)});
        row.setUp(facts);
        const HomePresenter presenter(facts);
        EXPECT_EQ(presenter.heroEyebrow(), row.eyebrow) << row.title;
        EXPECT_EQ(presenter.heroTitle(), row.title);
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test: 0 on a match, npos otherwise.
        EXPECT_EQ(presenter.heroSubtitle().rfind(row.subtitleStart, 0), 0u) << presenter.heroSubtitle();
    }
}

// Changes one condition at a time. A cancelled scan alone shows no note, marking the result
// unfinished brings it up, and removing the candidates takes it away again.
TEST(HomeHero, TheStoppedScanNoteNeedsAnUnfinishedResultWithCandidates) {
    HomeFacts facts = factsWith({candidate("/a", 10)});
    facts.terminal = HomeJunkScanController::TerminalState::cancelled();
    EXPECT_FALSE(HomePresenter(facts).showsStoppedScanNote());
    facts.result->unfinished = true;
    EXPECT_TRUE(HomePresenter(facts).showsStoppedScanNote());
    facts.result->candidates.clear();
    EXPECT_FALSE(HomePresenter(facts).showsStoppedScanNote());
}

TEST(HomeHero, ActionBarByState) {
    struct Row {
        std::function<void(HomeFacts&)> setUp;
        // In display order. An empty list means that the bar has no buttons, as while choosing
        // files or cleaning.
        std::vector<std::string> titles;
    };
    const Row rows[] = {
        {[](HomeFacts& f) { f.result.reset(); }, {"Start scan"}},
        {[](HomeFacts& f) { f.scanning = true; }, {"Cancel scan"}},
        {[](HomeFacts& f) { f.scanning = f.cancellationRequested = true; }, {"Cancelling…"}},
        {[](HomeFacts&) {}, {"Review details", "Scan again"}},
        {[](HomeFacts& f) { f.result->candidates.clear(); }, {"Scan again"}},
        {[](HomeFacts& f) { f.terminal = HomeJunkScanController::TerminalState::failed("x"); },
         {"Try again", "About access"}},
        {[](HomeFacts& f) { f.screen.choosingFiles = true; }, {}},
        {[](HomeFacts& f) { f.run.cleaning = true; }, {}},
        {[](HomeFacts& f) { f.run.cleanupOutcome = CleanupOutcome{}; }, {"Scan again"}},
    };
    for (const auto& row : rows) {
        HomeFacts facts = factsWith({candidate("/a", 10)});
        row.setUp(facts);
        std::vector<std::string> titles;
        for (const auto& button : HomePresenter(facts).actionBar()) titles.push_back(button.title);
        EXPECT_EQ(titles, row.titles);
    }
    // Once cancelling has been requested the button stays in place with its new title but can no
    // longer be pressed, so a second request cannot be sent from it.
    HomeFacts stopping = factsWith({});
    stopping.scanning = stopping.cancellationRequested = true;
    EXPECT_FALSE(HomePresenter(stopping).actionBar()[0].enabled);
    HomeFacts failed = factsWith({});
    failed.terminal = HomeJunkScanController::TerminalState::failed("x");
    // A running cleanup blocks a new scan but not the help about access, so the two buttons of the
    // failure bar must be enabled independently.
    failed.cleanupBusy = true;
    const auto buttons = HomePresenter(failed).actionBar();
    EXPECT_FALSE(buttons[0].enabled);
    EXPECT_TRUE(buttons[1].enabled);  // "About access" stays available
}

// Starts with the simplest notice and then adds facts to the same result, to show which notices
// appear, in what order, and which text gives way.
TEST(HomeHero, NoticesForSkippedLimitedAndChangedPlaces) {
    HomeFacts facts = factsWith({candidate("/a", 10)});
    // With no coverage entries or protected skips to explain them, the three issues are summed up
    // by their count.
    facts.result->issues = {"one", "two", "three"};
    auto notices = HomePresenter(facts).resultNotices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].text, "3 places were skipped. See “What was checked” for details.");

    // From here the result also has a partly read place, a candidate that changed during the scan
    // and two protected skips. The issues are still set, but their count is no longer shown: the
    // three notices expected below are the more specific ones.
    facts.result->coverage = {ScanCoverage(FileURL("/p"), CoverageState::partial, "busy")};
    facts.result->candidates[0].scanPartial = true;
    facts.result->protectedSkips = {
        ProtectedDataSkip{ProtectedDataKind::desktop, FileURL("/d"), ProtectedDataSkipReason::slow},
        ProtectedDataSkip{ProtectedDataKind::documents, FileURL("/e"), ProtectedDataSkipReason::permission}};
    notices = HomePresenter(facts).resultNotices();
    ASSERT_EQ(notices.size(), 3u);
    // Both protected skips share one notice, their own notes joined by a space, so two skips do
    // not add two boxes.
    EXPECT_EQ(notices[0].text, facts.result->protectedSkips[0].note() + " " + facts.result->protectedSkips[1].note());
    EXPECT_EQ(notices[0].icon, "lock.shield");
    EXPECT_EQ(notices[1].text, "Some folders changed while Sorvel was checking them. Scan again to include them.");
    EXPECT_EQ(notices[2].text, "A few places couldn’t be checked. 1 location needed permission or were unavailable, "
                               "so these results cover only the places checked.");
    ASSERT_TRUE(notices[2].button.has_value());
    EXPECT_EQ(notices[2].button->title, "About access");
    // The count in the notice comes from the coverage entries that are partial or unavailable: one
    // before this line, two after it. The three issues are not added to it.
    facts.result->coverage.push_back(ScanCoverage(FileURL("/q"), CoverageState::unavailable, "gone"));
    EXPECT_NE(HomePresenter(facts).resultNotices()[2].text.find("2 locations needed"), std::string::npos);

    // A message and a needed rescan each get a closing notice, and the rescan notice is the last
    // of the two.
    facts.message = "Scan stopped: x";
    facts.needsRescan = true;
    const auto closing = HomePresenter(facts).closingNotices();
    ASSERT_EQ(closing.size(), 2u);
    EXPECT_EQ(closing[1].text, "Files changed after this result. Scan again before choosing another cleanup action.");
    EXPECT_EQ(closing[1].icon, "arrow.clockwise");

    // A stopped scan that kept its completed categories says so once, in the hero, not again in a notice.
    HomeFacts stopped = factsWith({candidate("/a", 5)});
    stopped.result->unfinished = true;
    stopped.terminal.kind = HomeScanTerminalState::cancelled;
    stopped.message = "Scan stopped. Completed categories are retained; the requested scan did not finish. No files "
                      "were changed.";
    // Fails at once if the state is wrong, because the hero text and the missing notice below only
    // make sense for a cancelled scan.
    ASSERT_EQ(HomePresenter(stopped).presentationState(), HomeState::cancelled);
    EXPECT_TRUE(HomePresenter(stopped).heroSubtitle().starts_with("Completed categories are retained for review."));
    // The message is set, so the empty list shows that it was held back and not that there was
    // nothing to say.
    EXPECT_TRUE(HomePresenter(stopped).closingNotices().empty());
}

// Without any progress the fraction is 0, so the bar can be drawn before the first report arrives.
TEST(HomeHero, CleanupFractionPrefersBytes) {
    HomeFacts facts;
    EXPECT_EQ(HomePresenter(facts).cleanupFraction(), 0);
    facts.cleanupProgress = CleanupProgress{};
    // No byte total is known yet, so the item counts decide: 2 of 4 is 0.5.
    facts.cleanupProgress->completed = 2;
    facts.cleanupProgress->total = 4;
    EXPECT_DOUBLE_EQ(HomePresenter(facts).cleanupFraction(), 0.5);
    // Once a byte total exists it takes over: 100 of 300 gives a third although the item counts
    // still say one half.
    facts.cleanupProgress->bytesDone = 100;
    facts.cleanupProgress->bytesTotal = 300;
    EXPECT_DOUBLE_EQ(HomePresenter(facts).cleanupFraction(), 1.0 / 3);
    // More bytes done than planned, 900 of 300, would give 3. The fraction stops at 1.
    facts.cleanupProgress->bytesDone = 900;
    EXPECT_DOUBLE_EQ(HomePresenter(facts).cleanupFraction(), 1);
}

// The first amount is what went to Trash and the second what was deleted. The deleted part is
// appended when it is above zero, and with both at zero there is no line at all.
TEST(HomeHero, HistoryLineOnlyWhenSomethingWasFreedOrMoved) {
    EXPECT_FALSE(historyTotalsLine(0, 0).has_value());
    EXPECT_EQ(historyTotalsLine(2'000'000, 0), "So far with Sorvel: " + byteCountText(2'000'000) + " moved to Trash");
    EXPECT_EQ(historyTotalsLine(2'000'000, 3'000'000), "So far with Sorvel: " + byteCountText(2'000'000) +
                                                           " moved to Trash · about " + byteCountText(3'000'000) +
                                                           " of files deleted");
    HomeFacts facts;
    facts.historyFreed = 5;
    EXPECT_TRUE(HomePresenter(facts).historyLine().has_value());
    // The totals are hidden during a scan, even though the amount itself has not changed.
    facts.scanning = true;
    EXPECT_FALSE(HomePresenter(facts).historyLine().has_value());
}

// The label follows the stage, with two exceptions: an active developer category changes the
// wording while junk is measured, and checking leftovers overrides the stage.
TEST(HomeProgress, StageLabels) {
    struct Row {
        std::optional<ScanStage> stage;
        std::optional<JunkCategory> active;
        bool leftovers;
        std::string label;
    };
    const Row rows[] = {
        {std::nullopt, std::nullopt, false, "Preparing scan…"},
        {ScanStage::applications, std::nullopt, false, "Identifying installed apps…"},
        {ScanStage::discovery, std::nullopt, false, "Finding caches and logs…"},
        {ScanStage::measuringJunk, std::nullopt, false, "Checking temporary files…"},
        {ScanStage::measuringJunk, JunkCategory::browser, false, "Checking temporary files…"},
        {ScanStage::measuringJunk, JunkCategory::developer, false, "Checking developer storage…"},
        {ScanStage::measuringStorage, std::nullopt, false, "Checking app data…"},
        {ScanStage::discovery, std::nullopt, true, "Checking leftovers from removed apps…"},
    };
    for (const auto& row : rows) {
        HomeFacts facts;
        facts.stageProgress.stage = row.stage;
        facts.checkingLeftovers = row.leftovers;
        // A preview is created only for rows that name a category. The other rows therefore also
        // show that a label can be found without one.
        if (row.active) {
            facts.preview.emplace();
            facts.preview->activeCategory = row.active;
        }
        EXPECT_EQ(HomePresenter(facts).stageLabel(), row.label);
    }
}

// Uses a preview that carries a completed result while facts.result stays unset, as the findings
// must be available from the preview alone.
TEST(HomeProgress, AStoppedScanListsWhatEachCompletedCategoryFoundAndWhatWasChecked) {
    JunkCandidate blocked = candidate("/home/ann/Library/Logs/Old", 2000, JunkCategory::user);
    // The text after the size is the block reason for this item and the evidence for the next one,
    // so a blocked item explains why it cannot be cleaned.
    blocked.blockReason = "Its app is open.";
    JunkCandidate plain = candidate("/home/ann/Library/Logs/New", 1000, JunkCategory::user);
    plain.evidence = "Log folder";
    JunkScanResult completed = home_testing::resultWith({blocked, plain});
    // Browser caches were scanned but have no candidates. They must still be listed, with no
    // locations, or the reader could not tell "nothing found" from "not checked". The expected
    // list starts with the user category, so it does not follow the order written here.
    completed.scannedCategories = {JunkCategory::browser, JunkCategory::user};
    completed.coverage = {ScanCoverage(FileURL("/home/ann/Library/Logs", true), CoverageState::measured, "Read.")};
    // Issues are appended after the coverage entries word for word, while a coverage entry is put
    // together from its path and its detail.
    completed.issues = {"Partial coverage: /home/ann/Library/Logs/Old"};
    HomeFacts facts;
    facts.preview.emplace();
    // The preview holds a shared pointer to a constant copy, so later changes to the local result
    // would not reach it.
    facts.preview->completedResult = std::make_shared<const JunkScanResult>(completed);

    using Found = HomePresenter::FoundLocation;
    const HomePresenter presenter(facts);
    const std::vector<std::pair<JunkCategory, std::vector<Found>>> expected{
        {JunkCategory::user,
         {{"Old", "/home/ann/Library/Logs/Old", byteCountText(2000) + " · Its app is open."},
          {"New", "/home/ann/Library/Logs/New", byteCountText(1000) + " · Log folder"}}},
        {JunkCategory::browser, {}},  // checked, nothing found: the list says so
    };
    EXPECT_EQ(presenter.completedFindings(), expected);
    EXPECT_EQ(
        presenter.completedCheckedPlaces(),
        (std::vector<std::string>{"/home/ann/Library/Logs · Read.", "Partial coverage: /home/ann/Library/Logs/Old"}));

    // The preview itself remains. Both lists must cope with a preview that has no completed result
    // and come back empty.
    facts.preview->completedResult.reset();
    EXPECT_TRUE(HomePresenter(facts).completedFindings().empty());
    EXPECT_TRUE(HomePresenter(facts).completedCheckedPlaces().empty());
}

// Two kinds of incomplete scan: one with nothing but a preview, and one whose result is marked
// unfinished.
TEST(HomeProgress, PartialFindingsAndUnfinishedNotes) {
    HomeFacts facts;
    JunkScanPreview preview;
    preview.completedLocations = 4;
    preview.totalLocations = 10;
    // The zero entry adds nothing to the 3000 bytes found and gets no row of its own, so one row
    // is expected from two entries.
    preview.categoryBytes = {{JunkCategory::browser, 3000}, {JunkCategory::developer, 0}};
    facts.preview = std::move(preview);
    const HomePresenter presenter(facts);
    EXPECT_TRUE(presenter.showsPartialFindings());
    EXPECT_EQ(presenter.partialCountsLine(),
              "4 of 10 temporary-file locations checked · " + byteCountText(3000) + " found");
    EXPECT_EQ(presenter.partialCategoryRows(),
              (std::vector<std::pair<std::string, std::string>>{{"Browser caches", byteCountText(3000)}}));
    // The same preview is no longer shown as partial findings while a scan is running.
    facts.scanning = true;
    EXPECT_FALSE(HomePresenter(facts).showsPartialFindings());

    HomeFacts stopped = factsWith({});
    EXPECT_FALSE(HomePresenter(stopped).unfinishedNote().has_value());
    stopped.result->unfinished = true;
    EXPECT_EQ(HomePresenter(stopped).unfinishedNote(), "Stopped scan · requested categories were checked, but the "
                                                       "requested scan stopped before final completion.");
    // Two of the categories are done, so the note changes from its general wording to naming the
    // four that are left.
    stopped.result->scannedCategories = {JunkCategory::applications, JunkCategory::user};
    EXPECT_EQ(HomePresenter(stopped).unfinishedNote(),
              "Stopped scan · unfinished categories: Browser caches, Developer storage, Editor caches, System caches.");
}

TEST(HomeKinds, TheSentenceAddsOnlyWhatTheKindRowsShow) {
    // Developer storage and app data have cards of their own: the kinds card's sentence leaves them out, so it
    // adds up to the rows under it.
    JunkCandidate developer = candidate("/dev", 7000);
    developer.category = JunkCategory::developer;
    JunkCandidate appData = candidate("/data", 9000);
    appData.details = StorageDetails{};
    // Of the 18000 bytes here only the 2000 of /r belong in the sentence.
    const HomeFacts facts = factsWith({candidate("/r", 2000), developer, appData});
    EXPECT_EQ(HomePresenter(facts).kindsSentence(), "What the scan found under Temporary files, kind by kind. " +
                                                        byteCountText(2000) + " is ready to clean now.");
}

// The part about quitting apps is left out at zero and appears from a single byte. It is tested
// with 1 so that a threshold or rounding to larger units would be noticed.
TEST(HomeKinds, TheSentenceAddsQuitBytesFromOneByte) {
    HomeFacts facts = factsWith({});
    EXPECT_EQ(HomePresenter(facts).kindsSentence(), "What the scan found under Temporary files, kind by kind. " +
                                                        byteCountText(0) + " is ready to clean now.");
    JunkCandidate quit = candidate("/q", 1);
    // Not reviewable now, but with an app listed to quit: this pair of settings moves the byte
    // from "ready" to "after quitting apps".
    quit.canReview = false;
    quit.appsToQuit = {"com.a"};
    facts = factsWith({candidate("/r", 2000), quit});
    EXPECT_EQ(HomePresenter(facts).kindsSentence(), "What the scan found under Temporary files, kind by kind. " +
                                                        byteCountText(2000) + " is ready to clean now, and " +
                                                        byteCountText(1) + " more after quitting apps.");
}

// The cards sit at fixed positions which the card tests use as indexes: 0 is temporary files, 2
// large files, 3 duplicates, 4 app data and 5 developer storage. Reordering them means changing
// these tests.
TEST(HomeCards, GroupsAreCheckedByWhatTheScanCovered) {
    HomeFacts facts = factsWith({});
    // A single temporary-file category is enough for that group to count as checked, so its card
    // says "Nothing found" with a size of zero. Developer storage was not covered and says so.
    facts.result->scannedCategories = {JunkCategory::browser};
    auto cards = HomePresenter(facts).categoryCards();
    ASSERT_EQ(cards.size(), 6u);
    EXPECT_EQ(cards[0].title, "Temporary files");
    EXPECT_EQ(cards[0].size, byteCountText(0));
    EXPECT_EQ(cards[0].sizeDetail, "0 locations");
    EXPECT_EQ(cards[0].footerText, "Nothing found");
    EXPECT_EQ(cards[4].title, "App data to manage");
    EXPECT_EQ(cards[4].size, "Not checked");
    EXPECT_EQ(cards[4].footerText, "Requires Full scan");
    EXPECT_EQ(cards[4].button.title, "See how");
    EXPECT_EQ(cards[5].footerText, "Not included in this scan");

    // The reverse case: now the temporary files were left out, and their card must not claim that
    // nothing was found.
    facts.result->scannedCategories = {JunkCategory::developer};
    // App data is tied to the scan mode. In deep mode the card shows a size and asks for a review
    // where it asked for a Full scan before.
    facts.result->mode = JunkScanMode::deep;
    JunkCandidate appData = candidate("/data", 500);
    appData.details = StorageDetails{};
    facts.result->candidates = {appData};
    cards = HomePresenter(facts).categoryCards();
    EXPECT_EQ(cards[0].footerText, "Not included in this scan");
    EXPECT_EQ(cards[4].size, byteCountText(500));
    EXPECT_EQ(cards[4].sizeDetail, "1 locations");
    EXPECT_EQ(cards[4].footerText, "Review first");
    // App data has to be looked at item by item, so its card offers no way to select the whole
    // group.
    EXPECT_FALSE(cards[4].checkBox.has_value());
}

TEST(HomeCards, TheCheckBoxSelectsTheGroupsReadyLocations) {
    HomeFacts facts = factsWith(
        {candidate("/t1", 1), candidate("/t2", 2), candidate("/t3", 3), candidate("/dev", 4, JunkCategory::developer)});
    // One of the three temporary files is selected, together with the lone developer location.
    facts.screen.selectedCleanup = {"/t1", "/dev"};
    auto cards = HomePresenter(facts).categoryCards();
    ASSERT_TRUE(cards[0].checkBox.has_value());
    EXPECT_EQ(cards[0].checkBox->label, "1 ready selected");
    // A partly selected group is not shown as checked: one of three is not enough.
    EXPECT_FALSE(cards[0].checkBox->checked);
    // The box carries the paths of the whole group and not just the selected ones, since ticking
    // it has to add the missing /t2 and /t3.
    EXPECT_EQ(cards[0].checkBox->paths, (std::set<std::string>{"/t1", "/t2", "/t3"}));
    EXPECT_TRUE(cards[5].checkBox->checked);

    // With nothing from the group selected, the label turns from a count into an invitation. The
    // developer selection does not count for this card.
    facts.screen.selectedCleanup = {"/dev"};
    EXPECT_EQ(HomePresenter(facts).categoryCards()[0].checkBox->label, "Select ready files");
    // An outdated result locks the selection but can still be opened and read, so only the check
    // box is disabled.
    facts.needsRescan = true;
    cards = HomePresenter(facts).categoryCards();
    EXPECT_FALSE(cards[0].checkBox->enabled);
    EXPECT_TRUE(cards[0].button.enabled);
    // A running scan disables the card buttons too, unlike an outdated result.
    facts.scanning = true;
    cards = HomePresenter(facts).categoryCards();
    EXPECT_FALSE(cards[0].button.enabled);
    EXPECT_FALSE(cards[5].button.enabled);
}

// These cards show the summary of a separate tool's last run. The summary holds bytes, a count and
// the place searched.
TEST(HomeCards, ToolCardsSummariseTheLastRun) {
    struct Row {
        std::optional<HomeToolSummary> summary;
        std::string size;
        // Left empty both when the tool has not run and when it found nothing, so the size text
        // has to tell the two apart: "Not checked yet" against "None found".
        std::optional<std::string> detail;
        std::string footer;
        std::string button;
    };
    const Row rows[] = {
        {std::nullopt, "Not checked yet", std::nullopt, "Scan a folder in Files to see them", "Open"},
        {HomeToolSummary{0, 0, "~/Movies"}, "None found", std::nullopt, "In ~/Movies · chosen in its own tool",
         "Pick files"},
        {HomeToolSummary{9000, 1, "~"}, byteCountText(9000), "1 file", "In ~ · chosen in its own tool", "Pick files"},
        {HomeToolSummary{9000, 2, "~"}, byteCountText(9000), "2 files", "In ~ · chosen in its own tool", "Pick files"},
    };
    for (const auto& row : rows) {
        HomeFacts facts = factsWith({});
        facts.largeFiles = row.summary;
        const auto card = HomePresenter(facts).categoryCards()[2];
        EXPECT_EQ(card.size, row.size);
        EXPECT_EQ(card.sizeDetail, row.detail);
        EXPECT_EQ(card.footerText, row.footer);
        EXPECT_EQ(card.button.title, row.button);
        EXPECT_EQ(card.button.section, "explore");
    }
    HomeFacts facts = factsWith({});
    // The duplicates card takes the same kind of summary but counts extra copies instead of files.
    facts.duplicates = HomeToolSummary{10, 1, "~"};
    EXPECT_EQ(HomePresenter(facts).categoryCards()[3].sizeDetail, "1 extra copy");
}

TEST(HomeCoverage, ScopeSentencesGroupsAndNotes) {
    HomeFacts facts = factsWith({});
    // Before the first scan the text describes the selected scan mode, here the default quick
    // scan, and there are no groups to list.
    facts.result.reset();
    EXPECT_EQ(HomePresenter(facts).coverageScope().rfind("Quick scan looks for", 0), 0u);
    EXPECT_TRUE(HomePresenter(facts).coverageGroups().empty());
    facts = factsWith({});
    facts.result->mode = JunkScanMode::deep;
    EXPECT_EQ(HomePresenter(facts).coverageScope().rfind("Full scan looks for", 0), 0u);
    // A limited set of categories takes precedence over the mode, which is still deep. The names
    // come out with App caches first although developer storage is given first.
    facts.result->scannedCategories = {JunkCategory::developer, JunkCategory::applications};
    EXPECT_EQ(HomePresenter(facts).coverageScope().rfind("Category scan: App caches, Developer storage. ", 0), 0u);
    EXPECT_EQ(HomePresenter(facts).coverageEmptyText(), "No access issues were reported in the checked locations.");

    // Three entries in two states. The group with the problem comes first although a fully checked
    // place leads the list, so trouble is not buried under the successes.
    facts.result->coverage = {ScanCoverage(FileURL("/home/ann/Library/Caches"), CoverageState::measured, ""),
                              ScanCoverage(FileURL("/p"), CoverageState::partial, "A file was busy."),
                              ScanCoverage(FileURL("/m"), CoverageState::measured, "")};
    const auto groups = HomePresenter(facts).coverageGroups();
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].heading, "Partly checked · 1");
    EXPECT_EQ(groups[1].heading, "Checked · 2");
    // Paths under the home folder are shortened, and the first entry in the group is the first
    // measured one given.
    EXPECT_EQ(groups[1].entries[0].first, "~/Library/Caches");
    EXPECT_FALSE(HomePresenter(facts).coverageEmptyText().has_value());
    facts.result->coverage.clear();
    // An issue alone is enough to drop the "No access issues" sentence, even with no coverage
    // entries left. Otherwise the page would contradict itself.
    facts.result->issues = {"note"};
    EXPECT_FALSE(HomePresenter(facts).coverageEmptyText().has_value());
}

// Checks which blocks of the page are visible, from facts that are barely filled in, so that each
// case depends on few settings.
TEST(HomeContent, ElementsShownPerState) {
    HomeFacts ready;
    const HomePresenter readyPresenter(ready);
    EXPECT_EQ(readyPresenter.mainArea(), HomeMainArea::hero);
    EXPECT_TRUE(readyPresenter.showsScanPlaces());
    EXPECT_TRUE(readyPresenter.showsScopeCard());
    EXPECT_FALSE(readyPresenter.showsKindsCard());

    HomeFacts results = factsWith({candidate("/a", 1)});
    EXPECT_EQ(HomePresenter(results).mainArea(), HomeMainArea::results);
    EXPECT_TRUE(HomePresenter(results).showsKindsCard());
    EXPECT_TRUE(HomePresenter(results).showsCoverageCard());
    // Choosing files and cleaning are set together on purpose: cleaning wins, and the page returns
    // to the hero without the grid.
    results.screen.choosingFiles = true;
    results.run.cleaning = true;  // no review list while cleaning
    EXPECT_EQ(HomePresenter(results).mainArea(), HomeMainArea::hero);
    EXPECT_FALSE(HomePresenter(results).showsGrid());

    HomeFacts outcome;
    // A default outcome with no scan result is enough for the finished page, because the presence
    // of an outcome decides and not its contents.
    outcome.run.cleanupOutcome = CleanupOutcome{};
    EXPECT_EQ(HomePresenter(outcome).mainArea(), HomeMainArea::finished);

    HomeFacts waiting = factsWith({});
    waiting.preparingCleanup = true;
    EXPECT_TRUE(HomePresenter(waiting).showsQuitWaitRow());
    EXPECT_EQ(HomePresenter(waiting).quitWaitText(), "Waiting for apps to quit… Save any work when an app asks.");
    // Known app names are joined with commas. The sentence also ends differently, so this is a
    // second wording and not the first one with names filled in.
    waiting.waitingForApps = {"Alpha", "Beta"};
    EXPECT_EQ(HomePresenter(waiting).quitWaitText(), "Waiting for Alpha, Beta to quit… Save any work when asked.");
}

TEST(ScanTimeEstimate, SaysNothingUntilThePaceIsSteady) {
    // Fills an estimate directly and skips the reports that would normally build it. The total is
    // fixed at 20, so 10 completed leaves 10 to go, and each sample is the seconds one item took.
    const auto measured = [](std::vector<double> samples, std::int64_t completed, double elapsed, double lastUpdate) {
        ScanTimeEstimate estimate;
        estimate.samples = std::move(samples);
        estimate.completed = completed;
        estimate.total = 20;
        estimate.elapsed = elapsed;
        estimate.lastUpdate = lastUpdate;
        return estimate;
    };
    struct Row {
        ScanTimeEstimate estimate;
        double now;
        std::string text;
    };
    // The first row has too few samples, the second too little elapsed time, the fourth is 6
    // seconds past its last update and the fifth jumps between 0.1 and 3 seconds. The third has a
    // steady pace: 10 items at 1 second. The last two straddle the minute: 10 × 6.1 = 61 seconds
    // is rounded up to 2 minutes, while 10 × 5.99 = 59.9 stays under one.
    const Row rows[] = {
        {measured({1, 1, 1, 1}, 10, 10, 100), 100, "Estimating time remaining…"},
        {measured({1, 1, 1, 1, 1}, 10, 2.9, 100), 100, "Estimating time remaining…"},
        {measured({1, 1, 1, 1, 1}, 10, 10, 100), 100, "Less than a minute remaining"},
        {measured({1, 1, 1, 1, 1}, 10, 10, 100), 106, "Estimating time remaining…"},
        {measured({0.1, 3, 0.1, 3, 0.1}, 10, 10, 100), 100, "Estimating time remaining…"},
        {measured({6.1, 6.1, 6.1, 6.1, 6.1}, 10, 10, 100), 100, "About 2 minutes remaining"},
        {measured({5.99, 5.99, 5.99, 5.99, 5.99}, 10, 10, 100), 100, "Less than a minute remaining"},
    };
    for (const auto& row : rows) EXPECT_EQ(row.estimate.remainingText(row.now), row.text);
    // Row 2, counted from zero, is the steady one. Inserting a row before it would shift this
    // index.
    EXPECT_DOUBLE_EQ(*rows[2].estimate.remainingSeconds(100), 10);
    ScanTimeEstimate finishing;
    // Finishing is checked before the samples, as this estimate has none and still gives a
    // definite text.
    finishing.finishing = true;
    EXPECT_EQ(finishing.remainingText(0), "Finishing scan…");
}

// Walks one estimate through its life: an early report that is ignored, a start, steady progress,
// reports that make no sense, the finish and the reset by a new stage.
TEST(ScanTimeEstimate, ReportsAreFoldedInOnlyWhenTheyShowProgress) {
    ScanTimeEstimate estimate;
    estimate.apply(ScanTimingProgress::measuring(3, 10, 1), 5);  // no total set yet
    EXPECT_EQ(estimate, ScanTimeEstimate{});
    // A report with nothing completed sets the total and starts the measuring, and the second
    // argument becomes the time of the last update.
    estimate.apply(ScanTimingProgress::measuring(0, 20, 0), 5);
    EXPECT_EQ(estimate.total, 20);
    EXPECT_EQ(estimate.lastUpdate, 5);
    // Fourteen reports half a second apart have to fill the sample list up to its limit. Raising
    // maximumSamples above what these reports yield would make the next check fail.
    for (int i = 1; i <= 14; ++i) estimate.apply(ScanTimingProgress::measuring(i, 20, i * 0.5), 5 + i);
    EXPECT_EQ(estimate.samples.size(), ScanTimeEstimate::maximumSamples);
    // After the loop 14 of 20 items are done in 7 seconds. Each of the next three reports breaks
    // one rule against that, and the whole estimate must stay as it was, including its last update
    // time.
    const ScanTimeEstimate before = estimate;
    estimate.apply(ScanTimingProgress::measuring(13, 20, 10), 50);  // going back
    estimate.apply(ScanTimingProgress::measuring(15, 21, 10), 50);  // another total
    estimate.apply(ScanTimingProgress::measuring(15, 20, 1), 50);  // time going back
    EXPECT_EQ(estimate, before);
    // Reaching the total is what marks the estimate as finishing.
    estimate.apply(ScanTimingProgress::measuring(20, 20, 12), 60);
    EXPECT_TRUE(estimate.finishing);
    // Timings from one stage say nothing about the next, so a stage event sets the estimate back
    // to its initial value, finishing mark included.
    estimate.apply(ScanTimingProgress::stageEvent(ScanStage::measuringStorage), 61);
    EXPECT_EQ(estimate, ScanTimeEstimate{});
}

// The first argument is the number of files and the second the elapsed seconds: 125 becomes 2:05
// and 5 becomes 0:05, with the seconds padded. With no files the count is left out, and without an
// estimate so is the remaining time when files are shown.
TEST(ScanTimeEstimate, StatusLines) {
    ScanTimeEstimate estimate;
    EXPECT_EQ(estimate.lines(0, 125, 0), "Estimating time remaining… · 2:05 elapsed");
    EXPECT_EQ(estimate.lines(1204, 5, 0),
              sharedNumberFormatter().stringOrPlainDigits(1204) + " files checked · 0:05 elapsed");
    // Finishing is reported between the file count and the elapsed time, where an unsteady
    // estimate was dropped just before.
    estimate.finishing = true;
    EXPECT_EQ(estimate.lines(3, 61, 0), "3 files checked · Finishing scan… · 1:01 elapsed");
}

}  // namespace
}  // namespace sorvel

namespace sorvel {
namespace {

// Checks the button that offers extra folders and then the merging of a new pick into the folders
// already chosen.
TEST(HomeExtraFolders, OfferedBeforeAFullScanAndAddedOnceEach) {
    HomeFacts facts;
    facts.home = FileURL("/home/ann", true);
    facts.scanMode = JunkScanMode::deep;
    EXPECT_EQ(HomePresenter(facts).addFolderButton(),
              (HomeButton{"Add a folder…", HomeCommand::addExtraFolders, false, true, false}));
    // The folders cannot be extended while a scan is running. The button is still returned, but
    // disabled.
    facts.scanning = true;
    EXPECT_FALSE(HomePresenter(facts).addFolderButton().enabled);

    const FileURL a("/a", true), b("/b", true), c("/c", true);
    struct Case {
        std::vector<FileURL> roots, chosen, expected;
    };
    // Existing folders keep their place and new ones follow in the order picked: {a, b} with {c,
    // b} gives {a, b, c}. An empty pick leaves the list unchanged.
    const Case cases[] = {
        {{}, {a, b}, {a, b}},  {{a}, {a}, {a}}, {{a, b}, {c, b}, {a, b, c}},
        {{a}, {b, b}, {a, b}},  // the check sees folders added in the same pick
        {{a}, {}, {a}},
    };
    // Inside this loop c is the test case and hides the folder of the same name declared above.
    for (const auto& c : cases) EXPECT_EQ(HomePresenter::addingFolders(c.roots, c.chosen), c.expected);
}

}  // namespace
}  // namespace sorvel
