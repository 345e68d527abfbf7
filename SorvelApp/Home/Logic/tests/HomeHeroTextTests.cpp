// The hero's texts and buttons by state, the scan's progress texts and the kinds card's sentence.
#include "SorvelApp/Home/Logic/Common/HomePresenter.h"
#include "SorvelApp/Home/Logic/Common/HomeHeroText.h"
#include "SorvelApp/Home/Logic/Common/HomeCardsText.h"
#include "SorvelApp/Home/Logic/tests/HomeTestSupport.h"
#include "platform/SharedFormatters.h"

#include <gtest/gtest.h>

namespace sorvel {
namespace {

using home_testing::candidate;
using home_testing::detailsFacts;
using HomeState = HomePresentationState;

TEST(HomeHero, TitlesSubtitlesAndEyebrowsByState) {
    // Each row changes one fresh set of facts. Only the start of the subtitle is given, so its
    // later sentences can change without breaking the table.
    struct Row {
        std::function<void(HomeFacts&)> setUp;
        std::string eyebrow;
        std::string title;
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
             // The candidate is app data as in the row before. Only the missing measured bytes
             // differ, and they change the subtitle from what was found to nothing found.
             f.result->candidates[0].details = StorageDetails{};
             f.result->measuredBytes = 0;
         },
         "SCAN COMPLETE · NOTHING DELETED BY SCANNING", "Nothing to clean automatically",
         "No temporary files were found"},
        {[](HomeFacts& f) {
             // Without a result the eyebrow falls back to the one shown before any scan, although
             // the title already reports the failure.
             f.result.reset();
             f.terminal = HomeJunkScanController::TerminalState::failed("x");
         },
         "SMART SCAN", "This scan couldn’t finish", "Nothing was removed. Check the message below"},
        {[](HomeFacts& f) {
             // Here an unfinished result is kept, so the title stays the same as in the row before
             // while the eyebrow and subtitle speak of a stopped scan.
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
             // A cancelled scan follows the same split as a failed one: the kept result decides
             // the eyebrow, and the way the scan ended decides the title.
             f.result->unfinished = true;
             f.terminal = HomeJunkScanController::TerminalState::cancelled();
         },
         "SCAN STOPPED · COMPLETED CATEGORIES RETAINED", "Scan cancelled", "Completed categories are retained"},
        {[](HomeFacts& f) { f.run->cleaning = true; }, "SCAN COMPLETE · NOTHING DELETED BY SCANNING",
         "Permanently deleting your selection…", "Sorvel checks each item once more"},
    };
    for (const auto& row : rows) {
        // The facts are built inside the loop, so a result that one row resets is there again for
        // the next.
        HomeFacts facts = detailsFacts({candidate("/a", 10)});
        row.setUp(facts);
        const HomePresenter presenter(facts);
        EXPECT_EQ(HomeHeroText(presenter).heroEyebrow(), row.eyebrow) << row.title;
        EXPECT_EQ(HomeHeroText(presenter).heroTitle(), row.title);
        // The check covers a prefix only, so the whole subtitle is printed on failure to show what
        // came instead.
        EXPECT_EQ(HomeHeroText(presenter).heroSubtitle().rfind(row.subtitleStart, 0), 0u)
            << HomeHeroText(presenter).heroSubtitle();
    }
}

TEST(HomeHero, TheStoppedScanNoteNeedsAnUnfinishedResultWithCandidates) {
    // A cancelled scan whose result is complete shows no note; the result must also be marked
    // unfinished. Without candidates there is nothing kept to explain, so the note goes away
    // again.
    HomeFacts facts = detailsFacts({candidate("/a", 10)});
    facts.terminal = HomeJunkScanController::TerminalState::cancelled();
    EXPECT_FALSE(HomeHeroText(HomePresenter(facts)).showsStoppedScanNote());
    facts.result->unfinished = true;
    EXPECT_TRUE(HomeHeroText(HomePresenter(facts)).showsStoppedScanNote());
    facts.result->candidates.clear();
    EXPECT_FALSE(HomeHeroText(HomePresenter(facts)).showsStoppedScanNote());
}

