/*
 * Drives the Home screen and the sheets and cards around it with simulated clicks, key presses and
 * resizes, then checks the words shown, the geometry and the selection that result. Most tests
 * build a ViewHarness, give it a scanner function or a ready result through scanTo, let pending
 * work end with finishWork, and read both the widgets under content() and the view's state().
 * Turns of the event loop matter throughout: drawn() and test::processEvents() stand between a
 * change and the check of what it drew, since pages, cards and sizes can arrive after the call
 * that asked for them. The storage sheet and the single cards need no controller and are built
 * directly. Geometry tests repeat over window sizes and the text scales 1.0 and 1.3, and mostly
 * compare a widget with the size it asks for itself.
 */
#include "SorvelApp/DesignSystem/SorvelCheckBox.h"
#include "SorvelApp/DesignSystem/SorvelFont.h"
#include "SorvelApp/DesignSystem/SorvelMascotView.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Home/Logic/Common/HomeCardsText.h"
#include "SorvelApp/Home/Logic/Common/HomeTexts.h"
#include "SorvelApp/Home/Scan/HomeCategoryCardView.h"
#include "SorvelApp/Home/Scan/HomeCoverageList.h"
#include "SorvelApp/Home/Scan/HomeCoverageSheet.h"
#include "SorvelApp/Home/Scan/HomeHeroCard.h"
#include "SorvelApp/Home/Scan/HomeKindsCard.h"
#include "SorvelApp/Home/Scan/HomeResultsPage.h"
#include "SorvelApp/Home/Scan/HomeScanningCard.h"
#include "SorvelApp/Home/Logic/Overview/OverviewHeader.h"
#include "SorvelApp/Home/Review/CleanupReviewView.h"
#include "SorvelApp/Home/Review/HomeStorageResultsView.h"
#include "SorvelScanner/Junk/StorageDetails.h"
#include "SorvelApp/Home/tests/HomeViewTestSupport.h"
#include "SorvelApp/Toolkit/Environment.h"
#include "SorvelApp/Toolkit/LazyRowList.h"
#include "SorvelApp/Toolkit/QtText.h"
#include "SorvelApp/Toolkit/ScrollView.h"
#include "SorvelApp/Toolkit/Sheets.h"
#include "SorvelApp/Toolkit/ThinScrollBar.h"

#include <QtTest/QTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollBar>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <map>

#include <gtest/gtest.h>

