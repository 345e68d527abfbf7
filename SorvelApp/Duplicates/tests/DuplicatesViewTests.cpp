// The Duplicates section on a scanned fixture folder: clicks on the painted cards and the bar, and the screen's
// states photographed in light and dark, wide and narrow, under build/screenshots/duplicates/.
#include "SorvelApp/Duplicates/Logic/tests/DuplicatesTestSupport.h"

#include "SorvelApp/Duplicates/Logic/SimilarPhotosController.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SorvelCheckBox.h"
#include "SorvelApp/DesignSystem/SorvelButton.h"
#include "SorvelApp/DesignSystem/SorvelPillButton.h"
#include "SorvelApp/DesignSystem/SorvelStatusChip.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Duplicates/DuplicateDecorations.h"
#include "SorvelApp/Duplicates/DuplicateGroupList.h"
#include "SorvelApp/Duplicates/DuplicateProgressCard.h"
#include "SorvelApp/Duplicates/DuplicateResultsPage.h"
#include "SorvelApp/Duplicates/DuplicateStartCard.h"
#include "SorvelApp/Duplicates/DuplicatesView.h"
#include "SorvelApp/Duplicates/SimilarPairRow.h"
#include "SorvelApp/Duplicates/SimilarPhotosView.h"
#include "SorvelApp/Toolkit/Environment.h"
#include "SorvelApp/tests/AppTestSupport.h"
#include "platform/SharedFormatters.h"

#include <QtGui/QAccessible>
#include <QtGui/QTextLayout>
#include <QtTest/QTest>

#include <QtWidgets/QApplication>
#include <QtWidgets/QScrollBar>
#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace sorvel {
namespace {

using namespace duplicates_testing;

// Jobs on threads of their own, joined when the fixture goes.
struct JoinedThreads {
    // A std::thread destroyed while still joinable ends the program, so each one is joined here,
    // however long its job still takes.
    ~JoinedThreads() {
        for (std::thread& thread : threads) thread.join();
    }
    std::vector<std::thread> threads;
};

class DuplicatesViewTest : public DuplicatesFixture {
protected:
    // The base goes first, then an empty folder is made under the home. Only photographSimilar
    // puts pictures into it; in the other tests it is just the folder the comparison is given.
    void SetUp() override {
        DuplicatesFixture::SetUp();
        photos = home.path("photos");
        fs::create_directories(photos);
    }

    // The view goes first, because its services refer to the base fixture's session and cleanup.
    // What is still queued on the executor then runs without a screen, and the base is torn down
    // last.
    void TearDown() override {
        view.reset();
        executor.runPending();
        DuplicatesFixture::TearDown();
    }

    // The screen over the fixture's controller (moved into it) with a photo comparison of `photos`.
    void makeView(double windowWidth = 1400) {
        // Each background job gets a real thread, while work handed to the executor waits until a
        // test pumps it. The folder question is answered with nothing, so a comparison can only
        // take its pictures from `fixtureFolder`.
        auto similar = std::make_unique<SimilarPhotosController>(SimilarPhotosController::Services{
            .cleanup = *cleanup,
            .executor = executor,
            .background = [this](std::function<void()> job) { jobs.threads.emplace_back(std::move(job)); },
            .isScanning = session->isScanning,
            .duplicateBusy = session->duplicateAnalysis.duplicateBusy,
            .exclusions = [] { return std::vector<std::string>{}; },
            .chooseFolder = [] { return std::nullopt; },
            .confirm = {},
            .fixtureFolder = FileURL(photos, true),
        });
        // The controller is given away here, so makeView can run only once in a test; afterwards
        // the controller is reached through screen().
        view = std::make_unique<DuplicatesView>(DuplicatesView::Services{
            .controller = std::move(controller),
            .similar = std::move(similar),
            .session = *session,
            .duplicates = session->duplicateAnalysis,
            .cleanup = *cleanup,
        });
        // Still pictures: the entrances and the floating are at rest.
        Environment::setReduceMotion(view.get(), true);
        // The window's width is told to the view apart from the view's own size, so both have to
        // be set together: a 1400 wide window goes with a view of 1400 - 216 = 1184.
        view->setWindowWidth(windowWidth);
        view->setActive(true);
        view->resize(int(windowWidth) - 216, 820);
        view->show();
        test::processEvents();
    }