TEST(HomeHero, ActionBarByState) {
    struct Row {
        std::function<void(HomeFacts&)> setUp;
        std::vector<std::string> titles;
    };
    // Nothing is selected in these rows, so no delete button appears. Choosing files and a running
    // cleanup leave the bar empty. A failed scan offers a retry even though a result is still
    // there, and a finished cleanup offers a new scan instead of the old details.
    const Row rows[] = {
        {[](HomeFacts& f) { f.result.reset(); }, {"Start scan"}},
        {[](HomeFacts& f) { f.scanning = true; }, {"Cancel scan"}},
        {[](HomeFacts& f) { f.scanning = f.cancellationRequested = true; }, {"Cancelling…"}},
        {[](HomeFacts&) {}, {"Review details", "Scan again"}},
        {[](HomeFacts& f) { f.result->candidates.clear(); }, {"Scan again"}},
        {[](HomeFacts& f) { f.terminal = HomeJunkScanController::TerminalState::failed("x"); },
         {"Try again", "About access"}},
        {[](HomeFacts& f) { f.screen->choosingFiles = true; }, {}},
        {[](HomeFacts& f) { f.run->cleaning = true; }, {}},
        {[](HomeFacts& f) { f.run->cleanupOutcome = std::make_shared<const CleanupOutcome>(); }, {"Scan again"}},
    };
    for (const auto& row : rows) {
        HomeFacts facts = detailsFacts({candidate("/a", 10)});
        row.setUp(facts);
        std::vector<std::string> titles;
        for (const auto& button : HomeHeroText(HomePresenter(facts)).actionBar()) titles.push_back(button.title);
        EXPECT_EQ(titles, row.titles);
    }
    // The table compares titles alone. This shows that the button of a scan already being
    // cancelled cannot be pressed a second time.
    HomeFacts stopping = detailsFacts({});
    stopping.scanning = stopping.cancellationRequested = true;
    EXPECT_FALSE(HomeHeroText(HomePresenter(stopping)).actionBar()[0].enabled);
    // A busy cleanup blocks a new scan, so the retry is disabled while the second button still
    // works.
    HomeFacts failed = detailsFacts({});
    failed.terminal = HomeJunkScanController::TerminalState::failed("x");
    failed.cleanupBusy = true;
    const auto buttons = HomeHeroText(HomePresenter(failed)).actionBar();
    EXPECT_FALSE(buttons[0].enabled);
    EXPECT_TRUE(buttons[1].enabled);  // "About access" stays available
}

