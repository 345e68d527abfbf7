// The Home screen used end to end offscreen: a scan of a fixture home, a selection, the quit plan, the engine
// deleting the files and the finished outcome; the kinds list, its pages and the category sheet.
#include "SorvelApp/Home/Review/HomeCategorySheet.h"
#include "SorvelApp/Home/Logic/QuitAndClean/HomeCleanupStart.h"
#include "SorvelApp/Home/Logic/Common/HomeJunkSummary.h"
#include "SorvelApp/Home/tests/HomeViewTestSupport.h"
#include "model/FileIdentity.h"
#include "platform/SharedFormatters.h"

#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace sorvel {
namespace {

using namespace home_testing;

// A real cache folder under the fixture home, measured as the scan would.
JunkCandidate realCache(ViewHarness& h, const std::string& relative,
                        JunkCategory category = JunkCategory::applications) {
    // The file has as many bytes as the candidate claims, so two such caches give the 8192 that
    // the cleaning card is checked against.
    h.scratch.file("home/" + relative + "/data.bin", std::string(4096, 'x'));
    JunkCandidate made = candidate(h.scratch.path() + "/home/" + relative, 4096, category);
    // Read from the disk after the folder was filled, so the candidate carries the identity of the
    // folder as the engine will find it.
    made.identity = FileIdentity::read(made.url);
    made.cacheCleanup = true;
    made.owner = "App";
    made.evidence = "Cache folder";
    return made;
}

// Turns a ready location into one that waits for an app: it cannot be cleaned right away, and the
// same bundle ID stands both as the app to quit and as the running owner. The argument is a copy,
// so the caller's candidate stays as it was.
JunkCandidate ownedByApp(JunkCandidate made, const std::string& app) {
    made.canReview = false;
    made.appsToQuit = {app};
    made.runningOwnerBundleIDs = {app};
    return made;
}

// Runs the engine's work and what it posts back until `done`.
template <class Done>
void drainUntil(ViewHarness& h, Done done) {
    // The loop is bounded so that a condition that never comes true ends in the caller's failed
    // check instead of a hang. It sleeps 100 microseconds only when the executor had nothing to
    // run, which makes at least 10 seconds if all 100,000 turns are idle.
    for (int spins = 0; !done() && spins < 100000; ++spins) {
        if (h.executor.runPending() == 0) std::this_thread::sleep_for(std::chrono::microseconds(100));
        test::processEvents();
    }
}

// Matches the start of the accessible name, because the rest of a clean button's name is not fixed
// here. Buttons on hidden pages are passed over, and null means that none was found.
QAbstractButton* buttonStartingWith(const QWidget* root, const QString& prefix) {
    for (auto* button : root->findChildren<QAbstractButton*>()) {
        if (button->accessibleName().startsWith(prefix) && button->isVisibleTo(root->window())) return button;
    }
    return nullptr;
}

TEST(HomeCleanupRunView, ScanSelectQuitPlanEngineAndFinishedOutcome) {
    ViewHarness h;
    const JunkCandidate ready = realCache(h, "Library/Caches/com.example.ready");
    const JunkCandidate ofBrowser =
        ownedByApp(realCache(h, "Library/Caches/com.example.browser"), "com.example.browser");
    // The process ID and the start time together tell one launch of the app from another; the next
    // test changes only the start time.
    CleanupRunningApp browser = runningApp(4242, "Browser", "com.example.browser");
    browser.startTime = 77;
    // Set before the scan, so the browser is already running when the selection and the quit plan
    // are worked out.
    h.running = {browser};
    h.scanTo({ready, ofBrowser});
    test::processEvents();
    // The scan selects just the location that can be cleaned now. The browser's cache has to be
    // added by hand below.
    EXPECT_EQ(h.view->state().selectedCleanup, std::set<std::string>{ready.url.path});

    // The open app's caches join the selection; the clean button now asks it to quit.
    h.view->screenController().select({ofBrowser.url.path}, true);
    QAbstractButton* clean = buttonStartingWith(h.content(), QStringLiteral("Quit 1 app & delete"));
    ASSERT_NE(clean, nullptr);
    EXPECT_TRUE(clean->isEnabled());
    QTest::mouseClick(clean, Qt::LeftButton);
    test::processEvents();
    // The click asks the app to quit and then waits. The plan holds process ID 4242, one request
    // went out for it, and no file is touched while the app is still running.
    ASSERT_NE(h.run->state->quitPhase.asQuitting(), nullptr);
    EXPECT_EQ(h.run->state->quitPhase.asQuitting()->chosen, std::set<std::int32_t>{4242});
    EXPECT_EQ(h.quitRequests, std::vector<std::int32_t>{4242});
    EXPECT_TRUE(std::filesystem::exists(ofBrowser.url.path));

    // The browser quits; the wait ends and the engine deletes both locations.
    h.running.clear();
    // The wait goes by the harness clock, so time is moved by hand instead of slept through. The
    // app must leave the list first, or the wait would find it still running.
    h.clock.advance(0.3);
    drainUntil(h, [&] { return h.run->state->cleanupOutcome != nullptr; });
    // Bound after the outcome has arrived, so the checks below look at the finished state.
    const auto& run = h.run->state.get();
    ASSERT_TRUE(run.cleanupOutcome);
    EXPECT_EQ(run.cleanupOutcome->deletedCount(), 2);
    EXPECT_FALSE(std::filesystem::exists(ready.url.path));
    EXPECT_FALSE(std::filesystem::exists(ofBrowser.url.path));
    ASSERT_NE(run.quitPhase.asCleaning(), nullptr);
    // 2 × 4096 = 8192: the browser's cache counts in full once its app has quit.
    EXPECT_EQ(run.quitPhase.asCleaning()->finish.detail,
              sharedByteCountFormatter().string(8192) + " selected for deletion.");
    EXPECT_FALSE(run.cleaning);
    EXPECT_FALSE(run.quitPrompt);
    // What was deleted leaves the selection and, below, the scan result as well, without another
    // scan being run.
    EXPECT_TRUE(h.view->state().selectedCleanup.empty());
    EXPECT_TRUE(run.leftAlone.empty());
    EXPECT_TRUE(h.controller->result.get()->candidates.empty());
    EXPECT_EQ(HomePresenter(h.view->facts()).presentationState(), HomePresentationState::outcome);
}

TEST(HomeCleanupRunView, AnAppReopenedSinceThePlanRefusesTheCleanup) {
    ViewHarness h;
    const JunkCandidate ofBrowser =
        ownedByApp(realCache(h, "Library/Caches/com.example.browser"), "com.example.browser");
    CleanupRunningApp browser = runningApp(4242, "Browser", "com.example.browser");
    // The plan is made while the start time is 77. After the selection the list says 99 for the
    // same process ID, which has to count as a different launch.
    browser.startTime = 77;
    h.running = {browser};
    h.scanTo({ofBrowser});
    h.view->screenController().select({ofBrowser.url.path}, true);
    // Quit and opened again: the same process id, another start.
    h.running[0].startTime = 99;
    h.view->perform(HomeButton{"", HomeCommand::clean});
    test::processEvents();
    // The refusal comes before any app is asked to quit: a message is set, a new scan is required,
    // no request was sent and the cache is still there.
    EXPECT_EQ(h.quit->quitMessage.get(), std::string(HomeCleanupStart::appsChangedMessage));
    EXPECT_TRUE(h.quit->needsRescan.get());
    EXPECT_TRUE(h.quitRequests.empty());
    EXPECT_FALSE(h.run->state->quitPrompt);
    EXPECT_TRUE(std::filesystem::exists(ofBrowser.url.path));
    // The button keeps its title but is disabled, so the outdated plan cannot be started again
    // before a rescan.
    QAbstractButton* clean = buttonStartingWith(h.content(), QStringLiteral("Quit 1 app & delete"));
    ASSERT_NE(clean, nullptr);
    EXPECT_FALSE(clean->isEnabled());
}

TEST(HomeCleanupRunView, CancellingTheQuitWaitDeletesNothing) {
    ViewHarness h;
    const JunkCandidate ready = realCache(h, "Library/Caches/com.example.ready");
    const JunkCandidate ofBrowser =
        ownedByApp(realCache(h, "Library/Caches/com.example.browser"), "com.example.browser");
    h.running = {runningApp(4242, "Browser", "com.example.browser")};
    h.scanTo({ready, ofBrowser});
    h.view->screenController().select({ofBrowser.url.path}, true);
    // A copy, since the view's state moves on and the selection after the cancel is compared with
    // this one.
    const auto selected = h.view->state().selectedCleanup;
    h.view->perform(HomeButton{"", HomeCommand::clean});
    test::processEvents();
    QAbstractButton* cancel = findButton(h.content(), QStringLiteral("Cancel cleanup"));
    ASSERT_NE(cancel, nullptr);
    QTest::mouseClick(cancel, Qt::LeftButton);
    // The browser stays in the running list, so it is the cancel and not a quit that ends the wait
    // when the clock moves on.
    h.clock.advance(0.3);
    drainUntil(h, [&] { return !h.quit->preparingCleanup.get(); });
    test::processEvents();
    const auto& run = h.run->state.get();
    // The run is back at choosing, with no outcome and the same selection, so the user can start
    // again from where they were.
    EXPECT_TRUE(run.quitPhase.isChoose());
    EXPECT_FALSE(run.cleanupOutcome);
    EXPECT_FALSE(run.quitPrompt);
    EXPECT_EQ(h.view->state().selectedCleanup, selected);
    EXPECT_TRUE(std::filesystem::exists(ready.url.path));
}

TEST(HomeKindsView, KindPagesOpenTheirSheetWhoseTicksFoldIntoTheSelection) {
    ViewHarness h;
    // These paths need no files, as nothing is deleted here. The two logs share a kind and add up
    // to 5000 bytes; the app cache of another kind shows later that its selection is left alone.
    JunkCandidate one = candidate(h.scratch.path() + "/home/Library/Logs/one", 3000, JunkCategory::user);
    JunkCandidate two = candidate(h.scratch.path() + "/home/Library/Logs/two", 2000, JunkCategory::user);
    JunkCandidate app = candidate(h.scratch.path() + "/home/Library/Caches/app", 500);
    h.scanTo({one, two, app});
    test::processEvents();
    const auto before = h.view->state().selectedCleanup;
    ASSERT_EQ(before.size(), 3U);

    // The row is found by its full accessible name. Found and ready are both 5000 because each log
    // can be cleaned now.
    QAbstractButton* row =
        findButton(h.content(), QStringLiteral("Logs & reports, ") + qs(sharedByteCountFormatter().string(5000)) +
                                    QStringLiteral(" found, ") + qs(sharedByteCountFormatter().string(5000)) +
                                    QStringLiteral(" ready now"));
    ASSERT_NE(row, nullptr);
    QTest::mouseClick(row, Qt::LeftButton);
    test::processEvents();
    EXPECT_EQ(h.view->state().openKind, JunkCategory::user);
    EXPECT_TRUE(showsText(h.content(), QStringLiteral("Can be cleaned now.")));
    ASSERT_NE(findButton(h.content(), QStringLiteral("Open macOS Storage settings")), nullptr);

    QAbstractButton* review = findButton(h.content(), QStringLiteral("Review 2 locations"));
    ASSERT_NE(review, nullptr);
    QTest::mouseClick(review, Qt::LeftButton);
    test::processEvents();
    ASSERT_NE(h.view->categorySheet(), nullptr);
    EXPECT_EQ(h.sheet.data(), h.view->categorySheet());
    // The sheet works on a selection of its own, filled with the ticked locations of its kind.
    // `selectedCleanup` takes over the changes when the sheet closes.
    EXPECT_EQ(h.view->state().selection, (std::set<std::string>{one.url.path, two.url.path}));

    // Untick one location, filter, then close with Escape: the untick folds in, the other kinds stay.
    QAbstractButton* tick = findButton(h.sheet, QStringLiteral("one"));
    ASSERT_NE(tick, nullptr);
    QTest::mouseClick(tick, Qt::LeftButton);
    test::processEvents();
    // Without the 3000 bytes of the first log, one location with 2000 is left.
    EXPECT_TRUE(showsText(h.sheet, QStringLiteral("1 location · ") + qs(sharedByteCountFormatter().string(2000)) +
                                       QStringLiteral(" selected")));
    auto* filter = static_cast<HomeCategorySheet*>(h.view->categorySheet())->filterField();
    // Typed in capitals on purpose: the query keeps the text as typed while the match with the
    // lower-case name ignores case.
    QTest::keyClicks(filter, QStringLiteral("TWO"));
    test::processEvents();
    EXPECT_EQ(h.view->state().query, "TWO");
    EXPECT_EQ(findButton(h.sheet, QStringLiteral("one")), nullptr);
    // A sheet taller than the one row left keeps its items at their own heights, packed at the top.
    h.sheet->resize(h.sheet->width(), 600);
    test::processEvents();
    const auto rows = h.sheet->findChildren<QWidget*>(QStringLiteral("home-location-row"));
    // The filtered rows may still exist as hidden children, so the first visible one is taken.
    const auto left = std::find_if(rows.begin(), rows.end(), [](QWidget* each) { return each->isVisible(); });
    ASSERT_NE(left, rows.end());
    for (const QWidget* item : (*left)->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!item->isVisible()) continue;
        // An item whose height depends on its width is asked for that height at its present width,
        // the others for their size hint. Any stretching by the 600-pixel sheet would show as a
        // difference.
        const int natural = item->hasHeightForWidth() ? item->heightForWidth(item->width()) : item->sizeHint().height();
        EXPECT_EQ(item->height(), natural) << item->metaObject()->className();
    }
    QTest::keyClick(h.sheet, Qt::Key_Escape);
    test::processEvents();
    EXPECT_FALSE(h.view->state().category);
    // The unticked log is gone from the selection although the filter was hiding its row at the
    // time. The second log and the app cache remain.
    EXPECT_EQ(h.view->state().selectedCleanup, (std::set<std::string>{two.url.path, app.url.path}));