namespace sorvel {
namespace {

using home_testing::candidate;
using home_testing::findButton;
using home_testing::showsText;
using home_testing::ViewHarness;

// One harness goes through two scans, the first cancelled and the second finished. Started work
// stays pending until finishWork, which is what lets the scanning card and its disabled button be
// checked in between.
TEST(HomeJunkScanView, AScanGoesFromTheHeroThroughTheScanningCardToTheResults) {
    ViewHarness h;
    EXPECT_TRUE(showsText(h.content(), "Ready to find some breathing room?"));
    EXPECT_TRUE(showsText(h.content(), "Leftovers from removed apps"));  // the places before the first scan
    // The function never looks at its stop token, so the cancelled outcome below does not come
    // from what it returns. The second scan runs with the same function and does reach the
    // results.
    h.scanner = [](const JunkScanRequest&, const JunkScanCallbacks&, std::stop_token) {
        return home_testing::resultWith({candidate("/home/ann/Library/Caches/app", 4'000'000)});
    };

    QTest::mouseClick(findButton(h.content(), "Start scan"), Qt::LeftButton);
    EXPECT_TRUE(h.controller->scanning.get());
    EXPECT_TRUE(showsText(h.content(), "Looking around your Mac…"));
    // Cancelling is a request, not an end: the scanning card stays up with a disabled button until
    // finishWork lets the work wind down, and only then does the screen say the scan was
    // cancelled.
    QTest::mouseClick(findButton(h.content(), "Cancel scan"), Qt::LeftButton);
    h.drawn();
    EXPECT_TRUE(showsText(h.content(), "Finishing the current check…"));
    ASSERT_NE(findButton(h.content(), "Cancelling…"), nullptr);
    EXPECT_FALSE(findButton(h.content(), "Cancelling…")->isEnabled());
    h.finishWork();
    EXPECT_TRUE(showsText(h.content(), "Scan cancelled"));

    QTest::mouseClick(findButton(h.content(), "Scan again"), Qt::LeftButton);
    h.finishWork();
    EXPECT_TRUE(showsText(h.content(), "selected for deletion"));
    EXPECT_TRUE(showsText(h.content(), "1 location selected"));
    EXPECT_TRUE(showsText(h.content(), "Temporary files by kind"));
    // The test ticked nothing, so this is the selection the result arrives with. Locations are
    // identified in it by their path.
    EXPECT_EQ(h.view->state().selectedCleanup, std::set<std::string>{"/home/ann/Library/Caches/app"});
}

// Follows widget identity over three scans: the scanning card is one object that is hidden and
// shown again, while each result gets a page of its own and the earlier page goes away.
TEST(HomeJunkScanView, ScanAgainShowsTheKeptCardAndEachResultItsOwnPage) {
    ViewHarness h;
    h.scanTo({candidate("/a", 10), candidate("/b", 20)});
    // A lambda's template parameter cannot be named in an ordinary call, so callers pass a typed
    // null pointer just to choose the class. Hidden widgets are skipped, because a page or card
    // can stay in the tree while another one shows; null means none is visible.
    const auto shown = [&]<class Part>(Part*) {
        Part* found = nullptr;
        for (Part* part : h.content()->findChildren<Part*>())
            if (part->isVisibleTo(h.content())) found = part;
        return found;
    };
    HomeResultsPage* first = shown(static_cast<HomeResultsPage*>(nullptr));
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(showsText(h.content(), "2 locations selected"));
    h.scanner = [](const JunkScanRequest&, const JunkScanCallbacks&, std::stop_token) {
        return home_testing::resultWith({candidate("/c", 30)});
    };

    QTest::mouseClick(findButton(h.content(), "Scan again"), Qt::LeftButton);
    // This pointer is kept to be compared with the card that the third scan shows.
    HomeScanningCard* card = shown(static_cast<HomeScanningCard*>(nullptr));
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(shown(static_cast<HomeResultsPage*>(nullptr)), nullptr);
    EXPECT_FALSE(showsText(h.content(), "2 locations selected"));
    h.finishWork();
    HomeResultsPage* second = shown(static_cast<HomeResultsPage*>(nullptr));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(shown(static_cast<HomeScanningCard*>(nullptr)), nullptr);
    EXPECT_TRUE(showsText(h.content(), "1 location selected"));
    // A new result replaces the selection instead of adding to it: /a and /b were selected a
    // moment ago and neither is left.
    EXPECT_EQ(h.view->state().selectedCleanup, std::set<std::string>{"/c"});
    test::processEvents();  // the first result's page has left the page, and is deleted
    // Hidden pages count here, unlike in the lambda above, so a first page left behind would make
    // this 2.
    EXPECT_EQ(h.content()->findChildren<HomeResultsPage*>().size(), 1u);

    // The next scan shows the same card, its steps started again.
    QTest::mouseClick(findButton(h.content(), "Scan again"), Qt::LeftButton);
    EXPECT_EQ(shown(static_cast<HomeScanningCard*>(nullptr)), card);
    EXPECT_TRUE(showsText(h.content(), "Looking around your Mac…"));
    h.finishWork();
    EXPECT_TRUE(showsText(h.content(), "1 location selected"));
    // The first checkBox() gives the card's control with its label, the second the box inside it
    // that holds the on state.
    EXPECT_EQ(shown(static_cast<HomeResultsPage*>(nullptr))->cards()[0]->checkBox()->checkBox()->isOn(), true);
}

// The cards a result's page shows, built a row a turn after the page, against the cards the result shown now has.
void expectCardsOfTheShownResult(const ViewHarness& h) {
    // Takes the visible page, since a page of another result may still be in the tree.
    HomeResultsPage* page = nullptr;
    for (auto* found : h.content()->findChildren<HomeResultsPage*>())
        if (found->isVisibleTo(h.content())) page = found;
    // An ASSERT in a helper returns from the helper alone. The calling test goes on after a
    // failure here.
    ASSERT_NE(page, nullptr);
    // The expected cards are worked out afresh from the facts the view holds now, with
    // HomeCardsText. A card left over from an earlier result then differs even when the number of
    // cards is the same.
    const HomeFacts facts = h.view->facts();
    const HomePresenter presenter(facts);
    const std::vector<HomeCategoryCard> expected = HomeCardsText(presenter).categoryCards();
    // The loop below indexes the page's cards by the expected count, so the sizes have to agree
    // before it starts.
    ASSERT_EQ(page->cards().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(page->cards()[i]->card(), expected[i]) << i;
        EXPECT_TRUE(page->cards()[i]->isVisibleTo(h.content())) << i;
    }
}

// Covers the gap between a page appearing and its cards being built. In each block something else
// happens inside that gap, and the cards must still belong to the result that ends up on screen.
TEST(HomeJunkScanView, CardsBuiltAfterThePageShowTheResultOfTheirTurn) {
    // Another result before the cards' turn: the page shown is the new result's, its cards too.
    {
        ViewHarness h;
        // Naming the base class picks its own scanTo rather than the one other tests call. A
        // single processEvents after it brings up the page with its cards still pending, which is
        // the moment this test needs.
        h.ControllerHarness::scanTo({candidate("/a", 10), candidate("/b", 20)});
        QCoreApplication::processEvents();  // the page, its cards still to come
        ASSERT_TRUE(showsText(h.content(), "2 locations selected"));
        // The new result differs in category, size and number of locations, so a card made from
        // the first result could not equal the expected one.
        h.ControllerHarness::scanTo({candidate("/c", 4'000'000, JunkCategory::developer)});
        h.drawn();
        EXPECT_TRUE(showsText(h.content(), "1 location selected"));
        expectCardsOfTheShownResult(h);
    }
    // "Scan again" before the cards' turn, and the same result again: the kept page gets its cards when it shows.
    {
        ViewHarness h;
        h.ControllerHarness::scanTo({candidate("/a", 10), candidate("/b", 20)});
        QCoreApplication::processEvents();
        ASSERT_NE(findButton(h.content(), "Scan again"), nullptr);
        QTest::mouseClick(findButton(h.content(), "Scan again"), Qt::LeftButton);
        EXPECT_TRUE(showsText(h.content(), "Looking around your Mac…"));
        // The turn meant for the cards goes by here, while the scanning card is showing. The
        // checks below hold only if the cards are there once the page shows again.
        h.drawn();
        h.finishWork();
        EXPECT_TRUE(showsText(h.content(), "2 locations selected"));
        expectCardsOfTheShownResult(h);
        EXPECT_TRUE(showsText(h.content(), "Temporary files by kind"));
    }
}

// The card's box stands for each location of its kind. Unticking the temporary files takes out /t1
// and /t2 together and leaves /dev, which belongs to the developer card, so the count goes from
// three to one.
TEST(HomeJunkScanView, TheCardCheckBoxChangesTheSelectionAndTheCount) {
    ViewHarness h;
    h.scanTo({candidate("/t1", 10), candidate("/t2", 20), candidate("/dev", 30, JunkCategory::developer)});
    test::processEvents();  // the page taller than the window is laid out in its scroll view
    auto* results = h.content()->findChild<HomeResultsPage*>();
    ASSERT_NE(results, nullptr);
    // The page shows more cards than the result has categories: six cards for three candidates in
    // two categories. It is an ASSERT because the first card is used right after.
    ASSERT_EQ(results->cards().size(), 6u);
    auto* temporary = results->cards()[0];
    ASSERT_NE(temporary->checkBox(), nullptr);
    EXPECT_TRUE(temporary->checkBox()->checkBox()->isOn());
    QTest::mouseClick(temporary->checkBox(), Qt::LeftButton);
    EXPECT_EQ(h.view->state().selectedCleanup, std::set<std::string>{"/dev"});
    EXPECT_TRUE(showsText(h.content(), "1 location selected"));
    EXPECT_TRUE(showsText(h.content(), "Select ready files"));
}

// The commands arrive as notifications, so the test waits for the effect of each before going on.
// A cancel posted before scanning is true would have no scan to act on.
TEST(HomeJunkScanView, TheScanCommandStartsAndCancels) {
    ViewHarness h;
    h.notifications.post(Notifications::HomeScan{HomeScanCommand::start});
    ASSERT_TRUE(test::waitUntil([&] { return h.controller->scanning.get(); }));
    h.notifications.post(Notifications::HomeScan{HomeScanCommand::cancel});
    ASSERT_TRUE(test::waitUntil([&] { return h.controller->cancellationRequested.get(); }));
    h.finishWork();
    // Until finishWork the cancel shows only in cancellationRequested; the terminal state is read
    // once the scan has ended.
    EXPECT_EQ(h.controller->terminal->kind, HomeScanTerminalState::cancelled);
}

TEST(HomeJunkScanView, WhatWasCheckedOpensTheCoverageSheetAndDoneClosesIt) {
    ViewHarness h;
    JunkScanResult found = home_testing::resultWith({candidate("/a", 10)});
    found.coverage = {ScanCoverage(FileURL("/locked"), CoverageState::unavailable, "Permission was denied.")};
    // The lambda takes its own copy of the result at this point, so the coverage has to be filled
    // in before it.
    h.scanner = [found](const JunkScanRequest&, const JunkScanCallbacks&, std::stop_token) { return found; };
    h.controller->startScan();
    h.finishWork();
    EXPECT_TRUE(showsText(h.content(), "1 location incomplete or unavailable"));
    QTest::mouseClick(findButton(h.content(), "What was checked"), Qt::LeftButton);
    ASSERT_NE(h.sheet, nullptr);
    EXPECT_TRUE(h.view->state().showCoverage);
    auto* list = h.sheet->findChild<HomeCoverageList*>();
    ASSERT_NE(list, nullptr);
    // Places are grouped under a heading with the state and its count, followed by the path and
    // the reason on lines of their own. One unavailable place therefore gives three lines.
    EXPECT_EQ(list->toPlainText(), QStringLiteral("Unavailable · 1\n/locked\nPermission was denied."));
    EXPECT_NE(qobject_cast<ThinScrollBar*>(list->verticalScrollBar()), nullptr) << "the list scrolls with the slim bar";
    // Opening the access settings leaves the sheet up, so the person comes back to the same list.
    // The counter shows that the request went out once.
    QTest::mouseClick(findButton(h.sheet, "Review file access"), Qt::LeftButton);
    EXPECT_EQ(h.accessOpened, 1);
    EXPECT_TRUE(h.view->state().showCoverage);
    // Escape takes effect within the key press: the flag is cleared and coverageSheet() is null
    // without another turn of the event loop.
    QTest::keyClick(h.sheet, Qt::Key_Escape);
    EXPECT_FALSE(h.view->state().showCoverage);
    EXPECT_EQ(h.view->coverageSheet(), nullptr);
}

// A list filled with text could open scrolled to its end; this one has to start at the first
// place.
TEST(HomeJunkScanView, ALongCoverageListOpensAtItsTop) {
    ViewHarness h;
    JunkScanResult found = home_testing::resultWith({candidate("/a", 10)});
    for (int index = 0; index < 40; ++index)
        found.coverage.emplace_back(FileURL("/locked/" + std::to_string(index)), CoverageState::unavailable,
                                    "Permission was denied.");
    h.scanner = [found](const JunkScanRequest&, const JunkScanCallbacks&, std::stop_token) { return found; };
    h.controller->startScan();
    h.finishWork();
    QTest::mouseClick(findButton(h.content(), "What was checked"), Qt::LeftButton);
    ASSERT_NE(h.sheet, nullptr);
    // The scroll range is worked out by the layout, so the list needs its turn before its bar can
    // be read.
    test::processEvents();
    auto* list = h.sheet->findChild<HomeCoverageList*>();
    ASSERT_NE(list, nullptr);
    // A list that fits has its value at 0 in any case, so the check of the value below means
    // something only when there is room to scroll.
    ASSERT_GT(list->verticalScrollBar()->maximum(), 0) << "the list is longer than it shows";
    EXPECT_EQ(list->verticalScrollBar()->value(), 0);
}

// The "Beyond temporary files" sheet shows every kind of storage whole in its column, at the larger text size too.
TEST(HomeStorageResultsView, EveryKindShowsWholeInItsColumn) {
    std::vector<JunkCandidate> candidates;
    // Walks the enumeration by number from 0 up to unknown. This covers each kind only as long as
    // the values have no gaps and unknown stays the last one, so a new kind belongs before it.
    for (int kind = 0; kind <= static_cast<int>(StorageAssetKind::unknown); ++kind) {
        JunkCandidate made = candidate("/home/ann/Library/Containers/app" + std::to_string(kind), 5'000'000);
        made.owner = "An app with a rather long name of its own";
        // The details are optional and have to exist before their kind can be set.
        made.details = StorageDetails{};
        made.details->kind = static_cast<StorageAssetKind>(kind);
        candidates.push_back(made);
    }
    for (const double scale : {1.0, 1.3}) {
        SCOPED_TRACE(scale);
        QWidget window;
        // The scale is set before the sheet is built, so the size hint taken from it further down
        // already reflects the larger text.
        Environment::setTextScale(&window, scale);
        // The sheet is a child of the window, which deletes it at the end of each pass of the
        // loop.
        auto* sheet = new HomeStorageResultsView(HomeStorageResults{.candidates = candidates, .changes = {}},
                                                 HomeStorageResultsView::Actions{}, &window);
        // Gives the sheet the size it asks for, but at least 680 by 700.
        window.resize(sheet->sizeHint().expandedTo(QSize(680, 700)));
        window.show();
        test::processEvents();
        int kinds = 0;
        for (const Text* text : sheet->findChildren<Text*>()) {
            // The text naming a kind is recognised by a tooltip that repeats its words; other
            // texts are passed over.
            if (text->toolTip().isEmpty() || text->toolTip() != text->text() || !text->isVisible()) continue;
            ++kinds;
            EXPECT_GE(text->width(), text->sizeHint().width()) << text->text().toStdString();
        }
        // One match per candidate proves that the tooltip rule above found the kinds. Without this
        // count the loop could pass after checking nothing.
        EXPECT_EQ(kinds, static_cast<int>(candidates.size()));
    }
}

// "Reveal in Finder" hands on the link itself, so a note that no file manager showed the folder is said by the link
// rather than at the Home screen behind the sheet.
TEST(HomeStorageResultsView, RevealIsAskedFromItsLink) {
    JunkCandidate made = candidate("/home/ann/Library/Containers/com.example.atlas", 5'000'000);
    made.details = StorageDetails{};
    std::vector<const QWidget*> asked;
    HomeStorageResultsView::Actions actions;
    // The callback holds references to the candidate and to the list of askers. Both are declared
    // before the window, so they outlive the sheet the callback is moved into.
    actions.reveal = [&](const FileURL& url, QWidget* from) {
        EXPECT_EQ(url.path, made.url.path);
        asked.push_back(from);
    };
    QWidget window;
    auto* sheet = new HomeStorageResultsView(HomeStorageResults{.candidates = {made}, .changes = {}},
                                             std::move(actions), &window);
    window.resize(680, 700);
    window.show();
    // Rows are chosen by path. The sheet gets a turn of the event loop afterwards, before the link
    // is looked up by its words.
    sheet->select(made.url.path);
    test::processEvents();
    QAbstractButton* link = nullptr;
    for (auto* button : sheet->findChildren<QAbstractButton*>())
        if (button->text() == QStringLiteral("Reveal in Finder")) link = button;
    ASSERT_NE(link, nullptr);
    link->click();
    ASSERT_EQ(asked.size(), 1U);
    // The very button that was clicked must be handed on, not the sheet or the window, because a
    // note is placed by this widget.
    EXPECT_EQ(asked.front(), link);
}

// A row picked far down a long list: only its look and the detail change, so the list neither rebuilds nor jumps.
TEST(HomeStorageResultsView, PickingARowKeepsTheRowsAndWhereTheListIsScrolled) {
    std::vector<JunkCandidate> candidates;
    // Four hundred rows make a list far taller than the window, so that it can be scrolled well
    // away from its top.
    for (int i = 0; i < 400; ++i) {
        JunkCandidate made = candidate("/home/ann/Library/Containers/app" + std::to_string(i), 5'000'000 + i);
        made.owner = "App " + std::to_string(i);
        made.details = StorageDetails{};
        candidates.push_back(made);
    }
    QWidget window;
    auto* sheet = new HomeStorageResultsView(HomeStorageResults{.candidates = candidates, .changes = {}},
                                             HomeStorageResultsView::Actions{}, &window);
    window.resize(sheet->sizeHint().expandedTo(QSize(680, 700)));
    window.show();
    test::processEvents();
    auto* scroll = sheet->findChild<QScrollArea*>(QStringLiteral("home-storage-scroll"));
    ASSERT_NE(scroll, nullptr);
    // The test relies on rows[i] standing for candidates[i], which the check of selected()
    // confirms for the two rows it clicks. The sizes rise with the index, so a sheet sorted by
    // falling size would have app149 at rows[250].
    const auto rows = sheet->findChildren<QAbstractButton*>(QStringLiteral("home-storage-row"));
    ASSERT_EQ(rows.size(), 400);
    scroll->ensureWidgetVisible(rows[250]);
    test::processEvents();
    const int scrolled = scroll->verticalScrollBar()->value();
    // At the top of the list a jump back to the top would go unseen, so the test needs a position
    // above 0 to start from.
    ASSERT_GT(scrolled, 0);
    // Two picks in a row, so the second also has to take the picked look away from row 250. The
    // two are neighbours and lie in the same stretch of the list.
    for (const int picked : {250, 251}) {
        rows[picked]->click();
        test::processEvents();
        EXPECT_EQ(sheet->selected(), candidates[static_cast<std::size_t>(picked)].url.path);
        // The comparison is of pointers in order, so rows that were rebuilt with the same words
        // would still fail it.
        EXPECT_EQ(sheet->findChildren<QAbstractButton*>(QStringLiteral("home-storage-row")), rows);
        EXPECT_EQ(scroll->verticalScrollBar()->value(), scrolled);
        EXPECT_TRUE(showsText(sheet, QString::fromStdString(candidates[static_cast<std::size_t>(picked)].url.path)));
    }
    // Only the picked row is drawn as picked.
    const auto pickedFaces = [&] {
        // A picked row is told by the background colour of the box inside it; on other rows that
        // colour is unset. After the two picks the count has to be 1, not 2.
        int count = 0;
        for (QAbstractButton* row : rows) {
            if (auto* face = row->findChild<Box*>(); face && face->backgroundColor()) ++count;
        }
        return count;
    };
    EXPECT_EQ(pickedFaces(), 1);
}

// The third card is clicked before the second and the targets are expected in that order. This
// shows which section each card leads to, and that the notes arrive in the order they were posted.
TEST(HomeJunkScanView, ToolCardsLeadToTheirSections) {
    ViewHarness h;
    h.scanTo({candidate("/a", 10)});
    test::processEvents();
    std::vector<std::string> targets;
    auto observation = h.notifications.observe<Notifications::Navigate>(
        [&](const Notifications::Navigate& note) { targets.push_back(note.target); });
    auto* results = h.content()->findChild<HomeResultsPage*>();
    QTest::mouseClick(findButton(results->cards()[2], "Open"), Qt::LeftButton);
    QTest::mouseClick(findButton(results->cards()[1], "Open"), Qt::LeftButton);
    // The notes are waited for, as they need not have arrived when the click returns.
    ASSERT_TRUE(test::waitUntil([&] { return targets.size() == 2; }));
    EXPECT_EQ(targets, (std::vector<std::string>{"explore", "applications"}));
}

TEST(HomeJunkScanView, ReviewDetailsOpensTheListAndItsRowsChangeTheSelection) {
    ViewHarness h;
    h.scanTo({candidate("/a", 10), candidate("/b", 20)});
    QTest::mouseClick(findButton(h.content(), "Review details"), Qt::LeftButton);
    EXPECT_TRUE(h.view->state().choosingFiles);
    // The results page waits hidden behind the list.
    auto toggles = h.content()->findChildren<SorvelCheckBoxToggle*>();
    // Without this filter the boxes of the hidden page would count too, and the first toggle might
    // be one that nobody can click.
    toggles.removeIf([&](const SorvelCheckBoxToggle* toggle) { return !toggle->isVisibleTo(h.content()); });
    ASSERT_EQ(toggles.size(), 2u);
    QTest::mouseClick(toggles[0], Qt::LeftButton);
    EXPECT_EQ(h.view->state().selectedCleanup.size(), 1u);
    QTest::mouseClick(findButton(h.content(), "← Cleanup plan"), Qt::LeftButton);
    EXPECT_FALSE(h.view->state().choosingFiles);
    // What was unticked in the list carries over to the results page: two locations less one.
    EXPECT_TRUE(showsText(h.content(), "1 location selected"));
}

// Whether `widget` shows whole inside `root`: as tall as its lines need at its width, and within every box around it.
bool showsWhole(const QWidget* widget, const QWidget* root) {
    // A wrapping widget needs a height that depends on its present width, which its size hint does
    // not tell. Others are held to the height of the hint.
    const int needed =
        widget->hasHeightForWidth() ? widget->heightForWidth(widget->width()) : widget->sizeHint().height();
    if (widget->height() < needed) return false;
    // Climbs from the parent up to and including the root, asking each box to contain the widget.
    // The viewport of a scroll view is one of these boxes, so a widget scrolled partly out of view
    // counts as not whole: at 90 with a height of 20 it overruns a viewport 100 high.
    for (const QWidget* box = widget->parentWidget(); box != nullptr; box = box->parentWidget()) {
        const QRect placed(widget->mapTo(box, QPoint(0, 0)), widget->size());
        if (!box->rect().contains(placed)) return false;
        if (box == root) break;
    }
    return true;
}

// Forty temporary-file locations of a Home result.
std::vector<JunkCandidate> fortyLocations() {
    std::vector<JunkCandidate> found;
    // The sizes run from 4000 to 4039 bytes, so no two locations tie when ordered by size.
    for (int index = 0; index < 40; ++index)
        found.push_back(candidate("/cache/c" + std::to_string(index), 4000 + index));
    return found;
}

// The Home section's room in a window of `window`: less the sidebar, the menu bar and the toolbar.
QSize sectionRoom(QSize window) { return {window.width() - 216, window.height() - 25 - 56}; }

// "Review details" over `found`, the Home section in a window of `window`, at text size `scale` chosen before the
// list opens or while it shows.
void openReview(ViewHarness& h, const std::vector<JunkCandidate>& found, QSize window, double scale,
                bool chosenWhileShown) {
    // For a change made while the list shows, everything is first built and measured at 1.0, so
    // that the later change has to reach widgets that already exist.
    Environment::setTextScale(h.view.get(), chosenWhileShown ? 1.0 : scale);
    // A window of 1040 by 628 leaves the section 824 by 547: 216 goes from the width, and 25 and
    // 56 from the height.
    const QSize room = sectionRoom(window);
    h.view->resize(room);
    // The list's height is worked out from the room, not from the window, and is handed to the
    // view separately. A test that changes the room's height has to set it again.
    h.view->setReviewHeight(OverviewHeader::reviewHeight(room.height()));
    h.scanTo(found);
    QTest::mouseClick(findButton(h.content(), "Review details"), Qt::LeftButton);
    test::processEvents();
    if (chosenWhileShown) {
        // The new size reaches the texts, and their boxes measure again, over a few turns.
        Environment::setTextScale(h.view.get(), scale);
        h.drawn();
        test::processEvents();
    }
}

// In the smallest window, at the standard and the larger text size, also chosen while the list shows or reached by
// resizing a tall window, and with the "Files changed" banner, "Review & choose" fits the Home page, which does not
// scroll: its footer shows whole in view under at least one whole row of its list. The parts above the list give
// way to it by scrolling inside the panel, keeping in view the controls next to the list, and every one of them
// shows whole when scrolled to. In a tall window the list takes the window's height and nothing scrolls.
TEST(HomeJunkScanView, ReviewKeepsItsFooterAndARowInViewInAShortWindow) {
    // The flags default to false, so a case gives only what it departs in, by position. Case{1040,
    // 628, 1.3, false, true} opens the list in a window 940 high and then shrinks it to 628.
    struct Case {
        int width, height;
        double scale;
        bool chosenWhileShown = false;
        bool resizedWhileShown = false;
        bool changedFiles = false;
    };
    const std::vector<JunkCandidate> found = fortyLocations();
    for (const Case each : {Case{1040, 628, 1.0}, Case{1040, 628, 1.3}, Case{1040, 628, 1.3, true},
                            Case{1040, 628, 1.3, false, true}, Case{1040, 628, 1.0, false, false, true},
                            Case{1040, 628, 1.3, false, false, true}, Case{1500, 940, 1.0}, Case{1500, 940, 1.3}}) {
        SCOPED_TRACE(std::to_string(each.width) + "x" + std::to_string(each.height) + " at " +
                     std::to_string(each.scale) + (each.chosenWhileShown ? " chosen while shown" : "") +
                     (each.resizedWhileShown ? " resized while shown" : "") +
                     (each.changedFiles ? " with files changed" : ""));
        ViewHarness h;
        const QSize window(each.width, each.height);
        // The resize case starts at a height of 940, where the parts above the list need no
        // scrolling, so they have to begin giving way while the list is already up.
        openReview(h, found, each.resizedWhileShown ? QSize(each.width, 940) : window, each.scale,
                   each.chosenWhileShown);
        if (each.resizedWhileShown) {
            // Size and list height go together: with the height of the tall window still set, the
            // list would not fit the shorter room.
            h.view->resize(sectionRoom(window));
            h.view->setReviewHeight(OverviewHeader::reviewHeight(sectionRoom(window).height()));
            test::processEvents();
        }
        if (each.changedFiles) {
            // The banner follows from this flag once the view has had its turn to draw. Its "Scan
            // again" button, looked for below, shows that the banner is really there.
            h.quit->needsRescan = true;
            h.drawn();
            test::processEvents();
        }
        CleanupReviewView* review = h.view->reviewList();
        ASSERT_NE(review, nullptr);
        if (each.changedFiles) {
            ASSERT_NE(findButton(review, "Scan again"), nullptr);
        }
        // The page's own scroll view is a direct child of the view. The list panel holds further
        // scroll views deeper down, which a search of the whole tree could return instead.
        const auto* page = h.view->findChild<ScrollView*>(QString(), Qt::FindDirectChildrenOnly);
        ASSERT_NE(page, nullptr);
        const auto* list = review->findChild<LazyRowList*>(QStringLiteral("review-list"));
        ASSERT_NE(list, nullptr);
        auto* top = review->findChild<ScrollView*>(QStringLiteral("review-top"));
        ASSERT_NE(top, nullptr);
        const QWidget* row = list->rowWidget(0);
        ASSERT_NE(row, nullptr);
        // The cases use two heights, 628 and 940, so anything above 628 is the tall window.
        const bool tall = each.height > 628;

        // The page does not scroll, and the footer and a whole row are in its view.
        EXPECT_EQ(page->verticalScrollBar()->maximum(), 0);
        EXPECT_EQ(review->height(), static_cast<int>(OverviewHeader::reviewHeight(sectionRoom(window).height())));
        // The button is looked up by the label the panel was given, so the test does not tie
        // itself to particular words.
        QWidget* footer = findButton(review, qs(review->inputs().actionLabel));
        ASSERT_NE(footer, nullptr);
        EXPECT_TRUE(showsWhole(footer, review));
        EXPECT_TRUE(showsWhole(findButton(review, "Clear"), review));
        // The footer's place in page coordinates is kept, to be compared again after the scrolling
        // at the end.
        const QRect footerInPage(footer->mapTo(page->viewport(), QPoint(0, 0)), footer->size());
        EXPECT_TRUE(page->viewport()->rect().contains(footerInPage));
        // A tall window has to show at least three rows and a short one at least one. The check
        // after it keeps the list's lower edge from reaching below the top of the footer.
        EXPECT_GE(list->viewport()->height(), (tall ? 3 : 1) * row->height());
        EXPECT_LE(list->mapTo(review, QPoint(0, list->height())).y(), footer->mapTo(review, QPoint(0, 0)).y());
        // Checks both directions: the part above the list must not scroll in a tall window, and
        // must do so in a short one.
        EXPECT_EQ(top->verticalScrollBar()->maximum() == 0, tall);

        // Next to the list, in view as it opens: the controls that act on it.
        if (!each.changedFiles) {
            // The element type is spelled out because the pointers are of different widget
            // classes, from which no common type would be deduced. The search field is measured by
            // the box around it.
            for (const QWidget* control : std::initializer_list<const QWidget*>{
                     review->searchField()->parentWidget(), review->sortMenu(), findButton(review, "All"),
                     findButton(review, "Select visible ready items")})
                EXPECT_TRUE(showsWhole(control, review)) << control->metaObject()->className();
        }
        // The category rail scrolls its items: each shows its words whole and ends before the rail's scroll bar.
        const ScrollView* rail = nullptr;
        // The rail is found by elimination: a scroll view that is neither the list, nor the part
        // above it, nor inside the list. With another scroll view in the panel this would take the
        // last one found. The loop's variable hides the case of the same name.
        for (const ScrollView* each : review->findChildren<ScrollView*>())
            if (each != list && each != top && !list->isAncestorOf(each)) rail = each;
        ASSERT_NE(rail, nullptr);
        for (const char* category : {"All temporary files", "Application cache", "System cache"}) {
            const QWidget* entry = findButton(review, category);
            ASSERT_NE(entry, nullptr) << category;
            // Compares the entry's right edge with the width of the rail's viewport, in the
            // viewport's own coordinates.
            EXPECT_LE(entry->mapTo(rail->viewport(), QPoint(entry->width(), 0)).x(), rail->viewport()->width())
                << category;
            for (const Text* text : entry->findChildren<Text*>()) {
                if (!text->isVisibleTo(entry)) continue;
                EXPECT_TRUE(showsWhole(text, entry)) << text->text().toStdString();
            }
        }
        // Every sentence and control outside the list and the rail shows whole, those above the list once scrolled
        // to inside the panel.
        int texts = 0;
        std::vector<QWidget*> parts;
        for (Text* text : review->findChildren<Text*>()) {
            // Texts in the list's rows and in the rail are left out, since those two areas scroll
            // and may rightly hide part of their content.
            if (!text->isVisibleTo(review) || text->text().isEmpty() || list->isAncestorOf(text) ||
                rail->isAncestorOf(text))
                continue;
            ++texts;
            parts.push_back(text);
        }
        // Guards against a pass with hardly anything to measure, should the texts be hidden or the
        // lookup stop finding them.
        EXPECT_GE(texts, 8);
        for (QWidget* control : {review->searchField()->parentWidget(), static_cast<QWidget*>(review->sortMenu()),
                                 static_cast<QWidget*>(findButton(review, "All")),
                                 static_cast<QWidget*>(findButton(review, "Select visible ready items"))})
            parts.push_back(control);
        for (QWidget* part : parts) {
            if (top->isAncestorOf(part)) {
                // Zero margins replace Qt's default of 50 pixels, so a part needs room for itself
                // alone. The event turn lets the scrolled position settle before it is measured.
                top->ensureWidgetVisible(part, 0, 0);
                test::processEvents();
            }
            if (const auto* text = qobject_cast<const Text*>(part)) {
                EXPECT_TRUE(showsWhole(part, review)) << text->text().toStdString();
            } else {
                EXPECT_TRUE(showsWhole(part, review)) << part->metaObject()->className();
            }
        }
        // Scrolling above the list leaves the footer where it was.
        EXPECT_EQ(QRect(footer->mapTo(page->viewport(), QPoint(0, 0)), footer->size()), footerInPage);
    }
}

// A row of "Review & choose" is as high as its line needs at the person's text size, whatever width the list first
// showed at, after the window is resized to the other width, and when the text size is chosen while the list shows.
TEST(HomeJunkScanView, ReviewRowsAreAsHighAsTheirLineWhateverWidthTheyFirstShowedAt) {
    // The order in which a list meets its widths is the point here: a height measured at the first
    // width must not stick when the width changes.
    struct Case {
        double scale;
        int firstWidth;
        bool chosenWhileShown = false;
    };
    const std::vector<JunkCandidate> found = fortyLocations();
    // The rows' height by text size and window width, as the first case with them showed it.
    std::map<std::pair<double, int>, int> heights;
    for (const Case each : {Case{1.0, 1040}, Case{1.0, 1500}, Case{1.3, 1040}, Case{1.3, 1500}, Case{1.3, 1040, true},
                            Case{1.3, 1500, true}}) {
        SCOPED_TRACE(std::to_string(each.scale) + " first at " + std::to_string(each.firstWidth) +
                     (each.chosenWhileShown ? ", chosen while shown" : ""));
        ViewHarness h;
        openReview(h, found, QSize(each.firstWidth, 628), each.scale, each.chosenWhileShown);
        const auto* list = h.view->reviewList()->findChild<LazyRowList*>(QStringLiteral("review-list"));
        ASSERT_NE(list, nullptr);
        // Each list is seen at its first width and then at the other, so one begun at 1040 goes on
        // to 1500 and the other way round.
        for (const int width : {each.firstWidth, each.firstWidth == 1040 ? 1500 : 1040}) {
            SCOPED_TRACE("at " + std::to_string(width));
            if (width != each.firstWidth) {
                // Only the width changes and the window stays 628 high, so the list height that
                // was set on opening still holds.
                h.view->resize(sectionRoom(QSize(width, 628)));
                test::processEvents();
            }
            for (std::size_t index = 0; index < 4; ++index) {
                const QWidget* row = list->rowWidget(index);
                ASSERT_NE(row, nullptr) << index;
                const int needed =
                    row->hasHeightForWidth() ? row->heightForWidth(row->width()) : row->sizeHint().height();
                EXPECT_EQ(row->height(), needed) << index;
                // The distance between two row tops is the list's own record of a height. It has
                // to equal the widget's real height, or rows would overlap or leave gaps. For
                // index 3 this also reads the top of the fifth row.
                EXPECT_EQ(list->rowTop(index + 1) - list->rowTop(index), row->height()) << index;
            }
            const int height = list->rowWidget(0)->height();
            // try_emplace stores the height only when the key is new and otherwise returns the
            // earlier entry. The first list at a scale and width compares with itself; a later
            // one, such as that begun at 1500 and resized to 1040, compares with the list that
            // began at 1040.
            const auto first = heights.try_emplace({each.scale, width}, height).first;
            EXPECT_EQ(height, first->second) << "as the first list seen at this text size and width";
        }
    }
    // Shows that the larger text had an effect at all; equal heights at both scales would pass the
    // checks above. The extra parentheses keep the commas inside the braces from splitting the
    // macro's arguments.
    EXPECT_GT((heights[{1.3, 1040}]), (heights[{1.0, 1040}]));
}

// Builds the card view from a hand-made model and changes the model between views, so each part of
// the footer can be checked without a scan behind it.
TEST(HomeCards, ACardRendersItsModelAndItsCheckBoxSelectsItsPaths) {
    std::vector<std::pair<std::set<std::string>, bool>> selections;
    // The action just records what it was asked. It refers to the list declared before it, which
    // outlives the views.
    const HomeActions actions{.perform = {}, .select = [&](const std::set<std::string>& paths, bool on) {
                                  selections.emplace_back(paths, on);
                              }};
    HomeCategoryCard model{.symbol = "sparkles", .title = "Temporary files", .size = "3 MB"};
    model.sizeDetail = "2 locations";
    model.description = "Caches and logs apps rebuild. Review what each location belongs to.";
    model.checkBox = HomeCardCheckBox{"1 ready selected", false, true, {"/a", "/b"}};
    model.button = HomeButton{"Review", HomeCommand::reviewTemporaryFiles, false, true, true};
    HomeCategoryCardView card(model, actions);
    card.resize(300, 220);
    card.show();
    EXPECT_TRUE(showsText(&card, "2 locations"));
    // The box starts off, so the click asks for the paths to be turned on. Both paths arrive in
    // one call, not one call per path.
    QTest::mouseClick(card.checkBox(), Qt::LeftButton);
    ASSERT_EQ(selections.size(), 1u);
    EXPECT_EQ(selections[0].first, (std::set<std::string>{"/a", "/b"}));
    EXPECT_TRUE(selections[0].second);

    model.checkBox->enabled = false;
    HomeCategoryCardView disabled(model, actions);
    EXPECT_FALSE(disabled.checkBox()->isEnabled());
    // With no check box in the model the view has none either, and checkBox() returns null. The
    // footer text is what shows on such a card.
    model.checkBox.reset();
    model.footerText = "Requires Full scan";
    HomeCategoryCardView withText(model, actions);
    EXPECT_EQ(withText.checkBox(), nullptr);
    EXPECT_TRUE(showsText(&withText, "Requires Full scan"));
    model.notice = std::string(changedLocationText);
    HomeCategoryCardView changed(model, actions);
    // The text is converted with its explicit length, so the conversion does not depend on a
    // terminating null.
    EXPECT_TRUE(showsText(&changed, QString::fromUtf8(changedLocationText.data(), changedLocationText.size())));
}

TEST(HomeJunkScanView, LeavingAndComingBackKeepsTheHeroAndOnlyMovesTheMascot) {
    ViewHarness h;
    h.drawn();
    auto* hero = h.content()->findChild<HomeHeroCard*>();
    ASSERT_NE(hero, nullptr);
    auto* mascot = hero->findChild<SorvelMascotView*>();
    ASSERT_NE(mascot, nullptr);
    // The mascot plays once the window is shown in the active application, which a busy machine makes so a little
    // later.
    (void)QTest::qWaitFor([&] { return mascot->shouldPlay(); }, 2000);
    // The wait above may run out on a machine where the window never becomes active, and its
    // outcome is dropped on purpose. The present state is remembered instead, and coming back has
    // to restore it, whether it was playing or not.
    const bool playing = mascot->shouldPlay();
    h.view->setActive(false);
    h.drawn();
    // The same pointer means the hero was kept, not rebuilt; a new card would also begin with a
    // new mascot.
    EXPECT_EQ(h.content()->findChild<HomeHeroCard*>(), hero);
    EXPECT_FALSE(mascot->shouldPlay());
    h.view->setActive(true);
    h.drawn();
    EXPECT_EQ(h.content()->findChild<HomeHeroCard*>(), hero);
    EXPECT_EQ(mascot->shouldPlay(), playing);
}

TEST(HomeCards, TheHeroLeavesTheMascotOutWhenNarrow) {
    HomeFacts facts;
    const HomePresenter presenter(facts);
    // The two cards differ in the third argument alone, which decides whether the mascot is
    // created at all.
    HomeHeroCard wide(presenter, HomeActions{}, true, 0);
    HomeHeroCard narrow(presenter, HomeActions{}, false, 0);
    EXPECT_NE(wide.findChild<SorvelMascotView*>(), nullptr);
    EXPECT_EQ(narrow.findChild<SorvelMascotView*>(), nullptr);
    const double column = HomeResultsPage::minimumColumnWidth(1.0);
    EXPECT_GE(column, HomeResultsPage::minimumCardWidth);
    // A width too small for even one minimum column still gives one column, never none.
    EXPECT_EQ(HomeResultsPage::columnCount(column - 1), 1);
    // Two columns need twice the minimum width plus one gap between them. Exactly that width gives
    // two, and one pixel less, in the next check, falls back to one.
    EXPECT_EQ(HomeResultsPage::columnCount(2 * column + HomeResultsPage::cardSpacing), 2);
    EXPECT_EQ(HomeResultsPage::columnCount(2 * column + HomeResultsPage::cardSpacing - 1), 1);
    // Larger text widens the least width of a column, so the same 1640 pixels hold fewer of them.
    EXPECT_LT(HomeResultsPage::columnCount(1640, 1.3), HomeResultsPage::columnCount(1640, 1.0));
}

// The scanning card's words show whole, or wrap with the height their lines need, at the narrowest and a wide
// window, at the standard and larger text sizes, and the card stays within the screen.
TEST(HomeCards, TheScanningCardKeepsItsWordsWholeAtEveryWidthAndTextSize) {
    for (const int width : {820, 1160, 1380}) {
        for (const double scale : {1.0, 1.3}) {
            SCOPED_TRACE(std::to_string(width) + " at " + std::to_string(scale));
            // A new harness for each pairing, so that the card is built with the scale and width
            // already in place.
            ViewHarness h;
            Environment::setTextScale(h.view.get(), scale);
            h.view->resize(width, 800);
            // The scan is started and left pending, which keeps the scanning card on screen while
            // it is measured. finishWork at the end of the pass lets it run out.
            h.controller->startScan();
            h.drawn();
            test::processEvents();
            HomeScanningCard* card = nullptr;
            for (auto* each : h.content()->findChildren<HomeScanningCard*>())
                if (each->isVisibleTo(h.content())) card = each;
            ASSERT_NE(card, nullptr);
            // The right edge is mapped into the view's coordinates, so a card that starts inside
            // but runs past the window is caught. The step cells are held to the same edge.
            EXPECT_LE(card->mapTo(h.view.get(), QPoint(card->width(), 0)).x(), width);
            for (const QWidget* cell : card->findChildren<QWidget*>(QStringLiteral("home-step-cell")))
                EXPECT_LE(cell->mapTo(h.view.get(), QPoint(cell->width(), 0)).x(), width);
            int texts = 0;
            for (const Text* text : card->findChildren<Text*>()) {
                if (!text->isVisibleTo(card) || text->text().isEmpty()) continue;
                ++texts;
                const std::string shown = text->text().toStdString();
                // The words drawn must equal the words set, so nothing was shortened to fit.
                EXPECT_EQ(text->displayedText(), text->text());
                // A wrapping text may rightly be narrower than its one-line hint, so it is judged
                // by the height its lines need. One that does not wrap is judged by its width.
                if (text->style().wraps)
                    EXPECT_GE(text->height(), text->heightForWidth(text->width())) << shown;
                else
                    EXPECT_GE(text->width(), text->sizeHint().width()) << shown;
            }
            EXPECT_GE(texts, 8);
            h.finishWork();
        }
    }
}

// The tool cards' footers show whole however many columns the width makes, at the standard and larger text sizes;
// so do the figures and titles of the kinds card's columns and the kinds' descriptions, down to the narrowest
// window's width.
TEST(HomeCards, FixedFootersShowWholeAtEveryWidthAndTextSize) {
    struct Case {
        int width;
        double scale;
    };
    // The widths are chosen to give different numbers of columns, and the larger text is tried
    // over the wider range, from 820 up to 2400.
    for (const Case each :
         {Case{1100, 1.0}, Case{1700, 1.0}, Case{820, 1.3}, Case{1100, 1.3}, Case{1700, 1.3}, Case{2400, 1.3}}) {
        SCOPED_TRACE(std::to_string(each.width) + " at " + std::to_string(each.scale));
        ViewHarness h;
        Environment::setTextScale(h.view.get(), each.scale);
        h.view->resize(each.width, 800);
        h.scanTo({candidate("/a", 10)});
        test::processEvents();
        int footers = 0;
        for (const auto* text : h.content()->findChildren<Text*>()) {
            const std::string shown = text->text().toStdString();
            // The two footers are recognised by their words, compared with the constants they are
            // made from. The count after the loop makes sure that both were found.
            if (shown != largeFilesFallbackFooter.text && shown != duplicatesFallbackFooter.text) continue;
            ++footers;
            EXPECT_GE(text->width(), text->sizeHint().width()) << shown;
        }
        EXPECT_EQ(footers, 2);
        auto* kinds = h.content()->findChild<HomeKindsCard*>();
        ASSERT_NE(kinds, nullptr);
        int figures = 0;
        for (const auto* text : kinds->findChildren<Text*>()) {
            const QString shown = text->text();
            // Picks out the titles and the wordings that stand in place of a figure. At least
            // three have to turn up for the width check to count for anything.
            if (shown != "Nothing found" && shown != "Not scanned" && shown != "Ready now" && shown != "Found")
                continue;
            ++figures;
            EXPECT_GE(text->width(), text->sizeHint().width()) << shown.toStdString();
        }
        EXPECT_GE(figures, 3);
        // Every word of the kinds' descriptions shows, on more lines where one line is too narrow.
        for (const auto* text : kinds->findChildren<Text*>()) {
            if (!text->isVisibleTo(kinds) || text->text().isEmpty()) continue;
            EXPECT_EQ(text->displayedText(), text->text());
            // Texts with this style may go onto more lines when one is too narrow, so their height
            // has to keep up. The comparison above already shows for the others that no word is
            // missing.
            if (text->style().wrapsBelowMinimumScale) {
                EXPECT_GE(text->height(), text->heightForWidth(text->width())) << text->text().toStdString();
            }
        }
    }
}

}  // namespace
}  // namespace sorvel