TEST(HomeHero, NoticesForSkippedLimitedAndChangedPlaces) {
    HomeFacts facts = detailsFacts({candidate("/a", 10)});
    // There is no limited coverage yet, so the three issues give a single notice that counts them.
    facts.result->issues = {"one", "two", "three"};
    auto notices = HomeHeroText(HomePresenter(facts)).resultNotices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].text, "3 places were skipped. See “What was checked” for details.");
    facts.result->issues = {"one"};
    EXPECT_EQ(HomeHeroText(HomePresenter(facts)).resultNotices()[0].text,
              "1 place was skipped. See “What was checked” for details.");
    // The three issues are put back to show that they no longer count once coverage entries exist:
    // the notice below speaks of 1 location, not 3.
    facts.result->issues = {"one", "two", "three"};

    facts.result->coverage = {ScanCoverage(FileURL("/p"), CoverageState::partial, "busy")};
    // This flag on a candidate, not the coverage entry above, is what brings the notice about
    // folders that changed.
    facts.result->candidates[0].scanPartial = true;
    // Two protected places share one notice: their notes are joined with a space in the order of
    // the skips, so the list does not grow with each place.
    facts.result->protectedSkips = {
        ProtectedDataSkip{ProtectedDataKind::desktop, FileURL("/d"), ProtectedDataSkipReason::slow},
        ProtectedDataSkip{ProtectedDataKind::documents, FileURL("/e"), ProtectedDataSkipReason::permission}};
    notices = HomeHeroText(HomePresenter(facts)).resultNotices();
    // Three separate causes give three notices in a fixed order: protected places, changed
    // folders, then limited coverage. The lines below rely on these positions.
    ASSERT_EQ(notices.size(), 3u);
    EXPECT_EQ(notices[0].text, facts.result->protectedSkips[0].note() + " " + facts.result->protectedSkips[1].note());
    EXPECT_EQ(notices[0].icon, "lock.shield");
    EXPECT_EQ(notices[1].text, "Some folders changed while Sorvel was checking them. Scan again to include them.");
    EXPECT_EQ(notices[2].text, "A few places couldn’t be checked. 1 location needed permission or was unavailable, "
                               "so these results cover only the places checked.");
    ASSERT_TRUE(notices[2].button.has_value());
    EXPECT_EQ(notices[2].button->title, "About access");
    // An unavailable place is added to the partial one, which makes 2 and switches both the noun
    // and the verbs to the plural.
    facts.result->coverage.push_back(ScanCoverage(FileURL("/q"), CoverageState::unavailable, "gone"));
    EXPECT_NE(HomeHeroText(HomePresenter(facts))
                  .resultNotices()[2]
                  .text.find("2 locations needed permission or were unavailable"),
              std::string::npos);
    EXPECT_EQ(HomeCardsText(HomePresenter(facts)).limitedCoverageLine(), "2 locations incomplete or unavailable");
    // Taking the last entry away again returns the count to 1, which checks the singular of the
    // card's line.
    facts.result->coverage.pop_back();
    EXPECT_EQ(HomeCardsText(HomePresenter(facts)).limitedCoverageLine(), "1 location incomplete or unavailable");

    // The message and the pending rescan each get a notice, with the rescan last because the test
    // reads it at position 1.
    facts.message = "Scan stopped: x";
    facts.needsRescan = true;
    const auto closing = HomeHeroText(HomePresenter(facts)).closingNotices();
    ASSERT_EQ(closing.size(), 2u);
    EXPECT_EQ(closing[1].text, "Files changed after this result. Scan again before choosing another cleanup action.");
    EXPECT_EQ(closing[1].icon, "arrow.clockwise");

    // A stopped scan that kept its completed categories says so once, in the hero, not again in a notice.
    HomeFacts stopped = detailsFacts({candidate("/a", 5)});
    // The earlier "Scan stopped: x" got a notice of its own. This message only repeats what the
    // subtitle says about a cancelled scan with a kept result, so it must not appear.
    stopped.result->unfinished = true;
    stopped.terminal.kind = HomeScanTerminalState::cancelled;
    stopped.message = "Scan stopped. Completed categories are retained; the requested scan did not finish. No files "
                      "were changed.";
    // The state is asserted first because the subtitle and the missing notice have meaning only
    // for a cancelled scan.
    ASSERT_EQ(HomePresenter(stopped).presentationState(), HomeState::cancelled);
    EXPECT_TRUE(HomeHeroText(HomePresenter(stopped))
                    .heroSubtitle()
                    .starts_with("Completed categories are retained for review."));
    EXPECT_TRUE(HomeHeroText(HomePresenter(stopped)).closingNotices().empty());
}

TEST(HomeHero, CleanupFractionPrefersBytes) {
    // Without any progress the fraction is 0, so the bar has a value before the first report
    // arrives.
    HomeFacts facts;
    EXPECT_EQ(HomeHeroText(HomePresenter(facts)).cleanupFraction(), 0);
    facts.cleanupProgress = CleanupProgress{};
    // No byte total is known yet, so the items decide: 2 of 4 gives 0.5.
    facts.cleanupProgress->completed = 2;
    facts.cleanupProgress->total = 4;
    EXPECT_DOUBLE_EQ(HomeHeroText(HomePresenter(facts)).cleanupFraction(), 0.5);
    // Once there is a byte total it wins over the items: 100 of 300 gives one third although half
    // the items are done.
    facts.cleanupProgress->bytesDone = 100;
    facts.cleanupProgress->bytesTotal = 300;
    EXPECT_DOUBLE_EQ(HomeHeroText(HomePresenter(facts)).cleanupFraction(), 1.0 / 3);
    // More bytes than expected, 900 of 300, would give 3, so the fraction is capped at 1.
    facts.cleanupProgress->bytesDone = 900;
    EXPECT_DOUBLE_EQ(HomeHeroText(HomePresenter(facts)).cleanupFraction(), 1);
}