    // The page's rescan scans the kind alone and leaves it open.
    QTest::mouseClick(findButton(h.content(), QStringLiteral("Scan logs & reports again")), Qt::LeftButton);
    ASSERT_FALSE(h.requests.empty());
    EXPECT_EQ(h.controller->scanningCategory.get(), JunkCategory::user);
    EXPECT_EQ(h.view->state().openKind, JunkCategory::user);
}

TEST(HomeScanningView, StatusCellsAndTheElapsedLineFollowTheScan) {
    ViewHarness h;
    h.scanner = [](const JunkScanRequest&, const JunkScanCallbacks&, std::stop_token) { return resultWith({}); };
    // The scan covers developer storage alone and the executor is not pumped here, so the screen
    // stays in its scanning state through the checks.
    h.controller->startScan(JunkCategory::developer);
    test::processEvents();
    const auto cells = h.content()->findChildren<QWidget*>(QStringLiteral("home-step-cell"));
    ASSERT_EQ(cells.size(), 6U);
    // Temporary files are outside this scan, so the subtitle is empty and the name ends right
    // after the comma and space.
    EXPECT_EQ(cells[0]->accessibleName(), QStringLiteral("Temporary files, "));
    EXPECT_EQ(cells[3]->accessibleName(), QStringLiteral("Leftovers from removed apps, Checked in Apps"));
    EXPECT_TRUE(showsText(h.content(), qs(sharedNumberFormatter().stringOrPlainDigits(0)) +
                                           QStringLiteral(" files checked · 0:00 elapsed")));
    // 75 seconds make 1:15. The refresh is called by hand, as moving the harness clock does not
    // itself redraw the line.
    h.clock.advance(75);
    h.view->refresh();
    EXPECT_TRUE(showsText(h.content(), QStringLiteral("0 files checked · 1:15 elapsed")));
    QTest::mouseClick(findButton(h.content(), QStringLiteral("Cancel scan")), Qt::LeftButton);
    test::processEvents();
    // The clock has not moved since, so the time stays at 1:15 and only the words before it
    // change.
    EXPECT_TRUE(showsText(h.content(), QStringLiteral("Waiting for file access · 1:15 elapsed")));
    ASSERT_NE(findButton(h.content(), QStringLiteral("Cancelling…")), nullptr);
    // The button stays in place but is disabled, so the cancel cannot be asked for twice.
    EXPECT_FALSE(findButton(h.content(), QStringLiteral("Cancelling…"))->isEnabled());
}

}  // namespace
}  // namespace sorvel