namespace sorvel {
namespace {

TEST(HomeJunkScanView, SaveScanReportAsksForAPlaceAndShowsHowItWent) {
    ViewHarness h;
    EXPECT_EQ(findButton(h.content(), "Save scan report…"), nullptr);  // no result yet
    h.scanTo({candidate("/home/ann/Library/Caches/app", 4096)});
    EXPECT_TRUE(showsText(h.content(), "Totals, places checked and app version, for support."));

    // Cancelled: nothing said.
    QTest::mouseClick(findButton(h.content(), "Save scan report…"), Qt::LeftButton);
    // No report file has been set yet, which the harness treats as a cancelled panel: the panel is
    // counted, yet no message appears.
    EXPECT_EQ(h.panelsShown, 1);
    EXPECT_EQ(h.view->state().reportMessage, std::nullopt);

    // The chosen file already exists with other content. Since "old" is not JSON, the parse below
    // would throw if the file were left alone or added to instead of replaced.
    h.reportFile = FileURL(h.scratch.file("Sorvel scan report.json", "old"));
    QTest::mouseClick(findButton(h.content(), "Save scan report…"), Qt::LeftButton);
    EXPECT_TRUE(showsText(h.content(), "Scan report saved."));
    std::ifstream in(h.reportFile->path);
    const auto document = nlohmann::json::parse(std::string(std::istreambuf_iterator<char>(in), {}));
    // The report carries this build's identity, which only the application knows.
    EXPECT_TRUE(document["app"]["executableSHA256"].is_string()) << document["app"].dump();

    // The folder "gone" is not created by the test, so writing there fails and the message has to
    // say so.
    h.reportFile = FileURL(h.scratch / "gone/report.json");
    QTest::mouseClick(findButton(h.content(), "Save scan report…"), Qt::LeftButton);
    // The wording is taken from the state, so this checks that the failure is shown to the person,
    // not how it is phrased.
    EXPECT_TRUE(showsText(h.content(), QString::fromStdString(*h.view->state().reportMessage)));

    // While a scan runs the link is off and the action does nothing.
    h.controller->startScan();
    test::processEvents();
    const int shown = h.panelsShown;
    // Calls the action directly, because a click on a disabled link would do nothing and so not
    // show that the action itself refuses during a scan.
    h.view->saveScanReport();
    EXPECT_EQ(h.panelsShown, shown);
}

TEST(HomeJunkScanView, AddAFolderAppendsTheChosenFoldersForTheNextFullScan) {
    ViewHarness h;
    EXPECT_EQ(findButton(h.content(), "Add a folder…"), nullptr);  // "Scan options" starts closed
    // Each click may reveal or move buttons. The event turns between the clicks let them be laid
    // out, so that the next click lands on its target.
    test::processEvents();
    QTest::mouseClick(findButton(h.content(), "Scan options"), Qt::LeftButton);
    EXPECT_EQ(findButton(h.content(), "Add a folder…"), nullptr);  // Quick scan
    test::processEvents();
    QTest::mouseClick(findButton(h.content(), "Full scan"), Qt::LeftButton);
    EXPECT_EQ(h.controller->scanMode.get(), JunkScanMode::deep);
    // One folder lies inside the home folder and one outside it, as the two are shown differently:
    // the first appears as ~/models.
    const FileURL models(h.controller->home().path + "/models", true), vms("/srv/vms", true);
    h.chosenFolders = {models, vms};
    test::processEvents();
    QTest::mouseClick(findButton(h.content(), "Add a folder…"), Qt::LeftButton);
    EXPECT_EQ(h.controller->additionalRoots.get(), (std::vector<FileURL>{models, vms}));
    EXPECT_TRUE(showsText(h.content(), "~/models"));

    const FileURL project("/srv/project", true);
    h.chosenFolders = {vms, project};
    test::processEvents();
    QTest::mouseClick(findButton(h.content(), "Add a folder…"), Qt::LeftButton);
    // A folder chosen a second time is not added again. vms keeps its place, and project is
    // appended after it.
    EXPECT_EQ(h.controller->additionalRoots.get(), (std::vector<FileURL>{models, vms, project}));
    h.chosenFolders.clear();  // cancelled
    test::processEvents();
    QTest::mouseClick(findButton(h.content(), "Add a folder…"), Qt::LeftButton);
    // An empty choice leaves the three folders alone. The panel did open, though, which is why
    // three panels have been counted after three clicks.
    EXPECT_EQ(h.controller->additionalRoots.get().size(), 3u);
    EXPECT_EQ(h.panelsShown, 3);

    test::processEvents();
    QTest::mouseClick(findButton(h.content(), "Remove /srv/vms from the next scan"), Qt::LeftButton);
    // Taking out the middle folder leaves the other two in the order they were added.
    EXPECT_EQ(h.controller->additionalRoots.get(), (std::vector<FileURL>{models, project}));
    // Quick scan hides the folders but keeps them for the next Full scan.
    test::processEvents();
    QTest::mouseClick(findButton(h.content(), "Quick scan"), Qt::LeftButton);
    h.drawn();
    EXPECT_FALSE(showsText(h.content(), "~/models"));
    EXPECT_EQ(h.controller->additionalRoots.get().size(), 2u);

    // While a scan runs no panel opens.
    h.controller->startScan();
    test::processEvents();
    // Called directly, past the button, to show that the action itself checks for a running scan.
    // The panel count stays at 3.
    h.view->addExtraFolders();
    EXPECT_EQ(h.panelsShown, 3);
}

// A Quick scan's results with Full scan chosen for the next one, then "Scan one kind".
void openKindMenu(ViewHarness& h) {
    // The results have to come first: they are from a Quick scan, and choosing Full scan
    // afterwards is what brings up the sentence checked below. The helper returns with the click
    // on "Scan one kind" made and no further event turn taken.
    h.scanTo({candidate("/home/ann/Library/Caches/app", 4096)});
    test::processEvents();
    QTest::mouseClick(findButton(h.content(), "Scan options"), Qt::LeftButton);
    test::processEvents();
    QTest::mouseClick(findButton(h.content(), "Full scan"), Qt::LeftButton);
    h.drawn();
    EXPECT_TRUE(showsText(h.content(), "These results are from a Quick scan. Scan again to use Full scan."));
    test::processEvents();
    QTest::mouseClick(findButton(h.content(), "Scan one kind"), Qt::LeftButton);
}

TEST(HomeJunkScanView, ScanOneKindScansThatKindAloneFromItsPopover) {
    ViewHarness h;
    openKindMenu(h);
    ASSERT_NE(h.view->kindMenu(), nullptr);
    EXPECT_TRUE(h.view->state().showingKindMenu);
    test::processEvents();
    // Picking a kind does two things: it closes the popover and starts a scan limited to that
    // kind. The scan is still running at the checks, because finishWork is not called.
    QTest::mouseClick(findButton(h.view->kindMenu(), "Browser caches"), Qt::LeftButton);
    test::processEvents();
    EXPECT_EQ(h.view->kindMenu(), nullptr);
    EXPECT_FALSE(h.view->state().showingKindMenu);
    EXPECT_TRUE(h.controller->scanning.get());
    EXPECT_EQ(h.controller->scanningCategory.get(), JunkCategory::browser);
}

// A screen taken down with the popover open takes it along at once, without the popover calling it back.
TEST(HomeJunkScanView, ItsKindPopoverGoesWithIt) {
    ViewHarness h;
    openKindMenu(h);
    // A QPointer turns null when its object is destroyed. No events are processed between the
    // reset and the check, so the popover has to be deleted together with the view; a deletion put
    // off to a later turn would fail.
    QPointer<QWidget> menu = h.view->kindMenu();
    ASSERT_TRUE(menu);
    h.view.reset();
    EXPECT_TRUE(menu.isNull());
}

TEST(HomeJunkScanView, AnOpenAppsBoxAddsAndRemovesAllOfItsLocations) {
    ViewHarness h;
    JunkCandidate first = candidate("/home/ann/Library/Caches/com.example.editor", 4096);
    JunkCandidate second = candidate("/home/ann/Library/Caches/com.example.editor.cache2", 2048);
    // Both locations wait on the same running app, which puts them under one "Quit Editor" box.
    for (JunkCandidate* item : {&first, &second}) {
        item->canReview = false;
        item->appsToQuit = {"com.example.editor"};
        item->runningOwnerBundleIDs = {"com.example.editor"};
    }
    // The app has to be running before the result arrives for its box to be offered by name.
    h.running = {home_testing::runningApp(501, "Editor", "com.example.editor")};
    h.scanTo({candidate("/home/ann/Library/Caches/app", 1024), first, second});
    test::processEvents();
    const std::set<std::string> editor{first.url.path, second.url.path};
    // Narrows the selection to the editor's two locations, since the third location is selected by
    // default and would blur the comparison.
    const auto selectedOfEditor = [&] {
        std::set<std::string> chosen;
        for (const auto& path : h.view->state().selectedCleanup) {
            if (editor.count(path) != 0) chosen.insert(path);
        }
        return chosen;
    };
    EXPECT_TRUE(selectedOfEditor().empty());  // quit-to-clean locations are not chosen by default
    QTest::mouseClick(findButton(h.content(), "Quit Editor"), Qt::LeftButton);
    EXPECT_EQ(selectedOfEditor(), editor);
    // With one of the two taken out, the box still counts as on, so the next click removes the one
    // left instead of adding the missing one back.
    h.view->screenController().select({first.url.path}, false);  // one of the two left: the box stays on
    test::processEvents();
    QTest::mouseClick(findButton(h.content(), "Quit Editor"), Qt::LeftButton);
    EXPECT_TRUE(selectedOfEditor().empty());
    // The box touches its own locations only; the one that belongs to no running app stays
    // selected.
    EXPECT_TRUE(h.view->state().selectedCleanup.count("/home/ann/Library/Caches/app") != 0);
}

TEST(HomeJunkScanView, AllowAccessShowsOnlyWhileAccessIsMissingAndOpensTheSettings) {
    ViewHarness h;
    // Consent is set before the click, because the analytics event that the click causes is looked
    // for further down.
    h.telemetry.telemetry.setConsent(true, false);
    h.access = FullDiskAccessStatus::notGranted;
    // Changing the harness's answer is not enough by itself; the store takes it up when it probes
    // again.
    h.fullDiskAccess.reprobe();
    h.scanTo({candidate("/home/ann/Library/Caches/app", 4096)});
    test::processEvents();
    QAbstractButton* allow = findButton(h.content(), "Allow access");
    ASSERT_NE(allow, nullptr);
    QTest::mouseClick(allow, Qt::LeftButton);
    EXPECT_EQ(h.accessOpened, 1);
    std::vector<std::string> actions;
    for (const auto& event : h.telemetry.analytics.events)
        if (event.name == "feature_action") actions.push_back(*event.properties.at("action").textValue());
    // Looks for the one action among those recorded, so other actions along the way do not matter.
    EXPECT_NE(std::find(actions.begin(), actions.end(), "access_settings"), actions.end());

    // The store probes again when the app comes back: granted, or inconclusive, and the prompt is gone.
    for (const auto status : {FullDiskAccessStatus::granted, FullDiskAccessStatus::unknown}) {
        h.access = status;
        h.fullDiskAccess.reprobe();
        test::processEvents();
        EXPECT_EQ(findButton(h.content(), "Allow access"), nullptr);
    }
}

// The filter fields of the app data and category sheets set their typing and hint at the person's text size, as
// the texts around them.
TEST(HomeSheets, TheFilterFieldsFollowTheTextSize) {
    // Each entry pairs a name for the trace with the way to open that sheet, one through the view
    // and the other through its controller.
    const std::pair<const char*, std::function<void(HomeJunkScanView&)>> sheets[] = {
        {"app data", [](HomeJunkScanView& view) { view.openStorage(); }},
        {"category", [](HomeJunkScanView& view) { view.screenController().openReview(JunkCategory::applications); }},
    };
    for (const auto& [name, open] : sheets) {
        for (const double scale : {1.0, 1.3}) {
            SCOPED_TRACE(std::string(name) + " at " + std::to_string(scale));
            // With this argument the sheet is looked up through Sheets::attachedSheet and not
            // through the harness's own pointer, here as in the Escape test.
            ViewHarness h(true);
            Environment::setTextScale(h.view.get(), scale);
            h.scanTo({candidate(h.scratch.path() + "/home/Library/Caches/a", 10)});
            test::processEvents();
            open(*h.view);
            test::processEvents();
            SheetWindow* sheet = Sheets::attachedSheet(h.view.get());
            ASSERT_NE(sheet, nullptr);
            const auto* field = sheet->findChild<QLineEdit*>();
            ASSERT_NE(field, nullptr);
            // The expected size comes from the same font function at the same scale, so any
            // rounding in it is shared by both sides.
            EXPECT_EQ(field->font().pixelSize(), sorvelFont(12, std::nullopt, std::nullopt, scale).pixelSize());
        }
    }
}

// Escape is each sheet's Done, also while nothing inside the sheet has the keyboard focus; the window under a
// sheet is veiled while it is up.
TEST(HomeSheets, EscapeClosesTheCoverageAppDataAndCategorySheets) {
    struct Row {
        const char* name;
        // Opening and the state that tells a sheet is up go in pairs, so one loop body can check
        // three sheets that keep that state in different members.
        std::function<void(HomeJunkScanView&)> open;
        std::function<bool(const HomeJunkScanView&)> shown;
    };
    const Row rows[] = {
        {"coverage", [](HomeJunkScanView& view) { view.openCoverage(); },
         [](const HomeJunkScanView& view) { return view.state().showCoverage; }},
        {"app data", [](HomeJunkScanView& view) { view.openStorage(); },
         [](const HomeJunkScanView& view) { return view.state().showingAppStorage; }},
        {"category", [](HomeJunkScanView& view) { view.screenController().openReview(JunkCategory::applications); },
         [](const HomeJunkScanView& view) { return view.state().category.has_value(); }},
    };
    // In a real window the scroll view around the content holds the keyboard once the sheet is active.
    for (const Row& row : rows)
        for (const bool scrollViewFocused : {false, true}) {
            ViewHarness h(true);
            h.scanTo({candidate(h.scratch.path() + "/home/Library/Caches/a", 10)});
            test::processEvents();
            row.open(*h.view);
            test::processEvents();
            SheetWindow* sheet = Sheets::attachedSheet(h.view.get());
            ASSERT_NE(sheet, nullptr) << row.name;
            EXPECT_TRUE(row.shown(*h.view)) << row.name;
            // A veil counts only if it is visible and covers the view exactly. Checking it before
            // and after shows that it comes and goes with the sheet.
            const auto veiled = [&] {
                for (auto* child : h.view->findChildren<QWidget*>(QStringLiteral("sheet-scrim"))) {
                    if (child->isVisible() && child->geometry() == h.view->rect()) return true;
                }
                return false;
            };
            EXPECT_TRUE(veiled()) << row.name;

            // Takes the focus from whatever held it, so that Escape cannot be handled by a field
            // or button inside the sheet.
            if (QWidget* focus = sheet->focusWidget()) focus->clearFocus();
            QWidget* target = sheet;
            if (scrollViewFocused) {
                // In the second round the key goes to the scroll view that is the sheet's direct
                // child. The sheet has to close for a key that starts there as well.
                target = sheet->findChild<ScrollView*>(QString(), Qt::FindDirectChildrenOnly);
                ASSERT_NE(target, nullptr) << row.name;
                target->setFocus();
            }
            QTest::keyClick(target, Qt::Key_Escape);
            test::processEvents();
            EXPECT_FALSE(row.shown(*h.view)) << row.name;
            EXPECT_EQ(Sheets::attachedSheet(h.view.get()), nullptr) << row.name;
            EXPECT_FALSE(veiled()) << row.name;
        }
}

// Once files have changed the result is stale, and a recheck asked for then must do nothing: it
// neither starts nor drops the location from the selection.
TEST(HomeRecheck, AStaleResultKeepsItsSelectionAndStartsNoRecheck) {
    ViewHarness h;
    const std::string path = h.scratch.path() + "/home/Library/Caches/a";
    h.scanTo({candidate(path, 10)});
    ASSERT_EQ(h.view->state().selectedCleanup, std::set<std::string>{path});
    h.quit->requireRescan("Files changed.");
    h.view->screenController().recheckLocation(path);
    EXPECT_EQ(h.view->state().selectedCleanup, std::set<std::string>{path});
    // recheckingID holds a value from the start of a recheck until it ends, so an empty one right
    // after the call means that none was started.
    EXPECT_FALSE(h.controller->recheckingID->has_value());
}

// The quit plan lists apps that are running, and it is refreshed when a recheck ends, not when it
// begins.
TEST(HomeRecheck, TheQuitPlanIsRebuiltWithTheAppsRunningWhenARecheckEnds) {
    ViewHarness h;
    const std::string home = h.scratch.path() + "/home";
    h.scanTo({home_testing::waitingFor(candidate(home + "/Library/Caches/a", 10), {"com.a"}),
              candidate(home + "/Library/Caches/b", 20)});
    ASSERT_TRUE(h.view->state().availableQuitPrompt);
    EXPECT_TRUE(h.view->state().availableQuitPrompt->apps.empty());  // nothing of it runs yet

    h.running = {home_testing::runningApp(7, "Alpha", "com.a")};
    // The recheck is of b, while the waiting app belongs to a. The plan is therefore rebuilt for
    // the whole result, not just for the location that was looked at again.
    h.controller->recheck(candidate(home + "/Library/Caches/b", 20));
    ASSERT_TRUE(h.controller->recheckingID->has_value());
    EXPECT_TRUE(h.view->state().availableQuitPrompt->apps.empty());  // a recheck that starts leaves it
    h.finishWork();
    EXPECT_FALSE(h.controller->recheckingID->has_value());
    // The first app is read next, so the list must be known to hold exactly one.
    ASSERT_EQ(h.view->state().availableQuitPrompt->apps.size(), 1U);
    EXPECT_EQ(h.view->state().availableQuitPrompt->apps[0].name, "Alpha");
}

}  // namespace
}  // namespace sorvel