    // Needs makeView first; the reference ends with the view.
    DuplicatesScreenController& screen() { return view->controller(); }

    // Waits for work that finishes through the executor, up to the time limit. A timeout fails the
    // test, but the assertion returns only from this helper, so the caller's next lines still run.
    void pump(const std::function<bool()>& done) {
        ASSERT_TRUE(test::waitUntil(
            [&] {
                // Queued work runs before the condition is read, so one round can both deliver a
                // result and see it.
                executor.runPending();
                return done();
            },
            60000));
    }

    // The events are processed between setting the scheme and rendering, so that the picture shows
    // the new colours. The scheme stays set after the shot.
    void shoot(const QString& name, ColorScheme scheme) {
        Environment::setColorScheme(view.get(), scheme);
        test::processEvents();
        const QImage image = test::render(view.get(), 2.0, SorvelPalette::canvas.resolve(scheme));
        EXPECT_TRUE(test::saveScreenshot(QStringLiteral("duplicates"), image, name));
    }

    // One name gives two files: "start-wide" becomes "start-wide-light" and "start-wide-dark".
    // Dark comes last, so the view is left dark for whatever the test does next.
    void shootBoth(const QString& name) {
        shoot(name + QStringLiteral("-light"), ColorScheme::light);
        shoot(name + QStringLiteral("-dark"), ColorScheme::dark);
    }

    // Runs the check at the narrowest and a wide window, each with standard and larger text.
    void atEveryWidthAndTextSize(const std::function<void()>& check) {
        // Four passes, ending at 1400 with text at 1.3, which is how the view is left. A failed
        // ASSERT inside `check` returns from that call only, so the remaining passes still run.
        for (const int window : {1040, 1400}) {
            for (const double scale : {1.0, 1.3}) {
                // Names the pass in each failure message, for example "1040 at 1.300000".
                SCOPED_TRACE(std::to_string(window) + " at " + std::to_string(scale));
                Environment::setTextScale(view.get(), scale);
                view->setWindowWidth(window);
                // The view becomes 824 or 1184 wide. Events are not processed here, so a check
                // that measures the layout has to do that itself first.
                view->resize(window - 216, 820);
                check();
            }
        }
    }

    // These helpers build the view themselves, so a test that calls one must not call makeView as
    // well.
    void expectResultsOpenAtTheirTop(ColorScheme scheme, double scale);
    void photographSearch(double width);
    void photographResults(double width);
    void photographSimilar(double width);

