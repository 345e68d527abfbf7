/*
 * Checks confirmation dialogs at three levels. First come the static rules that map an intent, an
 * item count or a measured height to a result, tested without any widget. Next, a real dialog is
 * put in a plain window and driven by keys and clicks, while two counters record whether it was
 * confirmed or cancelled. Last, dialogs are presented as sheets on a host window, where the rules
 * are one sheet at a time and the action running only once its sheet is gone. Focus and layout
 * depend on an active window and on processed events, so the tests wait for both before they
 * measure or type.
 */
#include "SorvelApp/DesignSystem/tests/SheetHostTest.h"
#include "SorvelApp/DesignSystem/SorvelButton.h"
#include "SorvelApp/DesignSystem/DialogSheet.h"
#include "SorvelApp/DesignSystem/SorvelDialog.h"
#include "SorvelApp/Toolkit/Accessibility.h"
#include "SorvelApp/Toolkit/Box.h"
#include "SorvelApp/Toolkit/Sheets.h"
#include "SorvelApp/Toolkit/SystemAppearance.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/tests/AppTestSupport.h"

#include <QtTest/QTest>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>

#include <memory>
#include <new>

namespace sorvel {
namespace {

using Intent = SorvelDialog::Intent;

// Items with an even index carry a path and odd ones have none, so a list of two or more covers
// both kinds of row. makeItems(1) gives a single item with a path.
std::vector<SorvelDialog::Item> makeItems(int count) {
    std::vector<SorvelDialog::Item> items;
    for (int i = 0; i < count; ++i) {
        items.push_back({QUuid::createUuid(), QStringLiteral("Item %1").arg(i),
                         i % 2 == 0 ? std::optional<QString>(QStringLiteral("/Users/me/Library/Caches/item-%1").arg(i))
                                    : std::nullopt});
    }
    return items;
}

TEST(SorvelDialogRules, IntentTable) {
    // The destructive intent lets neither Return nor Escape confirm, and it is the one whose hint
    // warns that removal is permanent.
    const auto destructive = SorvelDialog::look(Intent::destructive);
    EXPECT_EQ(destructive.symbol, "exclamationmark.shield");
    EXPECT_EQ(destructive.headerLabel, QStringLiteral("CONFIRM REMOVAL"));
    EXPECT_TRUE(destructive.showsCancel);
    EXPECT_TRUE(destructive.destructiveRole);
    EXPECT_FALSE(destructive.returnConfirms);
    EXPECT_FALSE(destructive.escapeConfirms);
    EXPECT_EQ(destructive.confirmHint, QStringLiteral("Permanently removes the selected items. Cannot be undone."));
    const auto neutral = SorvelDialog::look(Intent::neutral);
    EXPECT_EQ(neutral.symbol, "checkmark.shield");
    EXPECT_EQ(neutral.headerLabel, QStringLiteral("CONFIRM"));
    EXPECT_TRUE(neutral.showsCancel);
    EXPECT_FALSE(neutral.destructiveRole);
    EXPECT_TRUE(neutral.confirmHint.isEmpty());
    const auto information = SorvelDialog::look(Intent::information);
    EXPECT_EQ(information.symbol, "info.circle");
    EXPECT_EQ(information.headerLabel, QStringLiteral("PLEASE NOTE"));
    // With no cancel button there is just one answer to give, so both Return and Escape confirm
    // here.
    EXPECT_FALSE(information.showsCancel);
    EXPECT_TRUE(information.returnConfirms);
    EXPECT_TRUE(information.confirmFocusedFirst);
    EXPECT_TRUE(information.escapeConfirms);
}

TEST(SorvelDialogRules, ReviewLabelAndListHeights) {
    // The singular form is used for exactly one item; 2 and 40 both take the plural.
    EXPECT_EQ(SorvelDialog::reviewLabel(1), QStringLiteral("Review 1 selected item"));
    EXPECT_EQ(SorvelDialog::reviewLabel(2), QStringLiteral("Review 2 selected items"));
    EXPECT_EQ(SorvelDialog::reviewLabel(40), QStringLiteral("Review 40 selected items"));
    // Each row adds 72 points until the cap of 220. Three rows need 216 and still fit, while four
    // would need 288 and are held at 220, as are 500.
    const std::pair<std::size_t, double> heights[] = {{1, 72}, {2, 144}, {3, 216}, {4, 220}, {500, 220}};
    for (const auto& [count, height] : heights) EXPECT_EQ(SorvelDialog::itemListHeight(count), height);
}

TEST(SorvelDialogRules, MaximumAndMinimumHeights) {
    // The first argument is an explicit maximum and wins when given: 600 stays 600, although 1000
    // alone would give 920. A small second argument of 350 gives 300, and with neither argument
    // the result is 820.
    EXPECT_EQ(SorvelDialog::maximumHeight(std::nullopt, 1000.0), 920.0);
    EXPECT_EQ(SorvelDialog::maximumHeight(std::nullopt, 350.0), 300.0);
    EXPECT_EQ(SorvelDialog::maximumHeight(std::nullopt, std::nullopt), 820.0);
    EXPECT_EQ(SorvelDialog::maximumHeight(600.0, 1000.0), 600.0);
    // The minimum is contents plus actions plus 1, held to the limit: 200 + 70 + 1 = 271, while
    // 700 + 70 + 1 = 771 is cut to 600.
    EXPECT_EQ(SorvelDialog::minimumHeightFor(700, 70, 600), 600.0);
    EXPECT_EQ(SorvelDialog::minimumHeightFor(200, 70, 600), 271.0);
    // A zero for either part gives no minimum at all instead of one computed from half the dialog.
    EXPECT_EQ(SorvelDialog::minimumHeightFor(0, 70, 600), std::nullopt);
    EXPECT_EQ(SorvelDialog::minimumHeightFor(200, 0, 600), std::nullopt);
}

// A dialog shown in a window of its own, with counters for its answers.
struct Shown {
    // The defaults give a dialog without items or summary and with a maximum of 900, so a test
    // names only the parts it is about.
    explicit Shown(Intent intent, std::vector<SorvelDialog::Item> items = {},
                   std::optional<QString> summary = std::nullopt, std::optional<double> maximum = 900.0) {
        window = std::make_unique<QWidget>();
        // The callbacks capture this, so a Shown has to stay where it was built; moving it would
        // leave them counting into the old object.
        dialog = new SorvelDialog({.title = QStringLiteral("Remove these files?"),
                                   .summary = summary,
                                   .message = QStringLiteral("They are deleted from this Mac."),
                                   .items = std::move(items),
                                   .action = QStringLiteral("Remove"),
                                   .intent = intent,
                                   .maximumHeight = maximum,
                                   .confirm = [this] { ++confirmed; },
                                   .cancel = [this] { ++cancelled; }});
        auto* layout = new QVBoxLayout(window.get());
        // Without margins the dialog, not the layout around it, decides the sizes the tests
        // measure.
        layout->setContentsMargins(0, 0, 0, 0);
        // Adding the dialog to the layout makes it a child of the window, which deletes it from
        // then on.
        layout->addWidget(dialog);
        window->show();
        window->activateWindow();
        // Key handling and focus depend on the window being active, and activation arrives
        // asynchronously, hence the wait of up to two seconds before any input is sent.
        test::waitUntil([&] { return QApplication::activeWindow() == window.get(); }, 2000);
        test::processEvents();
    }
    // Gives the child that holds focus inside the dialog, or the dialog itself when no child does,
    // so a key click has a target in either case.
    QWidget* focused() const { return dialog->focusWidget() != nullptr ? dialog->focusWidget() : dialog; }