TEST(HomeHero, HistoryLineOnlyWhenSomethingWasFreedOrMoved) {
    // The first amount is what was moved to the Trash and the second what was deleted. A part that
    // is zero is left out, and with both zero there is no line.
    EXPECT_FALSE(historyTotalsLine(0, 0).has_value());
    EXPECT_EQ(historyTotalsLine(2'000'000, 0), "So far with Sorvel: " + byteCountText(2'000'000) + " moved to Trash");
    EXPECT_EQ(historyTotalsLine(2'000'000, 3'000'000), "So far with Sorvel: " + byteCountText(2'000'000) +
                                                           " moved to Trash · about " + byteCountText(3'000'000) +
                                                           " of files deleted");
    HomeFacts facts;
    // A few freed bytes are enough to show the line, but a running scan hides it whatever the
    // totals are.
    facts.historyFreed = 5;
    EXPECT_TRUE(HomeHeroText(HomePresenter(facts)).historyLine().has_value());
    facts.scanning = true;
    EXPECT_FALSE(HomeHeroText(HomePresenter(facts)).historyLine().has_value());
}

TEST(HomeProgress, StageLabels) {
    struct Row {
        std::optional<ScanStage> stage;
        std::optional<JunkCategory> active;
        bool leftovers;
        std::string label;
    };
    // The active category matters only while junk is measured, where developer storage has its own
    // label and browser keeps the general one. The leftovers check takes precedence over the
    // stage: discovery then no longer speaks of caches and logs.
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
        // The preview exists only for rows that name a category, so the other rows also show that
        // a label can be made without one.
        if (row.active) {
            facts.preview.emplace();
            facts.preview->activeCategory = row.active;
        }
        EXPECT_EQ(HomeHeroText(HomePresenter(facts)).stageLabel(), row.label);
    }
}

TEST(HomeProgress, AStoppedScanListsWhatEachCompletedCategoryFoundAndWhatWasChecked) {
    JunkCandidate blocked = candidate("/home/ann/Library/Logs/Old", 2000, JunkCategory::user);
    // The reason a location is blocked is shown after its size. The second candidate has none, so
    // its evidence takes that place.
    blocked.blockReason = "Its app is open.";
    JunkCandidate plain = candidate("/home/ann/Library/Logs/New", 1000, JunkCategory::user);
    plain.evidence = "Log folder";
    JunkScanResult completed = home_testing::resultWith({blocked, plain});
    // Browser was checked and found nothing, and must still appear with an empty list. The
    // findings put user first although browser is given first here.
    completed.scannedCategories = {JunkCategory::browser, JunkCategory::user};
    completed.coverage = {ScanCoverage(FileURL("/home/ann/Library/Logs", true), CoverageState::measured, "Read.")};
    // Issues follow the coverage entries and are listed word for word, while an entry is put
    // together from its path and its reason.
    completed.issues = {"Partial coverage: /home/ann/Library/Logs/Old"};
    HomeFacts facts;
    facts.preview.emplace();
    // The preview gets a copy, so the result has to be complete before this line.
    facts.preview->completedResult = std::make_shared<const JunkScanResult>(completed);

    using Found = HomeHeroText::FoundLocation;
    const HomePresenter presenter(facts);
    const std::vector<std::pair<JunkCategory, std::vector<Found>>> expected{
        {JunkCategory::user,
         {{"Old", "/home/ann/Library/Logs/Old", byteCountText(2000) + " · Its app is open."},
          {"New", "/home/ann/Library/Logs/New", byteCountText(1000) + " · Log folder"}}},
        {JunkCategory::browser, {}},  // checked, nothing found: the list says so
    };
    EXPECT_EQ(HomeHeroText(presenter).completedFindings(), expected);
    EXPECT_EQ(
        HomeHeroText(presenter).completedCheckedPlaces(),
        (std::vector<std::string>{"/home/ann/Library/Logs · Read.", "Partial coverage: /home/ann/Library/Logs/Old"}));

    // A preview without a completed result is normal early in a scan; both lists are then empty.
    facts.preview->completedResult.reset();
    EXPECT_TRUE(HomeHeroText(HomePresenter(facts)).completedFindings().empty());
    EXPECT_TRUE(HomeHeroText(HomePresenter(facts)).completedCheckedPlaces().empty());
}