    std::string photos;
    // Members are destroyed from the last to the first, and before those of the base class. The
    // threads are therefore joined after the view has gone but while the base fixture's members
    // still exist.
    JoinedThreads jobs;
    std::unique_ptr<DuplicatesView> view;
};

TEST_F(DuplicatesViewTest, AssistiveTechnologiesHearWhichChipIsChosen) {
    makeView();
    const auto chip = [&](const QString& name) {
        for (auto* found : view->findChildren<DuplicateChip*>())
            if (found->accessibleName() == name) return found;
        // The cast gives both return statements the same type, which the lambda's deduced return
        // type requires. A name that matches no chip ends here and is caught by the ASSERT below.
        return static_cast<DuplicateChip*>(nullptr);
    };
    // Reads the state a screen reader would be given, not the chip's own flag; the two are
    // compared only at the end.
    const auto checked = [](QWidget* widget) { return QAccessible::queryAccessibleInterface(widget)->state().checked; };
    DuplicateChip* exact = chip(QStringLiteral("Exact copies"));
    DuplicateChip* similar = chip(QStringLiteral("Similar photos"));
    ASSERT_TRUE(exact && similar);
    EXPECT_TRUE(checked(exact));
    EXPECT_FALSE(checked(similar));
    QTest::mouseClick(similar, Qt::LeftButton);
    EXPECT_FALSE(checked(exact));
    EXPECT_TRUE(checked(similar));
    // Pressing the chosen chip again leaves it chosen.
    QTest::mouseClick(similar, Qt::LeftButton);
    EXPECT_TRUE(checked(similar));
    EXPECT_TRUE(similar->isSelected());
}

TEST_F(DuplicatesViewTest, ClicksOnACardTickCopiesAndChangeTheKeeper) {
    makeView();
    EXPECT_TRUE(view->startCard()->isVisible());
    EXPECT_EQ(view->selectionSummary()->text(), QStringLiteral("No copies selected"));
    EXPECT_FALSE(view->deleteButton()->isEnabled());

    // Set before the click, since that one click both chooses the folder and starts the search;
    // the pump then carries it to the results.
    chosenFolder = FileURL(root, true);
    QTest::mouseClick(view->startCard()->folderChoice(), Qt::LeftButton);
    pump([&] { return screen().phase() == DuplicatesPhase::results; });
    test::processEvents();
    DuplicateGroupList* list = view->results()->list();
    ASSERT_TRUE(list->isVisible());
    EXPECT_EQ(list->groupCount(), 3u);
    EXPECT_TRUE(screen().selected->empty());

    // The arguments are the group, the copy and whether its link is meant instead of its check
    // box. The cards are painted, not built from widgets, so the clicks go to the list's viewport
    // at the point returned.
    const auto tick = list->copyPoint(0, 0, false);
    ASSERT_TRUE(tick);
    // A copy of the group, so the expected path stays the same while the list changes.
    const DuplicateGroup first = list->group(0);
    // Help texts carry the full path.
    EXPECT_EQ(list->helpText(*tick).toStdString(), DuplicateResults::shownCopies(first)[0].url.path);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, *tick);
    ASSERT_EQ(screen().selected->size(), 1u);
    const std::string ticked = *screen().selected->begin();
    EXPECT_EQ(ticked, DuplicateResults::shownCopies(first)[0].url.path);
    EXPECT_TRUE(view->deleteButton()->isEnabled());
    EXPECT_NE(view->selectionSummary()->text(), QStringLiteral("No copies selected"));

    // The same copy as the one just ticked, but its link this time: making a selected copy the
    // keeper is the case under test.
    const auto link = list->copyPoint(0, 0, true);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, *link);
    // The change is under way as soon as the click returns; its end is only seen by pumping.
    EXPECT_TRUE(cleanup->busy.get());
    pump([&] { return !cleanup->busy.get(); });
    // The ticked copy is now the one that is kept, so it must have left the selection, or the
    // delete button would act on the keeper.
    EXPECT_EQ(groupOf(ticked)->keeper().url.path, ticked);
    EXPECT_TRUE(screen().selected->empty());

    // The filter hides groups without touching the selection.
    screen().setCopySelected(DuplicateResults::shownCopies(list->group(0))[0].url.path, true);
    QTest::mouseClick(view->results()->chips()[3], Qt::LeftButton);  // "Music"
    EXPECT_EQ(screen().filter.get(), "Music");
    // No fixture group passes this filter, so the list is empty and the text for that case shows.
    // The selected copy still counts, and the delete button stays enabled for it.
    EXPECT_EQ(list->groupCount(), 0u);
    EXPECT_TRUE(view->results()->emptyText()->isVisible());
    EXPECT_EQ(screen().selected->size(), 1u);
    EXPECT_TRUE(view->deleteButton()->isEnabled());
}

TEST_F(DuplicatesViewTest, EachSwitchToSimilarPhotosStartsAfresh) {
    makeView();
    // The first switch comes before the folder and message are written, because entering the mode
    // resets both. The values then stand for a finished review, which leaving and entering again
    // must clear.
    screen().setSimilarMode(true);
    view->similar().folder = FileURL(photos, true);
    view->similar().message = std::string(SimilarPhotosController::reviewFinishedMessage);
    screen().setSimilarMode(false);
    screen().setSimilarMode(true);
    test::processEvents();
    EXPECT_FALSE(view->similar().folder.get());
    EXPECT_EQ(view->similar().message.get(), SimilarPhotosController::initialMessage);
}

