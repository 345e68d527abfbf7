// The start of a Home cleanup as texts and decisions: the action bar's clean button, what a start refuses, and
// the plan of the run once the apps had their chance to quit.
#include "SorvelApp/Home/Logic/QuitAndClean/HomeCleanupPlan.h"
#include "SorvelApp/Home/Logic/Common/HomeHeroText.h"
#include "SorvelApp/Home/Logic/QuitAndClean/HomeCleanupStart.h"
#include "SorvelApp/Home/Logic/tests/HomeTestSupport.h"

#include <gtest/gtest.h>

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

// The action bar and the start of a cleanup

TEST(HomeActionBar, CleanButtonCountsTheSelectionAndItsExtras) {
    // Only the first of the two is selected below, so the button must name 1000 bytes and not the
    // 1500 that were found.
    HomeFacts facts = detailsFacts({candidate("/a", 1000), candidate("/b", 500)});
    facts.screen->selectedCleanup = {"/a"};
    // Marking disabled buttons in the title lets one comparison check the order, the wording and
    // the enabled state together.
    const auto titles = [](const std::vector<HomeButton>& buttons) {
        std::vector<std::string> made;
        for (const auto& button : buttons) made.push_back(button.title + (button.enabled ? "" : " (off)"));
        return made;
    };
    auto bar = HomeHeroText(HomePresenter(facts)).actionBar();
    EXPECT_EQ(titles(bar),
              (std::vector<std::string>{"Delete " + sizeText(1000) + " permanently", "Review details", "Scan again"}));
    EXPECT_EQ(bar[0].hint, "Permanently deletes 1 selected location. This can’t be undone.");
    EXPECT_TRUE(bar[0].primary);
    EXPECT_FALSE(bar[1].primary);
    EXPECT_TRUE(bar[2].link);

    // The extras join both numbers: 1000 + 20 + 30 = 1050 bytes, and 1 + 1 + 1 = 3 locations.
    facts.extras = {.leftoverCount = 1, .leftoverBytes = 20, .macWideCount = 1, .macWideBytes = 30};
    bar = HomeHeroText(HomePresenter(facts)).actionBar();
    EXPECT_EQ(bar[0].title, "Delete " + sizeText(1050) + " permanently");
    EXPECT_EQ(bar[0].hint, "Permanently deletes 3 selected locations. This can’t be undone.");

    struct Row {
        HomeCleanupExtras extras;
        bool needsRescan, cleaning, enabled;
    };
    // The location /a stays selected in all rows, so a disabled button comes from the row's own
    // condition: a blocked Mac-wide item, leftovers that are busy, or a result that needs a new
    // scan. One such condition holds back the whole cleanup.
    const Row rows[] = {
        {{.macWideCount = 1, .macWideBlocked = false}, false, false, true},
        {{.macWideCount = 1, .macWideBlocked = true}, false, false, false},
        {{.leftoverCount = 1, .leftoversBusy = true}, false, false, false},
        {{}, true, false, false},
    };
    for (const auto& row : rows) {
        facts.extras = row.extras;
        facts.needsRescan = row.needsRescan;
        EXPECT_EQ(HomeHeroText(HomePresenter(facts)).actionBar()[0].enabled, row.enabled);
    }

    // The last row left a rescan pending, so the facts are put back before the empty selection is
    // tested. Without a selection the delete button disappears, and Review details moves up to be
    // the primary one.
    facts.extras = {};
    facts.needsRescan = false;
    facts.screen->selectedCleanup.clear();
    EXPECT_EQ(titles(HomeHeroText(HomePresenter(facts)).actionBar()),
              (std::vector<std::string>{"Review details", "Scan again"}));
    EXPECT_TRUE(HomeHeroText(HomePresenter(facts)).actionBar()[0].primary);
    // A failed scan without a result offers a retry. A busy cleanup turns the retry off, but the
    // help about access stays usable.
    facts.terminal.kind = HomeScanTerminalState::failed;
    facts.result.reset();
    facts.scanning = true;
    facts.scanning = false;
    facts.cleanupBusy = true;
    EXPECT_EQ(titles(HomeHeroText(HomePresenter(facts)).actionBar()),
              (std::vector<std::string>{"Try again (off)", "About access"}));
}