    // Owns the whole widget tree; dialog below is a plain pointer into it and is valid as long as
    // the window lives.
    std::unique_ptr<QWidget> window;
    SorvelDialog* dialog = nullptr;
    int confirmed = 0;
    int cancelled = 0;
};

TEST(SorvelDialogKeys, EachIntentAnswersKeysAsItsTableSays) {
    struct Case {
        Intent intent;
        Qt::Key key;
        int confirmed, cancelled;
    };
    // Keys go to whatever has focus when the dialog opens. That is why Space cancels a destructive
    // dialog, which starts on its cancel button, but confirms an information dialog, which starts
    // on its confirm button. Each row expects one answer in total, so a key that triggered both
    // callbacks would fail.
    const Case cases[] = {
        {Intent::destructive, Qt::Key_Return, 0, 1}, {Intent::destructive, Qt::Key_Escape, 0, 1},
        {Intent::destructive, Qt::Key_Enter, 0, 1},  {Intent::neutral, Qt::Key_Return, 0, 1},
        {Intent::neutral, Qt::Key_Escape, 0, 1},     {Intent::information, Qt::Key_Return, 1, 0},
        {Intent::information, Qt::Key_Escape, 1, 0}, {Intent::information, Qt::Key_Space, 1, 0},
        {Intent::destructive, Qt::Key_Space, 0, 1},
    };
    for (const Case& c : cases) {
        // Adds the intent and key to a failure message, since the rows share the same
        // expectations.
        SCOPED_TRACE(::testing::Message() << static_cast<int>(c.intent) << " key " << c.key);
        // A dialog accepts one answer only, so each row needs a new one with its counters at zero.
        Shown shown(c.intent);
        QTest::keyClick(shown.focused(), c.key);
        EXPECT_EQ(shown.confirmed, c.confirmed);
        EXPECT_EQ(shown.cancelled, c.cancelled);
    }
}

TEST(SorvelDialogKeys, InitialFocusAndTheConfirmButtonBySpace) {
    Shown destructive(Intent::destructive);
    // Focus starts on the button that does no harm, so a reflexive key press removes nothing.
    EXPECT_EQ(destructive.dialog->focusWidget(), destructive.dialog->cancelButton());
    EXPECT_FALSE(destructive.dialog->isExpanded());
    // Moving focus to the confirm button and pressing Space confirms.
    destructive.dialog->confirmButton()->setFocus();
    // The same key cancels when pressed straight after opening; focus alone makes the difference.
    QTest::keyClick(destructive.dialog->confirmButton(), Qt::Key_Space);
    EXPECT_EQ(destructive.confirmed, 1);
    EXPECT_EQ(destructive.cancelled, 0);

    Shown information(Intent::information);
    EXPECT_EQ(information.dialog->cancelButton(), nullptr);
    EXPECT_EQ(information.dialog->focusWidget(), information.dialog->confirmButton());
}

TEST(SorvelDialogKeys, AnsweredExactlyOnce) {
    Shown shown(Intent::destructive);
    // The first click is the answer. The Escape and the second click after it must change neither
    // counter, which the submitted state and the disabled action row account for.
    QTest::mouseClick(shown.dialog->confirmButton(), Qt::LeftButton);
    QTest::keyClick(shown.focused(), Qt::Key_Escape);
    QTest::mouseClick(shown.dialog->confirmButton(), Qt::LeftButton);
    EXPECT_EQ(shown.confirmed, 1);
    EXPECT_EQ(shown.cancelled, 0);
    EXPECT_TRUE(shown.dialog->isSubmitted());
    EXPECT_FALSE(shown.dialog->actionRow()->isEnabled());
}

TEST(SorvelDialogContent, OptionalPartsAreLeftOut) {
    Shown plain(Intent::neutral);
    // Parts that were not supplied are not created, so these accessors return null and callers
    // have to check them.
    EXPECT_EQ(plain.dialog->disclosureButton(), nullptr);
    EXPECT_EQ(plain.dialog->itemList(), nullptr);
    EXPECT_EQ(plain.dialog->summaryText(), nullptr);
    EXPECT_TRUE(plain.dialog->confirmButton()->accessibleDescription().isEmpty());

    Shown one(Intent::destructive, makeItems(1), QStringLiteral("1 item, 2 GB"));
    ASSERT_NE(one.dialog->disclosureButton(), nullptr);
    EXPECT_EQ(one.dialog->disclosureButton()->text(), QStringLiteral("Review 1 selected item"));
    ASSERT_NE(one.dialog->summaryText(), nullptr);
    EXPECT_EQ(one.dialog->summaryText()->text(), QStringLiteral("1 item, 2 GB"));
    EXPECT_EQ(one.dialog->confirmButton()->accessibleDescription(),
              QStringLiteral("Permanently removes the selected items. Cannot be undone."));
    EXPECT_TRUE(one.dialog->confirmButton()->isDestructive());
    // The title is exposed as a heading, which lets assistive technology announce and navigate to
    // it as one.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(one.dialog->titleText())->role(), QAccessible::Heading);
    // The list opens with its disclosure and is 72 points a row.
    EXPECT_FALSE(one.dialog->itemList()->isVisible());
    // The list widget exists from the start but is hidden; the click on the disclosure only
    // reveals it.
    QTest::mouseClick(one.dialog->disclosureButton(), Qt::LeftButton);
    EXPECT_TRUE(one.dialog->isExpanded());
    EXPECT_TRUE(one.dialog->itemList()->isVisible());
    EXPECT_EQ(one.dialog->itemList()->height(), 72);
}

TEST(SorvelDialogContent, HeightsAreMeasuredAndLimited) {
    Shown shown(Intent::neutral, {}, std::nullopt, 600.0);
    EXPECT_GT(shown.dialog->contentsHeight(), 0);
    EXPECT_GT(shown.dialog->actionsHeight(), 0);
    // Same sum as in the minimum height rule, here with the dialog's own measurements and a limit
    // of 600. The cast is needed because a widget's minimum height is an int.
    EXPECT_EQ(shown.dialog->minimumHeight(),
              static_cast<int>(std::min(shown.dialog->contentsHeight() + shown.dialog->actionsHeight() + 1, 600.0)));
    EXPECT_EQ(shown.dialog->width(), 510);

    // Much more text than fits: the dialog stops at its maximum and its contents scroll.
    Shown tall(Intent::neutral, makeItems(30), std::nullopt, 300.0);
    // Thirty rows would take 2160 points, but the list is capped at 220. Even so, contents and
    // actions together exceed the maximum of 300, so the dialog stops there.
    tall.dialog->setExpanded(true);
    // The new heights are read after pending layout events have run.
    test::processEvents();
    EXPECT_LE(tall.dialog->height(), 300);
    EXPECT_GT(tall.dialog->contentsHeight() + tall.dialog->actionsHeight() + 1, 300);
    EXPECT_EQ(tall.dialog->minimumHeight(), 300);
    EXPECT_EQ(tall.dialog->itemList()->height(), 220);
}

TEST(SorvelDialogContent, RowsAreMadeAsTheyScrollIntoView) {
    Shown shown(Intent::destructive, makeItems(200));
    shown.dialog->setExpanded(true);
    test::processEvents();
    // Counts the list's descendants that have an accessible name, which stands for one row each;
    // unnamed helper widgets are passed over.
    auto rowCount = [&] {
        int rows = 0;
        for (QWidget* widget : shown.dialog->itemList()->findChildren<QWidget*>()) {
            if (!widget->accessibleName().isEmpty()) ++rows;
        }
        return rows;
    };
    const int initial = rowCount();
    EXPECT_GT(initial, 0);
    // A list 220 points high shows about four rows of 72, so building all 200 at once would defeat
    // the purpose.
    EXPECT_LT(initial, 200);
    auto* scroll = qobject_cast<QScrollArea*>(shown.dialog->itemList());
    ASSERT_NE(scroll, nullptr);
    // Jumping to the end brings rows into view that did not exist yet, and the total has to grow.
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    test::processEvents();
    EXPECT_GT(rowCount(), initial);
}

class PresentSheetTest : public test::SheetHostTest {
protected:
    // No window is passed on, so DialogSheet picks the host by itself; the tests then look for the
    // result on the fixture's window.
    static void present(std::function<void()> onConfirm, Intent intent = Intent::neutral) {
        DialogSheet::present(QStringLiteral("Empty the Trash?"), std::nullopt, QStringLiteral("All items are removed."),
                             {}, QStringLiteral("Empty"), intent, std::move(onConfirm));
    }
};

TEST_F(PresentSheetTest, OneDialogPerWindow) {
    int first = 0, second = 0;
    present([&] { ++first; });
    ASSERT_TRUE(DialogSheet::hasActive(window.get()));
    SheetWindow* sheet = Sheets::attachedSheet(window.get());
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->width(), 510);
    SorvelDialog* dialog = DialogSheet::activeDialog(window.get());
    ASSERT_NE(dialog, nullptr);