TEST_F(DuplicatesViewTest, TheKeyboardTicksACopyAndChangesTheKeeper) {
    makeView();
    search();
    test::processEvents();
    DuplicateGroupList* list = view->results()->list();
    // Focus that arrives by Tab lands on the first card, which the key presses below count from.
    list->setFocus(Qt::TabFocusReason);
    test::processEvents();
    ASSERT_EQ(list->focusItem().row, 0);
    // Both paths are noted before any key is pressed, since the change of keeper at the end alters
    // which copies the card shows.
    const std::string first = list->shownCopyPath(0, 0);
    const std::string second = list->shownCopyPath(0, 1);
    ASSERT_FALSE(second.empty());

    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_EQ(screen().selected.get(), DuplicateResults::Selection{first});
    // Check box, its link, then the next copy's check box.
    QTest::keyClick(list, Qt::Key_Tab);
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(list->focusItem().copy, 1u);
    EXPECT_FALSE(list->focusItem().link);
    // Ticks the second copy and unticks it again, so the selection is back to the first copy
    // alone. A press that went to the wrong copy would leave a different set.
    QTest::keyClick(list, Qt::Key_Space);
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_EQ(screen().selected.get(), DuplicateResults::Selection{first});
    // Enter on a check box changes nothing; on "Keep … instead" it makes that copy the keeper.
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_FALSE(cleanup->busy.get());
    // The two asserts below fix where these three keys must end: on the first copy's link. Return
    // acts on that item, so a wrong place would make another copy the keeper or do nothing.
    QTest::keyClick(list, Qt::Key_Up);
    QTest::keyClick(list, Qt::Key_Backtab);
    QTest::keyClick(list, Qt::Key_Right);
    ASSERT_TRUE(list->focusItem().link);
    ASSERT_EQ(list->focusItem().copy, 0u);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_TRUE(cleanup->busy.get());
    // Nothing else is taken while the change runs.
    QTest::keyClick(list, Qt::Key_Space);
    // The Space above has to come before this pump, while the change is still running. Had it been
    // taken, it could have left a selection behind for the last check to find.
    pump([&] { return !cleanup->busy.get(); });
    EXPECT_EQ(groupOf(first)->keeper().url.path, first);
    EXPECT_TRUE(screen().selected->empty());
}

TEST_F(DuplicatesViewTest, AssistiveTechnologiesReadEachCardsParts) {
    makeView();
    search();
    test::processEvents();
    DuplicateGroupList* list = view->results()->list();
    QAccessibleInterface* tree = QAccessible::queryAccessibleInterface(list);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->role(), QAccessible::List);
    // One child for each group, in the list's own order; cardOf relies on that order.
    ASSERT_EQ(tree->childCount(), int(list->groupCount()));

    // Finds the card by the group's id, not by a fixed row, so the test doesn't depend on how the
    // groups are sorted. The path must belong to a group; null means that the list doesn't show
    // that group.
    const auto cardOf = [&](const std::string& path) -> QAccessibleInterface* {
        for (int row = 0; row < tree->childCount(); ++row)
            if (list->group(row).id == groupOf(path)->id) return tree->child(row);
        return nullptr;
    };
    const DuplicateGroup many = *groupOf(root + "/many/copy 01.dat");
    QAccessibleInterface* card = cardOf(root + "/many/copy 01.dat");
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->parent(), tree);
    // Header, kept copy, 23 copy rows and the note on those left out.
    ASSERT_EQ(card->childCount(), 2 + 23 + 1);
    // The parts are found by position: 0 is the header, 1 the kept copy, 2 to 24 the 23 copy rows
    // and 25 the note. A new part at the front would shift every index used below.
    QAccessibleInterface* header = card->child(0);
    EXPECT_EQ(header->role(), QAccessible::StaticText);
    EXPECT_EQ(header->text(QAccessible::Name).toStdString(), DuplicateResults::headerReading(many));
    QAccessibleInterface* keeper = card->child(1);
    EXPECT_EQ(keeper->text(QAccessible::Name), QStringLiteral("Kept copy"));
    EXPECT_EQ(keeper->text(QAccessible::Value).toStdString(), many.keeper().url.path);
    EXPECT_EQ(keeper->childCount(), 0);
    EXPECT_EQ(card->child(25)->text(QAccessible::Name).toStdString(),
              DuplicateResults::hiddenNote(DuplicateResults::hiddenCount(many)));

    // The first copy row, whose two children, box and link, carry the copy's full path in their
    // names, so that equal file names in different folders can be told apart.
    QAccessibleInterface* row = card->child(2);
    EXPECT_EQ(card->indexOfChild(row), 2);
    ASSERT_EQ(row->childCount(), 2);
    QAccessibleInterface* box = row->child(0);
    QAccessibleInterface* link = row->child(1);
    const std::string path = DuplicateResults::shownCopies(many)[0].url.path;
    EXPECT_EQ(box->role(), QAccessible::CheckBox);
    EXPECT_EQ(box->text(QAccessible::Name).toStdString(), "Select duplicate copy " + path);
    EXPECT_EQ(link->role(), QAccessible::Link);
    EXPECT_EQ(link->text(QAccessible::Name).toStdString(), "Keep " + path + " instead");
    EXPECT_EQ(box->parent(), row);
    EXPECT_FALSE(box->state().checked);
    // The action goes through the accessibility interface, as a screen reader would send it. It
    // has to reach the controller's selection, and the box must then report the new state.
    box->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(screen().selected->contains(path));
    EXPECT_TRUE(box->state().checked);
}

