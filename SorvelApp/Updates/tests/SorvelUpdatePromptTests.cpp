/*
 * Shows the update prompt on a test window and answers it with real mouse and key events. The
 * first test reads the dialog's texts, button order and refusal of a second prompt; the other runs
 * a table of answers and compares the calls that arrive at a fake updater. Both find the dialog
 * through DialogSheet::activeDialog, so present has to succeed before anything else is looked at.
 */
#include "SorvelApp/DesignSystem/DialogSheet.h"
#include "SorvelApp/DesignSystem/SorvelButton.h"
#include "SorvelApp/DesignSystem/tests/SheetHostTest.h"
#include "SorvelApp/Updates/SorvelUpdatePrompt.h"

#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sorvel {
namespace {

using Answer = SorvelUpdatePrompt::Answer;

// Stands in for the updater: records which answer reached it.
struct FakeUpdater {
    // FakeUpdater has no base class: SorvelUpdatePrompt::apply reaches it through these method
    // names alone, so they must keep matching what apply calls.
    void installUpdate() { calls.push_back("install"); }
    void remindLater() { calls.push_back("later"); }
    void skipVersion() { calls.push_back("skip"); }
    std::vector<std::string> calls;
};

class UpdatePromptTest : public test::SheetHostTest {};

TEST_F(UpdatePromptTest, ShowsBothVersionsAndTheThreeAnswers) {
    ASSERT_TRUE(SorvelUpdatePrompt::present("1.2", "1.0", {}));
    SorvelDialog* dialog = DialogSheet::activeDialog(window.get());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->configuration().title, QStringLiteral("Sorvel 1.2 is available"));
    EXPECT_EQ(dialog->configuration().summary, QStringLiteral("You have Sorvel 1.0."));
    EXPECT_EQ(dialog->confirmButton()->text(), QStringLiteral("Install Update"));
    EXPECT_EQ(dialog->cancelButton()->text(), QStringLiteral("Remind Me Later"));
    ASSERT_NE(dialog->alternativeButton(), nullptr);
    EXPECT_EQ(dialog->alternativeButton()->text(), QStringLiteral("Skip This Version"));
    // Skipping stands apart, at the row's start.
    test::processEvents();
    // Positions mean something only once the pending layout events have been processed, hence the
    // call just before.
    EXPECT_LT(dialog->alternativeButton()->x(), dialog->cancelButton()->x());
    EXPECT_LT(dialog->cancelButton()->x(), dialog->confirmButton()->x());

    // One question per window.
    EXPECT_FALSE(SorvelUpdatePrompt::present("1.2", "1.0", {}));
    // The refused call must leave the first dialog in place, not swap in a new one.
    EXPECT_EQ(DialogSheet::activeDialog(window.get()), dialog);
    // A build that does not know its own version says nothing about it.
    EXPECT_EQ(SorvelUpdatePrompt::configuration("1.2", "").summary, std::nullopt);
}

TEST_F(UpdatePromptTest, EachAnswerEndsTheSheetAndReachesTheUpdaterOnce) {
    struct Case {
        const char* what;
        std::function<void(SorvelDialog&)> answer;
        std::vector<std::string> calls;
    };
    const std::vector<Case> cases{
        {"Install Update", [](SorvelDialog& d) { QTest::mouseClick(d.confirmButton(), Qt::LeftButton); }, {"install"}},
        {"Remind Me Later", [](SorvelDialog& d) { QTest::mouseClick(d.cancelButton(), Qt::LeftButton); }, {"later"}},
        {"Skip This Version",
         [](SorvelDialog& d) { QTest::mouseClick(d.alternativeButton(), Qt::LeftButton); },
         {"skip"}},
        {"Escape", [](SorvelDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }, {"later"}},
        {"Space on Skip", [](SorvelDialog& d) { QTest::keyClick(d.alternativeButton(), Qt::Key_Space); }, {"skip"}},
    };
    // Each pass needs the sheet of the pass before to be gone, or present would refuse the new
    // one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeUpdater updater;
        // The callback holds the updater by reference, so the sheet has to be answered within this
        // pass.
        ASSERT_TRUE(SorvelUpdatePrompt::present("1.2", "1.0",
                                                [&](Answer answer) { SorvelUpdatePrompt::apply(updater, answer); }));
        SorvelDialog* dialog = DialogSheet::activeDialog(window.get());
        ASSERT_NE(dialog, nullptr);
        c.answer(*dialog);
        // Comparing the whole list checks the kind of answer and that it came exactly once.
        EXPECT_EQ(updater.calls, c.calls);
        EXPECT_FALSE(DialogSheet::hasActive(window.get()));
        EXPECT_EQ(Sheets::attachedSheet(window.get()), nullptr);
    }
}

}  // namespace
}  // namespace sorvel