TEST(HomeCleanupStart, RefusesWhatWasNotReviewedAndAppsTheUserDidNotSee) {
    using Decision = HomeCleanupStart::Decision;
    JunkCandidate ready = candidate("/ready", 100);
    JunkCandidate ofA = waitingFor(candidate("/a", 200), {"com.a"});
    JunkCandidate ofC = waitingFor(candidate("/c", 300), {"com.c"});
    JunkCandidate look = lookOnly(candidate("/look", 5));
    CleanupRunningApp appA = runningApp(11, "A", "com.a");
    // The start time tells one run of an app from the next. The reopened A below differs from this
    // one in nothing else, even its process number is the same, and must still count as a changed
    // app.
    appA.startTime = 500;
    CleanupRunningApp appB = runningApp(12, "B", "com.b");
    CleanupRunningApp appC = runningApp(13, "C", "com.c");
    CleanupRunningApp reopenedA = appA;
    reopenedA.startTime = 900;

    HomeFacts facts = detailsFacts({ready, ofA, ofC, look});
    // This is the prompt the user has seen, naming A and B. A start is compared with it, so C is
    // unknown to the user although its files are among the scan's candidates.
    facts.screen->availableQuitPrompt = HomeQuitPrompt({ofA, waitingFor(candidate("/b", 1), {"com.b"})}, {appA, appB});

    struct Row {
        std::string scenario;
        std::vector<JunkCandidate> items;
        std::vector<CleanupRunningApp> running;
        HomeCleanupExtras extras;
        bool working;
        Decision expected;
    };
    // Fewer apps than the prompt named are fine, but an unseen or reopened one asks for a new
    // look. One look-only location refuses the whole start, even beside a ready one, and a
    // leftover alone is enough to start.
    const Row rows[] = {
        {"ready only, nothing runs", {ready}, {}, {}, false, Decision::start},
        {"the plan had A and B, only A runs now", {ready, ofA}, {appA}, {}, false, Decision::start},
        {"C was not in the plan", {ready, ofC}, {appA, appC}, {}, false, Decision::appsChanged},
        {"A was quit and opened again", {ofA}, {reopenedA}, {}, false, Decision::appsChanged},
        {"a look-only location", {ready, look}, {}, {}, false, Decision::refused},
        {"nothing at all", {}, {}, {}, false, Decision::refused},
        {"only a leftover", {}, {}, {.leftoverCount = 1}, false, Decision::start},
        {"leftovers still loading", {}, {}, {.leftoverCount = 1, .leftoversBusy = true}, false, Decision::refused},
        {"while working", {ready}, {}, {}, true, Decision::refused},
    };
    for (const auto& row : rows) {
        facts.extras = row.extras;
        const auto start = HomeCleanupStart::decide(row.items, true, facts, row.working, row.running);
        EXPECT_EQ(start.decision, row.expected) << row.scenario;
        // The prompt exists exactly when the cleanup may start, so a caller must check the
        // decision before using it.
        EXPECT_EQ(start.prompt != nullptr, row.expected == Decision::start) << row.scenario;
    }
    // The same single leftover that started a cleanup in the rows above is refused here: with
    // false as the second argument the extras do not count, and no items remain.
    facts.extras = {.leftoverCount = 1};
    EXPECT_EQ(HomeCleanupStart::decide({}, false, facts, false, {}).decision, Decision::refused);  // review list
    // A ready location that waits for no app can start even when no prompt has been shown.
    facts.screen->availableQuitPrompt.reset();
    EXPECT_EQ(HomeCleanupStart::decide({ready}, false, facts, false, {}).decision, Decision::start);
}

// The cleanup run