// A scanned folder offers its comparison: the button keeps its whole title, its words wrap beside it, and the card
// stays within the screen, at the narrowest and a wide window, standard and larger text.
TEST_F(DuplicatesViewTest, TheCompareButtonKeepsItsTitleWholeAtEveryWidthAndTextSize) {
    makeView();
    scan();
    test::processEvents();
    atEveryWidthAndTextSize([&] {
        // Lets the layout settle after the resize; without it the sizes measured would be those of
        // the pass before.
        test::processEvents();
        DuplicateStartCard* card = view->startCard();
        ASSERT_TRUE(card->scannedRow()->isVisibleTo(view.get()));
        const SorvelPillButton* compare = card->compareButton();
        // A button at least as wide as its size hint has room for its whole title. The next check
        // maps its right edge into the view, so that it can't get that room by running off the
        // screen: at 1040 the edge must lie within 824.
        EXPECT_GE(compare->width(), compare->sizeHint().width()) << compare->text().toStdString();
        EXPECT_LE(compare->mapTo(view.get(), QPoint(compare->width(), 0)).x(), view->width());
        for (const Text* text : card->scannedRow()->findChildren<Text*>()) {
            // Only wrapping text can need more than one line. For it, the height must reach what
            // its present width asks for, or the last lines would be cut off.
            if (!text->style().wraps) continue;
            EXPECT_GE(text->height(), text->heightForWidth(text->width())) << text->text().toStdString();
        }
    });
}

// The results' two buttons keep their whole titles beside the longest line under the title (a file skipped because
// it changed); the title and that line wrap instead.
TEST_F(DuplicatesViewTest, TheResultsButtonsKeepTheirWholeTitlesBesideALongSummary) {
    makeView();
    search();
    // Written straight into the session once the search is over, so the long line appears without
    // a file having to change in the middle of a search.
    session->duplicateAnalysis.duplicateSkippedCount.set(1);
    test::processEvents();
    atEveryWidthAndTextSize([&] {
        test::processEvents();
        ASSERT_EQ(view->shownPage(), view->results());
        // The same two measures as for the compare button: room for the whole title, and a right
        // edge inside the view.
        for (const SorvelPillButton* button : {view->results()->toggleButton(), view->results()->scanAgainButton()}) {
            EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
            EXPECT_LE(button->mapTo(view.get(), QPoint(button->width(), 0)).x(), view->width());
        }
        for (const Text* text : {view->results()->title(), view->results()->subtitle()})
            EXPECT_GE(text->height(), text->heightForWidth(text->width())) << text->text().toStdString();
    });
}

