// The review list, the finished-cleanup view and the overview as a person uses them: a real junk scan of a
// fixture home, the list narrowed by keyboard and rail, a real cleanup of the chosen locations, and the
// finished view's sections; with light and dark photographs under build/screenshots/home/.
#include "SorvelApp/DesignSystem/SorvelCheckBox.h"
#include "SorvelApp/DesignSystem/SorvelFadeUp.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SorvelSuccessBadge.h"
#include "SorvelApp/Home/Logic/Overview/OverviewLargeFileSearch.h"
#include "SorvelApp/Home/Overview/OverviewView.h"
#include "SorvelApp/Home/tests/HomeViewTestSupport.h"
#include "SorvelApp/Session/Logic/tests/ScanSessionTestSupport.h"
#include "SorvelApp/Shared/SorvelStorageStatusStore.h"
#include "SorvelApp/Toolkit/Environment.h"

#include <QtCore/QAbstractAnimation>
#include <QtTest/QTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

namespace sorvel {
namespace review_view_tests {

using home_testing::findButton;
using home_testing::showsText;
using home_testing::ViewHarness;

// Waits for the entrances and badges to finish, so that a photograph shows what a person sees.
void settle(QWidget* root) {
    // Looks the children up afresh on each poll, so an entrance or badge created during the wait
    // is waited for too. A progress below 1 means the animation still runs. The result is dropped:
    // if the time runs out, the caller goes on with the picture as it stands.
    test::waitUntil(
        [root] {
            for (auto* fade : root->findChildren<SorvelFadeUp*>()) {
                if (fade->progress() < 1) return false;
            }
            for (auto* badge : root->findChildren<SorvelSuccessBadge*>()) {
                if (badge->progress() < 1) return false;
            }
            return true;
        },
        3000);
    // Handles the events the last animation steps queued, so that layout and painting are up to
    // date before the caller renders.
    test::processEvents();
}

// Creates the missing parent folders, then a file of the given number of bytes, all the same
// letter. Two files of the same size therefore have identical contents, which the duplicates test
// relies on. An existing file at the path is replaced.
void write(const std::string& path, std::size_t bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
}

// A home with caches, logs and browser data the real junk scan finds.
void fillHome(const std::string& home) {
    // The editor's cache holds 3,000,000 + 1,500,000 = 4,500,000 bytes in two nested files. Caches
    // and logs both need entries here: the tests filter by "LOGS" and by category and expect some
    // rows to stay and others to go.
    write(home + "/Library/Caches/com.example.editor/blobs/one.bin", 3'000'000);
    write(home + "/Library/Caches/com.example.editor/blobs/two.bin", 1'500'000);
    write(home + "/Library/Caches/com.example.mail/index.db", 800'000);
    write(home + "/Library/Caches/com.example.music/artwork.cache", 2'200'000);
    write(home + "/Library/Logs/DiagnosticReports/crash-1.ips", 400'000);
    write(home + "/Library/Logs/com.example.mail/mail.log", 250'000);
}

// The Home screen after a real scan of the fixture home.
struct ScannedHome : ViewHarness {
    // The base has already built the scratch folder and the controller when this body runs. The
    // files must exist and the real scan function must be in place before startScan, or the scan
    // would see an empty home or use the harness's own scanner. The events at the end let the view
    // take up the result.
    ScannedHome() {
        fillHome(scratch.path() + "/home");
        scanner = HomeScanOperations::system().junkScan;
        controller->startScan();
        finishWork();
        test::processEvents();
    }

    // Switches the view over through its controller and returns the list now on screen. The
    // pointer can be null, so callers assert it, and it must be fetched again after the review was
    // left: reviewList() is null while no files are being chosen.
    CleanupReviewView* openReview() {
        view->screenController().setChoosingFiles(true);
        test::processEvents();
        return view->reviewList();
    }

    // Waits for the running cleanup's outcome.
    bool finishCleanup() {
        // Work for the main thread waits in the executor, so each poll runs what is pending before
        // it looks for the outcome. Returns false if no outcome came before the wait gave up;
        // callers assert it for that reason.
        return test::waitUntil([this] {
            executor.runPending();
            return run->state->cleanupOutcome != nullptr;
        });
    }
};

// The ids come in the order the list shows them, so comparing two results checks the sorting as
// well as the contents.
std::vector<std::string> rowIDs(const CleanupReviewView& review) {
    std::vector<std::string> ids;
    // Held in a variable so that the model lives as long as the loop over its candidates.
    const CleanupReviewModel shown = review.model();
    for (const JunkCandidate* candidate : shown.visibleCandidates()) ids.push_back(candidate->id());
    return ids;
}

TEST(HomeReviewList, ARealScanIsListedWithItsSummaryAndEveryReadyLocationChosen) {
    ScannedHome h;
    auto* review = h.openReview();
    ASSERT_NE(review, nullptr);
    const auto& candidates = review->inputs().locations();
    // A lower bound and not an exact number, because the real scan decides how the six fixture
    // files are grouped into locations. The texts checked below are built from the count it found.
    ASSERT_GE(candidates.size(), 3u) << "the fixture home's caches and logs are found";
    EXPECT_EQ(HomePresenter(h.view->facts()).presentationState(), HomePresentationState::selection);
    EXPECT_TRUE(showsText(review, "Review & choose"));
    EXPECT_TRUE(showsText(review, QString::fromStdString(review->model().summaryTotal())));
    EXPECT_TRUE(showsText(
        review, QString::fromStdString("Temporary files · " + std::to_string(candidates.size()) + " locations")));
    // A new result starts with every ready location chosen.
    EXPECT_EQ(review->model().selectedReady().size(), review->model().readyCandidates().size());
    EXPECT_TRUE(showsText(review, "Permanently deletes selected files. Cannot be undone."));
}

// The findings filter sets its typing and hint at the person's text size, as the rows below it.
TEST(HomeReviewList, TheFilterFieldFollowsTheTextSize) {
    // Each size gets a home and a view of its own, with the scale set before the list is opened.
    for (const double scale : {1.0, 1.3}) {
        SCOPED_TRACE(scale);
        ScannedHome h;
        Environment::setTextScale(h.view.get(), scale);
        auto* review = h.openReview();
        ASSERT_NE(review, nullptr);
        const auto* field = review->findChild<QLineEdit*>();
        ASSERT_NE(field, nullptr);
        // The expected size comes from the same font function with the base size 12 and the scale
        // under test, so the check follows that function's rounding and needs no pixel number
        // here.
        EXPECT_EQ(field->font().pixelSize(), sorvelFont(12, std::nullopt, std::nullopt, scale).pixelSize());
    }
}

// At the narrowest window and a wide one, standard and larger text, the page stays within the screen: every word
// shows whole on its line or wraps with the height its lines need, none past the page's right edge.
TEST(HomeReviewList, ThePageKeepsItsWordsWholeWithinTheScreenAtEveryWidthAndTextSize) {
    // Two widths and two text sizes make four runs, each with a fresh scan, so that no opened row
    // or layout carries over from the run before.
    for (const int width : {820, 1380}) {
        for (const double scale : {1.0, 1.3}) {
            SCOPED_TRACE(std::to_string(width) + " at " + std::to_string(scale));
            ScannedHome h;
            Environment::setTextScale(h.view.get(), scale);
            h.view->resize(width, 800);
            auto* review = h.openReview();
            ASSERT_NE(review, nullptr);
            // One row open shows its details too.
            const JunkCandidate& first = *review->model().visibleCandidates().front();
            // The button is found through the owner's name as the row itself gives it, so the test
            // doesn't depend on how the scan names the fixture's folders.
            QAbstractButton* details = findButton(review, QStringLiteral("Details for ") +
                                                              QString::fromStdString(review->model().row(first).owner));
            ASSERT_NE(details, nullptr);
            details->click();
            test::processEvents();
            // Mapping the point at x = width gives the right edge in the window's coordinates. A
            // list that starts at 0 and is 820 wide in an 820 window gives 820, which still fits.
            EXPECT_LE(review->mapTo(h.view.get(), QPoint(review->width(), 0)).x(), width);
            for (const Text* text : review->findChildren<Text*>()) {
                // Asks whether the text is shown within the review. Hidden texts have no layout
                // worth measuring and empty ones nothing to cut.
                if (!text->isVisibleTo(review) || text->text().isEmpty()) continue;
                const std::string shown = text->text().toStdString();
                EXPECT_LE(text->mapTo(h.view.get(), QPoint(text->width(), 0)).x(), width) << shown;
                // Texts styled to truncate may shorten their words, so for them the right edge is
                // the one thing checked. The others must display their full text, with the height
                // their wrapped lines need or the width their single line needs.
                if (text->style().truncates) continue;
                EXPECT_EQ(text->displayedText(), text->text()) << shown;
                if (text->style().wraps)
                    EXPECT_GE(text->height(), text->heightForWidth(text->width())) << shown;
                else
                    EXPECT_GE(text->width(), text->sizeHint().width()) << shown;
            }
            // Buttons paint their own label, so they are measured separately: at least as wide as
            // their size hint, and not past the window's right edge.
            for (const QAbstractButton* button : review->findChildren<QAbstractButton*>()) {
                if (!button->isVisibleTo(review) || button->text().isEmpty()) continue;
                EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
                EXPECT_LE(button->mapTo(h.view.get(), QPoint(button->width(), 0)).x(), width)
                    << button->text().toStdString();
            }
        }
    }
}

TEST(HomeReviewList, ATickShowsInItsOwnRowAndTheTotalsAndTicksBackAgain) {
    ScannedHome h;
    auto* review = h.openReview();
    ASSERT_NE(review, nullptr);
    const JunkCandidate* first = review->model().visibleCandidates().front();
    // The row is looked up by an object name made of a prefix and this id, which stays the same
    // while the row is ticked and unticked.
    const std::string id = first->id();
    QWidget* row = review->findChild<QWidget*>(QString::fromStdString("review-row:" + id));
    ASSERT_NE(row, nullptr);
    auto* check = row->findChild<SorvelCheckBoxToggle*>();
    ASSERT_NE(check, nullptr);
    // Counted before the first click, as the base for the totals expected in the loop.
    const std::size_t chosen = review->model().selectedReady().size();
    ASSERT_TRUE(check->isChecked());

    // The box starts ticked, so three clicks lead to off, on and off again. The third shows that a
    // row ticked back still answers to a click.
    for (const bool on : {false, true, false}) {
        check->click();
        test::processEvents();
        // Checks the screen's own selection and the box separately: the box could change its look
        // without the choice reaching the state, or the other way round.
        EXPECT_EQ(h.view->state().selectedCleanup.count(id) != 0, on);
        EXPECT_EQ(check->isChecked(), on);
        // The row stays; what counts the selection follows it.
        EXPECT_EQ(review->findChild<QWidget*>(QString::fromStdString("review-row:" + id)), row);
        // With 5 locations chosen at the start, the three turns expect 4, 5 and 4, both in the
        // "selected" text and in the model.
        const std::size_t now = on ? chosen : chosen - 1;
        EXPECT_TRUE(showsText(review, QString::fromStdString(std::to_string(now) + " selected")));
        EXPECT_EQ(review->model().selectedReady().size(), now);
    }
}

TEST(HomeReviewList, OpenedAgainItShowsWhatAFreshListShowsWithTheSelectionOfNow) {
    ScannedHome h;
    auto* review = h.openReview();
    ASSERT_NE(review, nullptr);
    // The order and contents of an untouched list, kept for comparison with the list that is
    // opened later.
    const auto opening = rowIDs(*review);
    ASSERT_GE(opening.size(), 3u);
    const std::string first = opening.front();

    // Narrowed, sorted by name and a row opened; then left, and the selection changed meanwhile.
    QTest::keyClicks(review->searchField(), "cache");
    // Setting the index from code doesn't send Qt's activated signal, which stands for a choice
    // made by a person. The next line sends it by hand, so the list sorts as it would after a real
    // choice.
    review->sortMenu()->setCurrentIndex(1);
    emit review->sortMenu()->activated(1);
    QAbstractButton* attention = findButton(review, "Needs attention");
    ASSERT_NE(attention, nullptr);
    attention->click();
    // The state is copied, changed and handed back whole, so the search, sorting and filter set
    // above stay as they are while the row is opened.
    CleanupReviewState expanded = review->state();
    expanded.expanded.insert(first);
    review->setState(expanded);
    test::processEvents();
    // Makes sure the state really differs from a new one. Without this the comparison after
    // reopening would pass even if nothing had been changed.
    ASSERT_NE(review->state(), CleanupReviewState{});
    h.view->screenController().setChoosingFiles(false);
    test::processEvents();
    EXPECT_EQ(h.view->reviewList(), nullptr);
    // The selection changes while no review is on screen, so the new list has to read it on
    // opening and can't have followed it live.
    h.view->screenController().setSelection({first});

    // The list fetched earlier is gone by now, so the pointer is replaced before anything else is
    // asked of it.
    review = h.openReview();
    ASSERT_NE(review, nullptr);
    EXPECT_EQ(review->state(), CleanupReviewState{});
    EXPECT_TRUE(review->searchField()->text().isEmpty());
    EXPECT_EQ(review->sortMenu()->currentIndex(), 0);
    EXPECT_EQ(rowIDs(*review), opening);
    for (const auto& id : opening) {
        // Rows the list let go may wait hidden for their deletion.
        QWidget* row = nullptr;
        // More than one widget can carry the same name, so the lookup goes through all of them and
        // keeps one that is shown within the review.
        for (QWidget* each : review->findChildren<QWidget*>(QString::fromStdString("review-row:" + id)))
            if (each->isVisibleTo(review)) row = each;
        ASSERT_NE(row, nullptr) << id;
        auto* check = row->findChild<SorvelCheckBoxToggle*>();
        ASSERT_NE(check, nullptr) << id;
        // The selection was set to the first id alone, so its box must be ticked and the boxes of
        // the other rows must not be.
        EXPECT_EQ(check->isChecked(), id == first) << id;
        for (auto* button : row->findChildren<QAbstractButton*>())
            EXPECT_NE(button->accessibleDescription(), QStringLiteral("Expanded")) << id;
    }
    const CleanupReviewModel shown = review->model();
    // The first location counts as selected and ready if it can be selected at all. Otherwise its
    // id is in the selection but the ready count stays 0, so the expected number depends on this
    // answer.
    const bool chosen = CleanupReviewModel::isSelectable(review->inputs(), *shown.visibleCandidates().front());
    EXPECT_EQ(shown.selectedReady().size(), chosen ? 1u : 0u);
    EXPECT_FALSE(showsText(review, "No matching locations. Try another app, category or path."));
}

TEST(HomeReviewList, KeyboardNarrowsTheListAndTheSelectionSurvivesIt) {
    ScannedHome h;
    auto* review = h.openReview();
    ASSERT_NE(review, nullptr);
    // The unfiltered number of rows: the filter must bring it down, and clearing the field must
    // restore it.
    const std::size_t all = rowIDs(*review).size();

    // Typing into the search field filters as it is typed; the clear button empties it.
    review->searchField()->setFocus();
    // Typed in capitals while the folder on disk is called "Logs": the filter has to ignore case
    // to find anything.
    QTest::keyClicks(review->searchField(), "LOGS");
    test::processEvents();
    const auto logs = rowIDs(*review);
    ASSERT_FALSE(logs.empty());
    // Together with the check above this rules out both a filter that hides everything and one
    // that does nothing.
    EXPECT_LT(logs.size(), all);
    for (const auto& id : logs) EXPECT_NE(id.find("/Library/Logs/"), std::string::npos) << id;
    EXPECT_TRUE(review->searchField()->hasFocus()) << "the field stays while the list follows it";
    QAbstractButton* clear = findButton(review, "Clear the findings filter");
    ASSERT_NE(clear, nullptr);
    clear->click();
    test::processEvents();
    EXPECT_EQ(rowIDs(*review).size(), all);

    // A rail entry takes focus and is pressed with the space bar.
    QAbstractButton* logsRail = findButton(review, "Logs & reports");
    ASSERT_NE(logsRail, nullptr);
    logsRail->setFocus();
    // The key goes to the focused button itself, so the entry is pressed through the keyboard path
    // and not by a click.
    QTest::keyClick(logsRail, Qt::Key_Space);
    test::processEvents();
    EXPECT_EQ(review->state().activeCategory, JunkCategory::user);
    const auto shown = rowIDs(*review);
    ASSERT_FALSE(shown.empty());
    const CleanupReviewModel inView = review->model();
    for (const JunkCandidate* candidate : inView.visibleCandidates())
        EXPECT_EQ(candidate->category, JunkCategory::user);

    // Deselecting the visible ones leaves the others chosen and says so in the footer.
    QAbstractButton* box = findButton(review, "Select visible ready items");
    ASSERT_NE(box, nullptr);
    // The shown rows are all chosen at this point, so one click on the box clears them. Rows
    // outside the category are not touched.
    box->click();
    test::processEvents();
    // Whatever is still selected now lies outside the view, so this number must equal the model's
    // hidden count. If 2 of 5 locations are shown and cleared, 3 remain and the footer speaks of 3
    // selected outside this view.
    const auto hidden = review->model().selectedReady().size();
    EXPECT_GE(hidden, 1u);
    EXPECT_EQ(review->model().hiddenSelectedCount(), static_cast<std::int64_t>(hidden));
    EXPECT_TRUE(showsText(review, QString::fromStdString("Permanently deletes selected files. Cannot be undone. " +
                                                         std::to_string(hidden) + " selected outside this view.")));
    for (const auto& id : shown) EXPECT_EQ(h.view->state().selectedCleanup.count(id), 0u);

    // "Needs attention" with nothing waiting shows the empty text; "← Cleanup plan" leaves the review.
    QAbstractButton* attention = findButton(review, "Needs attention");
    ASSERT_NE(attention, nullptr);
    // The category chosen in the rail still applies, so this filter narrows the list further, down
    // to nothing.
    attention->click();
    test::processEvents();
    EXPECT_TRUE(showsText(review, "No matching locations. Try another app, category or path."));
    QAbstractButton* back = findButton(review, "← Cleanup plan");
    ASSERT_NE(back, nullptr);
    back->click();
    test::processEvents();
    // Leaving the review must both reset the flag in the screen's state and take the list off the
    // screen.
    EXPECT_FALSE(h.view->state().choosingFiles);
    EXPECT_EQ(h.view->reviewList(), nullptr);
}

TEST(HomeReviewList, CleaningDeletesExactlyTheChosenLocationsAndShowsTheFinishedView) {
    ScannedHome h;
    auto* review = h.openReview();
    ASSERT_NE(review, nullptr);
    std::vector<JunkCandidate> chosen;  // copies: the list's own go with the cleanup
    const CleanupReviewModel picked = review->model();
    for (const JunkCandidate* candidate : picked.selectedReady()) chosen.push_back(*candidate);
    ASSERT_FALSE(chosen.empty());
    // Keep one location out of the cleanup.
    const JunkCandidate kept = chosen.back();
    // Takes the location out through the controller, as a tick in its row would. Its copy stays in
    // the chosen list, so the loop after the cleanup can check that it survived.
    h.view->screenController().select({kept.id()}, false);
    test::processEvents();

    // The button is found by the label the list was given, so the test holds whatever wording or
    // size that label carries.
    QAbstractButton* clean = findButton(review, QString::fromStdString(review->inputs().actionLabel));
    ASSERT_NE(clean, nullptr);
    ASSERT_TRUE(clean->isEnabled());
    clean->click();
    ASSERT_TRUE(h.finishCleanup());
    test::processEvents();

    for (const auto& candidate : chosen) {
        // One comparison covers both directions: a deleted location must be gone and the kept one
        // must still exist. For these locations the id is the path on disk.
        EXPECT_EQ(std::filesystem::exists(candidate.id()), candidate.id() == kept.id()) << candidate.id();
    }
    auto* finished = h.view->finishedView();
    ASSERT_NE(finished, nullptr);
    EXPECT_TRUE(showsText(finished, "CLEANUP FINISHED"));
    // The chosen list still includes the kept location, so the count is one lower: with 5 chosen
    // the view must say "4 items deleted".
    EXPECT_TRUE(showsText(finished, QString::fromStdString(std::to_string(chosen.size() - 1) + " items deleted")));
    QAbstractButton* show = findButton(finished, "Show what was deleted");
    ASSERT_NE(show, nullptr);
    show->click();
    test::processEvents();
    EXPECT_TRUE(finished->showsDeleted());

    QAbstractButton* done = findButton(finished, "Done");
    ASSERT_NE(done, nullptr);
    done->click();
    test::processEvents();
    // "Done" has to clear the outcome in the run's state as well. The finished view goes away
    // together with it.
    EXPECT_FALSE(h.run->state->cleanupOutcome != nullptr);
    EXPECT_EQ(h.view->finishedView(), nullptr);
}

// Builds one line of a cleanup's result. The size stays 0 unless given; below, just the deleted
// entries pass one.
CleanupEntryOutcome entry(const std::string& path, CleanupStatus status, const std::string& message,
                          std::int64_t size = 0) {
    return CleanupEntryOutcome{FileURL(path, false), status, message, size};
}

// Six entries that cover five statuses: two deleted, and one each blocked, failed, unconfirmed and
// cancelled. That gives the "2 items deleted" and "4 items need attention" of the tests; the
// deleted sizes add up to 6,700,000 bytes. No files stand behind these paths.
CleanupOutcome mixedOutcome() {
    const std::string home = "/home/ann/Library/";
    return CleanupOutcome{
        .entries = {
            entry(home + "Caches/com.example.editor", CleanupStatus::deleted, "Deleted.", 4'500'000),
            entry(home + "Caches/com.example.music", CleanupStatus::deleted, "Deleted.", 2'200'000),
            entry(home + "Caches/com.example.mail", CleanupStatus::blocked, "The folder changed after the scan."),
            entry(home + "Logs/com.example.mail", CleanupStatus::failed, "Permission denied."),
            entry(home + "Caches/com.example.photos", CleanupStatus::unconfirmed, "Part of the folder is still there."),
            entry(home + "Logs/DiagnosticReports", CleanupStatus::cancelled, "Not started."),
        }};
}

// Each app has a different pair of flags, so each gets a different status in the finished view.
// With the cleaned app the tests add, four apps yield the four statuses checked below.
std::vector<HomeLeftAloneApp> leftAloneApps() {
    return {home_testing::leftAloneApp("Mail", 800'000, false, true),
            home_testing::leftAloneApp("Photos", 1'200'000, true, true),
            home_testing::leftAloneApp("Finder", 90'000, true, false)};
}

TEST(HomeFinishedView, ShowsEverySectionOfAMixedRun) {
    // Declared before the view because its callbacks refer to them: locals are destroyed in
    // reverse order, so the counters outlive the view.
    int done = 0, scans = 0;
    HomeCleanupFinishedView view(HomeCleanupFinishedView::Inputs{
        .outcome = std::make_shared<const CleanupOutcome>(mixedOutcome()),
        .leftAlone = leftAloneApps(),
        .cleanedApps = {home_testing::leftAloneApp("Music", 2'200'000, false, true)},
        .displayPath = [](const FileURL& url) { return url.path; },
        .onDone = [&] { ++done; },
        .onQuitApps = [&] { ++scans; },
    });
    view.resize(900, 1200);
    view.show();
    test::processEvents();

    EXPECT_TRUE(showsText(&view, "CLEANUP PARTLY COMPLETED"));
    EXPECT_TRUE(showsText(&view, "2 items deleted"));
    EXPECT_TRUE(showsText(&view, "4 items need attention"));
    EXPECT_TRUE(showsText(&view, "Details for 4 items not confirmed deleted"));
    EXPECT_FALSE(view.showsStayed()) << "a run that deleted something shows its reasons closed";
    // The reasons start closed, so the labels and messages below can't be found until this click
    // has been handled.
    findButton(&view, "Details for 4 items not confirmed deleted")->click();
    test::processEvents();
    for (const char* label : {"Changed", "Not deleted", "Unconfirmed", "Stopped"}) EXPECT_TRUE(showsText(&view, label));
    // Of the six entries the blocked one alone counts here. The failed, unconfirmed and cancelled
    // ones have labels of their own.
    EXPECT_TRUE(showsText(&view, "1 item changed or wasn’t ready"));
    EXPECT_TRUE(showsText(&view, "Permission denied."));

    // The apps section: closed at first, then one chip per app and both actions.
    QAbstractButton* apps = findButton(&view, "Skipped apps and background processes · files kept");
    ASSERT_NE(apps, nullptr);
    apps->click();
    test::processEvents();
    for (const char* status : {"Quit · cleaned", "Still open", "Skipped · files kept", "Sorvel doesn’t quit this"})
        EXPECT_TRUE(showsText(&view, QString::fromUtf8(status))) << status;
    // The button reports through onQuitApps; the view itself starts no scan, so the count is all
    // there is to check.
    findButton(&view, "Scan again to review skipped files")->click();
    EXPECT_EQ(scans, 1);
    // Puts the apps section away. Its heading button must then be gone altogether, not just
    // closed.
    findButton(&view, "Not now")->click();
    test::processEvents();
    EXPECT_EQ(findButton(&view, "Skipped apps and background processes · files kept"), nullptr);

    // The key is sent to the view and not to a button, so the view has to pass it on to "Done" by
    // itself.
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_EQ(done, 1) << "Return is the window's default action";
}

TEST(HomeFinishedView, ANewOutcomeBringsTheAppsBackAndBusyHoldsDone) {
    int done = 0;
    // Kept in a variable so that the same inputs can be handed over again later with nothing but
    // the outcome exchanged.
    HomeCleanupFinishedView::Inputs inputs{.outcome = std::make_shared<const CleanupOutcome>(mixedOutcome()),
                                           .leftAlone = leftAloneApps(),
                                           .busy = true,
                                           .onDone = [&] { ++done; }};
    HomeCleanupFinishedView view(inputs);
    view.resize(900, 1000);
    view.show();
    test::processEvents();
    EXPECT_FALSE(findButton(&view, "Done")->isEnabled());
    // Busy has to hold the keyboard path too: a disabled button alone would not show that Return
    // is ignored.
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_EQ(done, 0);
    findButton(&view, "Skipped apps and background processes · files kept")->click();
    test::processEvents();
    // Dismisses the apps section for the current outcome. The new outcome set below must bring it
    // back.
    findButton(&view, "Not now")->click();
    test::processEvents();
    EXPECT_EQ(findButton(&view, "Not now"), nullptr);
    // A new outcome object with a single cancelled entry. Nothing in it is deleted, hence the
    // "NOTHING DELETED" heading expected below.
    inputs.outcome = std::make_shared<const CleanupOutcome>(
        CleanupOutcome{.entries = {entry("/a", CleanupStatus::cancelled, "Not started.")}});
    view.setInputs(inputs);
    test::processEvents();
    EXPECT_NE(findButton(&view, "Skipped apps and background processes · files kept"), nullptr);
    EXPECT_TRUE(showsText(&view, "NOTHING DELETED"));
    EXPECT_FALSE(view.showsStayed()) << "the card stayed on screen: its reasons are decided only when it appears";
}

TEST(HomeFinishedView, DonesShadowIsDrawnWholeBesideAndBelowIt) {
    // The two widths give the two arrangements, buttons in a row and in a column, since the shadow
    // can be cut by a different parent in each.
    for (const bool wide : {true, false}) {
        SCOPED_TRACE(wide ? "wide" : "narrow");
        HomeCleanupFinishedView view(
            HomeCleanupFinishedView::Inputs{.outcome = std::make_shared<const CleanupOutcome>(mixedOutcome())});
        Environment::setColorScheme(&view, ColorScheme::light);
        view.resize(wide ? 1000 : 560, 900);
        view.show();
        // The colours are measured below, so the entrances must be over: a half-faded card would
        // give other pixel values.
        settle(&view);
        QAbstractButton* done = findButton(&view, "Done");
        ASSERT_NE(done, nullptr);
        // The row and the column keep their whole width and height for what they show.
        QAbstractButton* link = findButton(&view, "Show what was deleted");
        ASSERT_NE(link, nullptr);
        EXPECT_GE(link->width(), link->sizeHint().width());
        EXPECT_GE(done->width(), done->sizeHint().width());
        // The button's place in the view's coordinates. The picture is rendered at scale 1.0, so
        // these coordinates are also its pixels.
        const QRect button(done->mapTo(&view, QPoint()), done->size());
        const QImage image = test::render(&view, 1.0, SorvelPalette::canvas.resolve(ColorScheme::light));
        const QColor card = SorvelPalette::card.resolve(ColorScheme::light);
        // Just left of the capsule and just under it the shadow darkens the card; a parent cut there leaves it bare.
        for (const QPoint at :
             {QPoint(button.left() - 3, button.center().y() + 4), QPoint(button.center().x(), button.bottom() + 4)}) {
            // One point is the third pixel left of the button, a little below its middle, the
            // other the fourth pixel under its bottom edge: QRect's bottom() is the last row
            // inside the rectangle.
            const QColor seen = test::pixelAt(image, at.x(), at.y());
            // The margin keeps tiny colour differences from passing as a shadow. For a card of
            // lightness 250 the pixel must be 245 or darker.
            EXPECT_LT(seen.lightness(), card.lightness() - 4)
                << at.x() << "," << at.y() << " " << seen.name().toStdString();
        }
    }
}

// A run over thousands of locations lists what it deleted as the list scrolls, not all at once, and every path is
// reached by scrolling.
TEST(HomeFinishedView, TheDeletedListIsMadeAsItScrolls) {
    // A thousand deleted entries with numbered paths, so that the first and the last can be told
    // apart by their text.
    CleanupOutcome outcome;
    for (int i = 0; i < 1000; ++i)
        outcome.entries.push_back(
            entry("/home/ann/.cache/c-" + std::to_string(i), CleanupStatus::deleted, "Deleted.", 10));
    HomeCleanupFinishedView view(
        HomeCleanupFinishedView::Inputs{.outcome = std::make_shared<const CleanupOutcome>(outcome)});
    view.resize(900, 900);
    view.show();
    test::processEvents();
    findButton(&view, "Show what was deleted")->click();
    test::processEvents();
    auto* list = view.findChild<QScrollArea*>(QStringLiteral("finished-deleted"));
    ASSERT_NE(list, nullptr);
    // Counts afresh on each call, since rows are added while the list scrolls. Each path has one
    // text, so the number of texts is the number of rows.
    const auto rows = [&] { return list->widget()->findChildren<Text*>().size(); };
    EXPECT_LT(rows(), 1000);
    EXPECT_EQ(list->height(), 160) << "the list takes its whole height from the rows it starts with";
    EXPECT_TRUE(showsText(list, "/home/ann/.cache/c-0"));
    // Each turn jumps to the current end and lets the list add rows, which moves the end further
    // down. The limit of 100 turns stops a list that no longer grows; the count after the loop
    // then fails instead of the test hanging.
    for (int turn = 0; turn < 100 && rows() < 1000; ++turn) {
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
        test::processEvents();
    }
    EXPECT_EQ(rows(), 1000);
    EXPECT_TRUE(showsText(list, "/home/ann/.cache/c-999"));
}

// The overview over a real folder scan and the Home screen.
struct OverviewHarness : ViewHarness {
    OverviewHarness()
        : storage(
              notifications,
              [this](const FileURL& location) {
                  // Notes each location the store asks about and answers with the prepared volume,
                  // so tests can check what was read and how often.
                  read.push_back(location);
                  return volume;
              },
              nullptr,
              // Read at once on the main thread: the tests see every location asked for in order.
              [](std::function<void()> job) { job(); }) {
        // The session comes first because the overview's services below refer to it and to its
        // navigation and duplicate analysis.
        session = std::make_unique<session_testing::TestSession>(executor, *cleanup, defaults, telemetry.telemetry,
                                                                 std::nullopt);
        // The overview takes over the large file search, while the session, controller and storage
        // are passed by reference and stay with the harness. The search's background work runs at
        // once on the calling thread, so its results don't depend on timing.
        overview = std::make_unique<OverviewView>(OverviewView::Services{
            .home = HomeJunkScanView::Services{.screen = home_testing::screenController(*this, telemetry.telemetry),
                                               .controller = *controller,
                                               .quit = *quit,
                                               .run = *run,
                                               .cleanup = *cleanup,
                                               .notifications = notifications,
                                               .telemetry = telemetry.telemetry},
            .session = *session,
            .navigation = session->navigation,
            .duplicates = session->duplicateAnalysis,
            .capacity = storage,
            .largeFiles = std::make_unique<OverviewLargeFileSearch>(OverviewLargeFileSearch::Services{
                .session = *session,
                .navigation = session->navigation,
                .executor = executor,
                .background = [](std::function<void()> job) { job(); },
                .home = cleanup->home(),
            }),
        });
        overview->resize(1100, 800);
        overview->setActive(true);
        overview->show();
        // The status reaches the store through the executor, so pending work is run until a value
        // is there. Tests can then read the header's text straight away.
        test::waitUntil([this] {
            executor.runPending();
            return storage.status.get().has_value();
        });
    }

    // A real Home scan of the fixture home, so that the category cards show.
    void scanHome() {
        fillHome(scratch.path() + "/home");
        scanner = HomeScanOperations::system().junkScan;
        controller->startScan();
        finishWork();
    }

    // The second figure is 8.2 percent of the first, which the header is expected to call almost
    // full. This and the list below must stay declared before the store: its read function uses
    // both, and members are built in the order of their declaration.
    std::optional<SorvelStorageStatus> volume = SorvelStorageStatus{"Data", 500'000'000'000, 41'000'000'000};
    std::vector<FileURL> read;
    SorvelStorageStatusStore storage;
    std::unique_ptr<session_testing::TestSession> session;
    // Declared last so that it is destroyed first, while the session and the store it refers to
    // still exist.
    std::unique_ptr<OverviewView> overview;
};

TEST(HomeOverview, TheHeaderTellsHowFullTheVolumeIsUntilAResultExists) {
    OverviewHarness h;
    ASSERT_FALSE(h.read.empty());
    // The last location read is compared, so earlier reads during the setup don't matter.
    EXPECT_EQ(h.read.back().path, h.cleanup->home().path) << "without a folder scan the home's volume is read";
    EXPECT_TRUE(showsText(h.overview.get(), "Your Mac at a glance"));
    EXPECT_TRUE(
        showsText(h.overview.get(), "Data is almost full. Find what’s taking up space, then choose what goes."));
    EXPECT_TRUE(h.overview->header()->isVisible());

    fillHome(h.scratch.path() + "/home");
    h.scanner = HomeScanOperations::system().junkScan;
    // The scan's end is checked by the growth of the list and not by a fixed number, as the setup
    // has already caused reads.
    const auto before = h.read.size();
    h.controller->startScan();
    h.finishWork();
    test::processEvents();
    EXPECT_GT(h.read.size(), before) << "the end of a Home scan reads the volume again";
    EXPECT_FALSE(h.overview->header()->isVisible()) << "a result takes the header's place";
    // The review is opened through the Home view inside the overview, and the overview must notice
    // the change by itself.
    h.overview->home()->screenController().setChoosingFiles(true);
    test::processEvents();
    EXPECT_TRUE(h.overview->isReviewing());
}

TEST(HomeOverview, TheDuplicatesCardCountsTheExtraCopiesOfACompletedComparison) {
    OverviewHarness h;
    h.scanHome();
    const std::string photos = h.scratch.path() + "/Photos";
    // Three files of equal size and content in different folders. One counts as the original, so
    // the card must say 3 - 1 = 2 extra copies.
    write(photos + "/a/beach.jpg", 700'000);
    write(photos + "/b/beach.jpg", 700'000);
    write(photos + "/c/beach.jpg", 700'000);
    test::processEvents();
    // Checked before the comparison starts: files on disk alone must not change the card.
    EXPECT_TRUE(showsText(h.overview.get(), "Not checked yet"));

    h.session->duplicateAnalysis.scanForDuplicates(FileURL(photos, true));
    // The comparison hands its results over through the executor, so each poll runs pending work
    // before it looks at the state.
    ASSERT_TRUE(test::waitUntil([&h] {
        h.executor.runPending();
        return h.session->duplicateAnalysis.duplicateAnalysisState.get() == DuplicateAnalysisState::completed;
    }));
    test::processEvents();
    EXPECT_TRUE(showsText(h.overview.get(), "2 extra copies"));
    EXPECT_FALSE(showsText(h.overview.get(), "Not checked yet"));
}

// The card has a rule of its own, whatever Files' filters are set to: files of 100 MB or more, unchanged for 90
// days. An old 60 MB archive that Files lists from 50 MB up is not one of them.
TEST(HomeOverview, TheLargeAndOldCardCountsOnlyBigFilesUnchangedForMonths) {
    OverviewHarness h;
    h.scanHome();
    const std::string folder = h.scratch.path() + "/Archive";
    // Taken once, so that the ages of all three files are counted from the same moment.
    const auto now = std::chrono::system_clock::now();
    const auto daysAgo = [&](int days) {
        return std::chrono::system_clock::to_time_t(now - std::chrono::hours(24) * days);
    };
    // Returns nothing because gtest's ASSERT macros leave a function with a plain return, which a
    // value-returning lambda would not allow.
    const auto allocate = [&](const std::string& name, off_t bytes, std::time_t changed) {
        std::filesystem::create_directories(folder);
        const std::string path = folder + "/" + name;
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        // Reserves real disk blocks without writing data, so the file has its size both in length
        // and in space used. A sparse file would have the length alone. The function returns its
        // error number directly, with 0 for success.
        ASSERT_EQ(::posix_fallocate(fd, 0, bytes), 0);
        ::close(fd);
        // The same moment serves as access and modification time. It is set after the file is
        // filled and closed, as filling it would set the modification time to now.
        const timeval times[2] = {{changed, 0}, {changed, 0}};
        ASSERT_EQ(::utimes(path.c_str(), times), 0);
    };
    // Two of the three files fail one rule each: the first is old enough but only 60 MB, the last
    // is big enough but changed 89 days ago, one day short. The film passes both with 150 MB and
    // 91 days, so the card must count 1 file.
    allocate("old-backup.zip", 60'000'000, daysAgo(650));
    allocate("film.mov", 150'000'000, daysAgo(91));
    allocate("recent.iso", 150'000'000, daysAgo(89));
    EXPECT_TRUE(showsText(h.overview.get(), "Scan a folder in Files to see them"));

    h.session->startScan(FileURL(folder, true));
    // Both conditions are needed: a scan that has not begun is not scanning either, and the store
    // shows that a result has arrived.
    ASSERT_TRUE(test::waitUntil([&h] {
        h.executor.runPending();
        return !h.session->isScanning.get() && h.session->store.get();
    }));
    // The search for large files follows the finished scan, and the card's text follows the
    // search. The events are therefore handled inside the poll, or the new text might not appear
    // while waiting.
    ASSERT_TRUE(test::waitUntil([&h] {
        h.executor.runPending();
        test::processEvents();
        return showsText(h.overview.get(), "1 file");
    }));
    EXPECT_TRUE(showsText(h.overview.get(), "150 MB"));
    EXPECT_TRUE(showsText(h.overview.get(), "In Archive · chosen in its own tool"));
}

TEST(HomeScreenshots, ReviewFinishedAndOverviewOnAScannedHomeInLightAndDark) {
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        const QString suffix = scheme == ColorScheme::dark ? QStringLiteral("-dark") : QStringLiteral("-light");
        const QColor canvas = SorvelPalette::canvas.resolve(scheme);
        {
            // A block of its own, so that this harness with its session and windows is gone before
            // the Home screen's is built.
            OverviewHarness h;
            Environment::setColorScheme(h.overview.get(), scheme);
            test::processEvents();
            EXPECT_TRUE(showsText(h.overview.get(), "Your Mac at a glance"));
            // Rendered at scale 2.0, so the picture has twice the view's width and height in
            // pixels. The canvas colour of the scheme fills what lies behind the view.
            home_testing::saveScreenshot(test::render(h.overview.get(), 2.0, canvas),
                                         QStringLiteral("overview") + suffix);
        }
        ScannedHome h;
        Environment::setColorScheme(h.view.get(), scheme);
        auto* review = h.openReview();
        ASSERT_NE(review, nullptr);
        const auto first = review->model().visibleCandidates().front()->id();
        // Opens the first row through a copy of the state, so that the photograph shows a row's
        // details as well.
        CleanupReviewState open = review->state();
        open.expanded.insert(first);
        review->setState(open);
        test::processEvents();
        home_testing::saveScreenshot(test::render(h.view.get(), 2.0, canvas), QStringLiteral("review") + suffix);

        QAbstractButton* clean = findButton(review, QString::fromStdString(review->inputs().actionLabel));
        ASSERT_NE(clean, nullptr);
        clean->click();
        // A real cleanup of the fixture's files: the finished view needs its outcome before there
        // is anything to photograph.
        ASSERT_TRUE(h.finishCleanup());
        test::processEvents();
        ASSERT_NE(h.view->finishedView(), nullptr);
        // The finished view comes in with entrances and a badge; a photograph taken earlier would
        // show them half drawn.
        settle(h.view.get());
        home_testing::saveScreenshot(test::render(h.view.get(), 2.0, canvas), QStringLiteral("finished") + suffix);

        // The real cleanup above is not counted on to leave failures or skipped apps, so the
        // sections for them are photographed on a view with prepared results.
        HomeCleanupFinishedView mixed(HomeCleanupFinishedView::Inputs{
            .outcome = std::make_shared<const CleanupOutcome>(mixedOutcome()),
            .leftAlone = leftAloneApps(),
            .cleanedApps = {home_testing::leftAloneApp("Music", 2'200'000, false, true)},
            .displayPath = [](const FileURL& url) { return url.path; },
        });
        Environment::setColorScheme(&mixed, scheme);
        mixed.resize(1000, 1300);
        mixed.show();
        test::processEvents();
        // Both sections start closed and are opened for the picture. The events between the two
        // clicks let the first section's contents appear before the next button is looked up.
        findButton(&mixed, "Details for 4 items not confirmed deleted")->click();
        test::processEvents();
        findButton(&mixed, "Skipped apps and background processes · files kept")->click();
        settle(&mixed);
        home_testing::saveScreenshot(test::render(&mixed, 2.0, canvas), QStringLiteral("finished-mixed") + suffix);
    }
}

}  // namespace review_view_tests
}  // namespace sorvel