    // A second request while a dialog is up is dropped, not queued: the sheet stays the same, and
    // second is still 0 after the first dialog has been answered.
    present([&] { ++second; });
    EXPECT_EQ(Sheets::attachedSheet(window.get()), sheet);

    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    EXPECT_FALSE(DialogSheet::hasActive(window.get()));
}

// A confirmation of several wrapped paragraphs, as a tool command's: the sheet is as tall as the whole dialog, so the
// buttons keep their margin above the sheet's lower edge instead of meeting the page under it.
TEST_F(PresentSheetTest, TheButtonsKeepTheirMarginAboveTheSheetsLowerEdge) {
    const QString paragraph =
        QStringLiteral("Docker removes stopped containers, networks no container uses, untagged images and unused "
                       "build cache.");
    DialogSheet::present(QStringLiteral("Run \u201Cdocker system prune --force\u201D?"), std::nullopt,
                         paragraph + QStringLiteral("\n\n") + paragraph + QStringLiteral("\n\n") + paragraph, {},
                         QStringLiteral("Run Command"), Intent::destructive, [] {});
    SheetWindow* sheet = Sheets::attachedSheet(window.get());
    ASSERT_NE(sheet, nullptr);
    SorvelDialog* dialog = DialogSheet::activeDialog(window.get());
    // The wrapped text gets its final height during event processing, and the button's position
    // depends on it.
    test::processEvents();
    // Maps the button into sheet coordinates. QRect::bottom() is the last row inside the
    // rectangle, hence the extra 1 below: in a sheet 400 high, a bottom of 381 leaves 400 - 1 -
    // 381 = 18.
    const QRect button(dialog->confirmButton()->mapTo(sheet, QPoint()), dialog->confirmButton()->size());
    EXPECT_EQ(sheet->height() - 1 - button.bottom(), 18);
    EXPECT_EQ(sheet->width() - 1 - button.right(), 24);
}

// On a window narrower than a dialog (the menu-bar panel) the sheet narrows to stay inside it; on a wide one it keeps
// its 510 points.
TEST_F(PresentSheetTest, ASheetStaysInsideANarrowWindow) {
    // The width is the smaller of 510 and the window less 24: 372 gives 348, and 900 would give
    // 876 and so stays at 510.
    for (const int width : {372, 900}) {
        SCOPED_TRACE(width);
        window->resize(width, 640);
        test::processEvents();
        DialogSheet::present(QStringLiteral("Quit Photo Editor?"), std::nullopt,
                             QStringLiteral("Sorvel asks Photo Editor to quit. Save any open work first."), {},
                             QStringLiteral("Quit Photo Editor"), Intent::neutral, [] {});
        SheetWindow* sheet = Sheets::attachedSheet(window.get());
        ASSERT_NE(sheet, nullptr);
        test::processEvents();
        const QRect frame = window->geometry();
        EXPECT_GE(sheet->geometry().left(), frame.left());
        EXPECT_LE(sheet->geometry().right(), frame.right());
        EXPECT_EQ(sheet->width(), std::min(510, width - 24));
        const auto* dialog = DialogSheet::activeDialog(window.get());
        // Narrowing must not squeeze the button below the width its title needs.
        EXPECT_GE(dialog->confirmButton()->width(), dialog->confirmButton()->sizeHint().width());
        // Frees the window for the next width, as a sheet still attached would block the new
        // dialog.
        Sheets::end(sheet, 0);
        test::processEvents();
    }
}

TEST_F(PresentSheetTest, ConfirmingRunsTheActionAfterTheSheetHasEnded) {
    bool freeDuringAction = false;
    int nested = 0;
    present([&] {
        // Sampled inside the action itself, since a check after the click could not tell which
        // came first, the action or the end of the sheet.
        freeDuringAction = !DialogSheet::hasActive(window.get()) && Sheets::attachedSheet(window.get()) == nullptr;
        // The action may present a new dialog on the same window.
        present([&] { ++nested; });
    });
    QTest::mouseClick(DialogSheet::activeDialog(window.get())->confirmButton(), Qt::LeftButton);
    EXPECT_TRUE(freeDuringAction);
    // The dialog presented by the action must survive the closing of the first one, whose cleanup
    // would otherwise take it down.
    ASSERT_TRUE(DialogSheet::hasActive(window.get()));
    QTest::mouseClick(DialogSheet::activeDialog(window.get())->confirmButton(), Qt::LeftButton);
    EXPECT_EQ(nested, 1);
}

TEST_F(PresentSheetTest, CancellingRunsNothing) {
    int confirmed = 0;
    present([&] { ++confirmed; }, Intent::destructive);
    SorvelDialog* dialog = DialogSheet::activeDialog(window.get());
    ASSERT_NE(dialog, nullptr);
    // Escape is sent to the cancel button, the widget that has focus when a destructive dialog
    // opens.
    QTest::keyClick(dialog->cancelButton(), Qt::Key_Escape);
    EXPECT_EQ(confirmed, 0);
    EXPECT_FALSE(DialogSheet::hasActive(window.get()));
    EXPECT_EQ(Sheets::attachedSheet(window.get()), nullptr);
}

TEST_F(PresentSheetTest, AWindowCarryingAnotherSheetShowsNothing) {
    auto* other = new QWidget;
    other->setFixedSize(200, 100);
    SheetWindow* sheet = Sheets::present(window.get(), other, [](int) {});
    ASSERT_NE(sheet, nullptr);
    int confirmed = 0;
    // The window already carries a sheet that is not a dialog. The request is dropped, that sheet
    // stays, and hasActive remains false because it reports dialogs only.
    present([&] { ++confirmed; });
    EXPECT_FALSE(DialogSheet::hasActive(window.get()));
    EXPECT_EQ(Sheets::attachedSheet(window.get()), sheet);
    Sheets::end(sheet, 1);
    // Ending the other sheet does not bring the dropped request back.
    EXPECT_EQ(confirmed, 0);
}

// A window destroyed with its dialog up (a harness or a window closed for good) takes the sheet along unended. The
// allocator hands its memory to the next window soon enough; that window is free to show its own dialog. The same
// storage stands for that reuse here.
TEST(DialogSheetWindows, AWindowMadeWhereOneDiedWithItsSheetUpShowsItsOwn) {
    // Raw storage with a widget's size and alignment, so that both rounds build their window at
    // the same address.
    alignas(QWidget) unsigned char storage[sizeof(QWidget)];
    // Runs the destructor alone; a plain delete would try to free memory that is on the stack.
    const auto destroy = [](QWidget* window) { window->~QWidget(); };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // The window dies at the end of each round with its sheet still up, and also when an
        // assertion leaves the test early.
        const std::unique_ptr<QWidget, decltype(destroy)> made(new (storage) QWidget, destroy);
        QWidget* window = made.get();
        window->resize(900, 700);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(test::waitUntil([&] { return QApplication::activeWindow() == window; }, 2000));
        // In the second round the pointer equals that of the destroyed window, so state kept under
        // the old address would show up here as an active dialog.
        EXPECT_FALSE(DialogSheet::hasActive(window));
        DialogSheet::present(QStringLiteral("A file operation is still running"), std::nullopt,
                             QStringLiteral("Let cleanup finish before quitting."), {}, QStringLiteral("Keep Open"),
                             Intent::information, [] {});
        ASSERT_TRUE(DialogSheet::hasActive(window));
        EXPECT_NE(DialogSheet::activeDialog(window), nullptr);
        EXPECT_NE(Sheets::attachedSheet(window), nullptr);
    }
}

}  // namespace
}  // namespace sorvel