// The switch under the pointer stays put when the mode changes, though the two lines under the title differ and
// the results, which the header scrolls with, are long enough for a scroll bar.
TEST_F(DuplicatesViewTest, SwitchingModesLeavesTheSwitchWhereItWas) {
    makeView();
    search();
    atEveryWidthAndTextSize([&] {
        // Replaces the height of 820 that was just set, so that the results don't fit and the
        // scroll bar shows. The assert below makes sure that it really does.
        view->resize(view->width(), 480);
        // The pass before ended in the other mode, so each pass has to return to exact copies
        // first.
        screen().setSimilarMode(false);
        test::processEvents();
        ASSERT_EQ(view->shownPage(), view->results());
        ASSERT_TRUE(view->results()->list()->verticalScrollBar()->isVisibleTo(view.get()));
        // Measured in the view's coordinates, because the switch sits inside a header that
        // scrolls.
        const QRect exact(view->modeSwitch()->mapTo(view.get(), QPoint()), view->modeSwitch()->size());
        screen().setSimilarMode(true);
        test::processEvents();
        // The switch keeps its trailing edge; its width follows the chosen chip's bolder title by a pixel.
        const QRect similar(view->modeSwitch()->mapTo(view.get(), QPoint()), view->modeSwitch()->size());
        // Right edges are compared, not left edges or widths. A switch at x 500 that is 300 wide
        // and one at 499 that is 301 wide both give 799.
        EXPECT_EQ(similar.right(), exact.right());
        EXPECT_EQ(similar.y(), exact.y());
        EXPECT_EQ(similar.height(), exact.height());
    });
}