TEST(HomeProgress, PartialFindingsAndUnfinishedNotes) {
    HomeFacts facts;
    JunkScanPreview preview;
    preview.completedLocations = 4;
    preview.totalLocations = 10;
    // A category with zero bytes gets no row, so only Browser caches is listed and the total found
    // is 3000.
    preview.categoryBytes = {{JunkCategory::browser, 3000}, {JunkCategory::developer, 0}};
    facts.preview = std::move(preview);
    const HomePresenter presenter(facts);
    EXPECT_TRUE(presenter.showsPartialFindings());
    EXPECT_EQ(HomeHeroText(presenter).partialCountsLine(),
              "4 of 10 temporary-file locations checked · " + byteCountText(3000) + " found");
    EXPECT_EQ(HomeHeroText(presenter).partialCategoryRows(),
              (std::vector<std::pair<std::string, std::string>>{{"Browser caches", byteCountText(3000)}}));
    // The same preview is hidden while a scan runs, since partial findings belong to a scan that
    // has ended.
    facts.scanning = true;
    EXPECT_FALSE(HomePresenter(facts).showsPartialFindings());

    HomeFacts stopped = detailsFacts({});
    EXPECT_FALSE(HomePresenter(stopped).unfinishedNote().has_value());
    stopped.result->unfinished = true;
    // The result is unfinished but no requested category is missing, so the note has none to name
    // and uses another sentence.
    EXPECT_EQ(HomePresenter(stopped).unfinishedNote(), "Stopped scan · requested categories were checked, but the "
                                                       "requested scan stopped before final completion.");
    // With two categories scanned the other four are named as unfinished, in alphabetical order of
    // their titles.
    stopped.result->scannedCategories = {JunkCategory::applications, JunkCategory::user};
    EXPECT_EQ(HomePresenter(stopped).unfinishedNote(),
              "Stopped scan · unfinished categories: Browser caches, Developer storage, Editor caches, System caches.");
}

TEST(HomeKinds, TheSentenceAddsOnlyWhatTheKindRowsShow) {
    // Developer storage and app data have cards of their own: the kinds card's sentence leaves them out, so it
    // adds up to the rows under it.
    JunkCandidate developer = candidate("/dev", 7000);
    // Either mark takes a candidate out of the sentence, the developer category here or the
    // details below. Of 2000 + 7000 + 9000 bytes only the first 2000 are named.
    developer.category = JunkCategory::developer;
    JunkCandidate appData = candidate("/data", 9000);
    appData.details = StorageDetails{};
    const HomeFacts facts = detailsFacts({candidate("/r", 2000), developer, appData});
    EXPECT_EQ(HomeHeroText(HomePresenter(facts)).kindsSentence(),
              "What the scan found under Temporary files, kind by kind. " + byteCountText(2000) +
                  " is ready to clean now.");
}

TEST(HomeKinds, TheSentenceAddsQuitBytesFromOneByte) {
    // With nothing found the sentence still stands and names zero bytes, and the part about
    // quitting apps is left out.
    HomeFacts facts = detailsFacts({});
    EXPECT_EQ(HomeHeroText(HomePresenter(facts)).kindsSentence(),
              "What the scan found under Temporary files, kind by kind. " + byteCountText(0) +
                  " is ready to clean now.");
    // One byte is the smallest amount that must bring in the second part of the sentence.
    JunkCandidate quit = candidate("/q", 1);
    // Not being reviewable yet and naming an app to quit moves the location out of the ready
    // amount, which stays at 2000 and does not become 2001.
    quit.canReview = false;
    quit.appsToQuit = {"com.a"};
    facts = detailsFacts({candidate("/r", 2000), quit});
    EXPECT_EQ(HomeHeroText(HomePresenter(facts)).kindsSentence(),
              "What the scan found under Temporary files, kind by kind. " + byteCountText(2000) +
                  " is ready to clean now, and " + byteCountText(1) + " more after quitting apps.");
}

}  // namespace
}  // namespace sorvel