TEST(HomeCleanupPlan, KeepsTheFilesOfAppsThatStayedOpenOrWereSkipped) {
    // The sizes 1000, 200 and 300 differ so that each total below shows which location was kept
    // back.
    JunkCandidate ready = candidate("/ready", 1000);
    JunkCandidate ofA = waitingFor(candidate("/a", 200), {"com.a"});
    JunkCandidate ofB = waitingFor(candidate("/b", 300), {"com.b"});
    const HomeQuitPrompt prompt({ready, ofA, ofB}, {runningApp(1, "A", "com.a"), runningApp(2, "B", "com.b")});
    const std::set<std::string> asked = HomeCleanupPlan::quitIdentifiers(prompt);
    EXPECT_EQ(asked, (std::set<std::string>{"com.a", "com.b"}));

    // The three results are success, failure with names, and failure without names. When no app is
    // named, all that were asked count as still open, so that their files are kept.
    EXPECT_TRUE(HomeCleanupPlan::stillRunning({true, "", {}}, asked).empty());
    EXPECT_EQ(HomeCleanupPlan::stillRunning({false, "", {"com.b"}}, asked), (std::set<std::string>{"com.b"}));
    EXPECT_EQ(HomeCleanupPlan::stillRunning(CleanupQuitResult{}, asked), asked);

    CleanupRequest leftover;
    leftover.url = FileURL("/leftover", true);
    leftover.bytes = 50;
    // A negative size must add nothing: the first row expects 1000 + 200 + 300 + 50 = 1550, not
    // 1545.
    CleanupRequest negative;
    negative.url = FileURL("/negative", true);
    negative.bytes = -5;
    struct Row {
        std::set<std::string> stillRunning, skipped;
        std::size_t cleaned;
        std::int64_t amount;
        std::string detail;
    };
    // An app that stayed open and one that was skipped have the same effect. Keeping B's files
    // takes 300 from 1550, keeping A's takes 200, and keeping both leaves 1050. The leftover's 50
    // bytes wait for no app and stay in each total.
    const Row rows[] = {
        {{}, {}, 3, 1550, sizeText(1550) + " selected for deletion."},
        {{"com.b"},
         {},
         2,
         1250,
         sizeText(1250) + " selected for deletion. Files for 1 skipped or still-open app are kept."},
        {{},
         {"com.a"},
         2,
         1350,
         sizeText(1350) + " selected for deletion. Files for 1 skipped or still-open app are kept."},
        {asked,
         {},
         1,
         1050,
         sizeText(1050) + " selected for deletion. Files for 2 skipped or still-open apps are kept."},
    };
    for (const auto& row : rows) {
        const HomeCleanupPlan run = HomeCleanupPlan::plan(prompt, row.stillRunning, row.skipped, {leftover, negative});
        // The locations are those of the prompt without the kept ones. The two extra requests are
        // not among them, which is why the first row has 3 and not 5.
        EXPECT_EQ(run.locations.size(), row.cleaned);
        EXPECT_EQ(run.amount, row.amount);
        EXPECT_EQ(run.copy.detail, row.detail);
        EXPECT_EQ(run.copy.tone, run.keptApps == 0 ? HomeQuitCopy::Tone::none : HomeQuitCopy::Tone::partial);
        EXPECT_EQ(run.copy.eyebrow, "CLEANUP IN PROGRESS");
    }

    // A location inside an extra request goes with that folder, whose bytes hold its own: it counts once, and
    // still reaches the engine, which drops it as inside a request it accepted.
    CleanupRequest around;
    around.url = FileURL("/a", true);
    // The folder's 500 bytes already hold the 200 of the location /a, so the total is 1800;
    // counting both would give 2000.
    around.bytes = 500;
    const HomeCleanupPlan inside = HomeCleanupPlan::plan(prompt, {}, {}, {around});
    EXPECT_EQ(inside.locations.size(), 3u);
    EXPECT_EQ(inside.amount, 1000 + 300 + 500);
    EXPECT_EQ(inside.copy.detail, sizeText(1800) + " selected for deletion.");
}

}  // namespace
}  // namespace sorvel