// In the smallest window, results that arrive while the focus is on the start page open at their top, title and
// summary in view: the focus passed to the list does not scroll to its first copy.
void DuplicatesViewTest::expectResultsOpenAtTheirTop(ColorScheme scheme, double scale) {
    makeView(1040);
    Environment::setColorScheme(view.get(), scheme);
    Environment::setTextScale(view.get(), scale);
    // Overrides the size from makeView: 824 wide and 628 - 25 - 56 = 547 high.
    view->resize(1040 - 216, 628 - 25 - 56);
    // A widget has the focus only in an active window. The wait's own result is not checked; the
    // hasFocus assert below fails if the window did not become active.
    view->activateWindow();
    test::waitUntil([&] { return QApplication::activeWindow() == view->window(); }, 2000);
    // The focused widget belongs to the page that the results replace, so the focus has to move
    // on, which is what could scroll the list.
    view->startCard()->homeChoice()->setFocus(Qt::TabFocusReason);
    test::processEvents();
    ASSERT_TRUE(view->startCard()->homeChoice()->hasFocus());
    search();
    test::processEvents();
    ASSERT_EQ(view->shownPage(), view->results());
    const QScrollBar* bar = view->results()->list()->verticalScrollBar();
    // There must be something to scroll, or the bar would stand at 0 whatever the focus did.
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(DuplicatesViewTest, ResultsOpenAtTheirTopInLight) { expectResultsOpenAtTheirTop(ColorScheme::light, 1.0); }
TEST_F(DuplicatesViewTest, ResultsOpenAtTheirTopInDarkWithLargerText) {
    expectResultsOpenAtTheirTop(ColorScheme::dark, 1.3);
}

// Wherever the title wraps, the size's figure and its unit stay on one line.
TEST_F(DuplicatesViewTest, TheResultsTitleNeverBreaksASizeFromItsUnit) {
    makeView();
    search();
    test::processEvents();
    const Text* title = view->results()->title();
    const std::string size = byteCountText(DuplicateResults::extraBytes(screen().groups()));
    const QString shown = title->text();
    // Only the figure is looked up, so it doesn't matter which kind of space the title puts before
    // the unit. With "1.5 MB" found at 10, the unit ends at 10 + 6 - 1 = 15, its last letter.
    const qsizetype figure = shown.indexOf(QString::fromStdString(size.substr(0, size.find(' '))));
    ASSERT_GE(figure, 0) << shown.toStdString();
    const qsizetype unitEnd = figure + qsizetype(size.size()) - 1;
    for (const double scale : {1.0, 1.3}) {
        QFont font = title->displayedFont();
        // Qt reports a pixel size of -1 for a font set in points, so the text is scaled in
        // whichever unit the font uses. Pixel sizes are whole numbers: 22 at 1.3 becomes 28.
        if (font.pixelSize() > 0) {
            font.setPixelSize(int(font.pixelSize() * scale));
        } else {
            font.setPointSizeF(font.pointSizeF() * scale);
        }
        // The title is laid out by hand at 141 widths for each text size, which reaches line
        // breaks that the window sizes used elsewhere would not produce.
        for (int width = 60; width <= 480; width += 3) {
            QTextLayout layout(shown, font);
            QTextOption option;
            option.setWrapMode(QTextOption::WordWrap);
            layout.setTextOption(option);
            layout.beginLayout();
            // Each line needs its width before the next is created, since the width decides where
            // the next one starts. An invalid line means that the text is used up.
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
                line.setLineWidth(width);
            layout.endLayout();
            // The figure's first character and the unit's last must share a line number.
            EXPECT_EQ(layout.lineForTextPosition(int(figure)).lineNumber(),
                      layout.lineForTextPosition(int(unitEnd)).lineNumber())
                << width << " points wide: " << shown.toStdString();
        }
    }
}

void DuplicatesViewTest::photographSearch(double width) {
    // The file name follows the layout that the view itself picks for this width, not the name of
    // the test.
    const QString size = DuplicatesTexts::isWide(width) ? QStringLiteral("wide") : QStringLiteral("narrow");
    makeView(width);
    shootBoth(QStringLiteral("start-") + size);

    scan();
    // Set by hand, so that the scanned card also shows its status chip without a search having to
    // be interrupted.
    session->duplicateAnalysis.duplicateAnalysisState = DuplicateAnalysisState::cancelled;
    test::processEvents();
    EXPECT_TRUE(view->startCard()->scannedRow()->isVisible());
    EXPECT_TRUE(view->startCard()->statusChip()->isVisible());
    shootBoth(QStringLiteral("start-scanned-") + size);

    // A comparison under way, as the session publishes it.
    DuplicateProgress report;
    // Invented figures with nothing running behind them: 611 of 1840 files is about 33 percent,
    // 3.4 of 9 billion bytes about 38, so the picture shows which measure the card goes by.
    report.stage = DuplicateProgress::Stage::comparing;
    report.candidateCount = 1840;
    report.candidateBytes = 9'000'000'000;
    report.comparedCount = 611;
    report.comparedBytes = 3'400'000'000;
    report.currentPath = home.home + "/Pictures/Trips/2019 Lisbon/IMG_2231 copy.jpg";
    session->duplicateAnalysis.duplicateBusy = true;
    session->duplicateAnalysis.duplicateProgress = report;
    test::processEvents();
    EXPECT_TRUE(view->progressCard()->isVisible());
    EXPECT_FALSE(view->modeSwitch()->isEnabled());
    shootBoth(QStringLiteral("progress-") + size);
    // Put back by hand, because no job exists that would ever end this comparison.
    session->duplicateAnalysis.duplicateBusy = false;
    session->duplicateAnalysis.duplicateProgress = std::nullopt;
}

void DuplicatesViewTest::photographResults(double width) {
    const QString size = DuplicatesTexts::isWide(width) ? QStringLiteral("wide") : QStringLiteral("narrow");
    makeView(width);
    search();
    test::processEvents();
    shootBoth(QStringLiteral("results-") + size);
    const DuplicateGroup many = *groupOf(root + "/many/copy 01.dat");
    // Selects three files of the group, at 1 to 3, so that the bar at the bottom has something to
    // sum up.
    for (std::size_t index = 1; index < 4; ++index) screen().setCopySelected(many.files[index].url.path, true);
    view->results()->list()->scrollToBottom();
    test::processEvents();
    // The header and the filters scroll away with the cards.
    EXPECT_LT(view->results()->filterRow()->mapTo(view.get(), QPoint()).y(), 0);
    shootBoth(QStringLiteral("results-selected-") + size);
    // Matches no group, so the picture shows the empty list together with a selection that is
    // still held.
    screen().selectFilter("Music");
    test::processEvents();
    shootBoth(QStringLiteral("results-no-match-") + size);
}

void DuplicatesViewTest::photographSimilar(double width) {
    const QString size = DuplicatesTexts::isWide(width) ? QStringLiteral("wide") : QStringLiteral("narrow");
    const char* garden = "/usr/share/backgrounds/mate/nature/Garden.jpg";
    const char* elephants = "/usr/share/backgrounds/mate/abstract/Elephants.jpg";
    if (!fs::exists(garden) || !fs::exists(elephants) || std::system("command -v convert >/dev/null") != 0)
        GTEST_SKIP() << "needs ImageMagick and the desktop backgrounds";
    // True when the command exits with 0; its error output is dropped. Callers put paths in single
    // quotes, because names such as "garden again.jpg" contain spaces.
    const auto convert = [](const std::string& arguments) {
        return std::system(("convert " + arguments + " 2>/dev/null").c_str()) == 0;
    };
    // Makes two pairs that look alike but differ as files: one picture saved again at quality 55,
    // the other reduced from 900 to 700 wide. The two subjects differ, so exactly two rows are
    // expected below.
    ASSERT_TRUE(convert(std::string("'") + garden + "' -resize 640x '" + photos + "/garden.jpg'"));
    ASSERT_TRUE(convert("'" + photos + "/garden.jpg' -quality 55 '" + photos + "/garden again.jpg'"));
    ASSERT_TRUE(convert(std::string("'") + elephants + "' -resize 900x '" + photos + "/elephants.jpg'"));
    ASSERT_TRUE(
        convert("'" + photos + "/elephants.jpg' -resize 700x -quality 70 '" + photos + "/elephants small.jpg'"));
    makeView(width);
    screen().setSimilarMode(true);
    test::processEvents();
    EXPECT_EQ(view->shownPage(), view->similarView());
    EXPECT_FALSE(view->selectionBar()->isVisible());
    shootBoth(QStringLiteral("similar-start-") + size);

    SimilarPhotosView* similar = view->similarView();
    QTest::mouseClick(similar->chooseButton(), Qt::LeftButton);
    // Relies on the click having set `comparing` before it returned; otherwise this wait would end
    // at once, with no rows yet.
    pump([&] { return !view->similar().comparing.get(); });
    test::processEvents();
    ASSERT_EQ(similar->shownRows().size(), 2u);
    SimilarPairRow* row = similar->shownRows()[0];
    // The previews arrive later than the rows, so the picture waits for both sides of the first
    // pair.
    pump([&] { return row->column(0).preview->hasImage() && row->column(1).preview->hasImage(); });
    EXPECT_FALSE(row->deleteButton()->isEnabled());
    // One ticked side is enough to enable the pair's delete button, which was disabled with none
    // ticked.
    QTest::mouseClick(row->column(1).tick, Qt::LeftButton);
    EXPECT_TRUE(row->deleteButton()->isEnabled());
    test::processEvents();
    shootBoth(QStringLiteral("similar-pairs-") + size);
}

// Each width is a test of its own, since every one needs a new view and fixture.
TEST_F(DuplicatesViewTest, SearchStatesWide) { photographSearch(1400); }
TEST_F(DuplicatesViewTest, SearchStatesNarrow) { photographSearch(1000); }
TEST_F(DuplicatesViewTest, ResultsWide) { photographResults(1400); }
TEST_F(DuplicatesViewTest, ResultsNarrow) { photographResults(1000); }
TEST_F(DuplicatesViewTest, SimilarPhotosWide) { photographSimilar(1400); }
TEST_F(DuplicatesViewTest, SimilarPhotosNarrow) { photographSimilar(1000); }

}  // namespace
}  // namespace sorvel
