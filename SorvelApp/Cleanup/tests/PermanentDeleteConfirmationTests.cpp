// The permanent-delete confirmations as the user sees them: texts, the items listed, the buttons, and that only
// a confirmed deletion runs its action, once, with one sheet per window.
#include "SorvelApp/DesignSystem/tests/SheetHostTest.h"
#include "SorvelApp/Cleanup/PermanentDeleteConfirmation.h"
#include "SorvelApp/DesignSystem/DialogSheet.h"
#include "SorvelApp/DesignSystem/SorvelButton.h"
#include "SorvelApp/Toolkit/Sheets.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/tests/AppTestSupport.h"
#include "platform/SharedFormatters.h"

#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

#include <memory>

namespace sorvel {
namespace {

namespace Confirmation = PermanentDeleteConfirmation;
using Intent = SorvelDialog::Intent;

// Checks the content alone, with no window: a confirmation keeps the decision's title and message
// and lists the item, while a refusal has a fixed title, the reason as its message and no items.
TEST(PermanentDeleteConfirmation, OneItemIsConfirmedOrRefused) {
    const FileURL movie("/Users/me/Movies/Trip \xE2\x80\x94 2024.mov");
    const auto confirm = Confirmation::single(
        TrashConfirmation::confirm("Permanently delete \u201CTrip \u2014 2024.mov\u201D?", "This file is 2 GB."),
        movie);
    EXPECT_EQ(confirm.title, QStringLiteral("Permanently delete \u201CTrip \u2014 2024.mov\u201D?"));
    EXPECT_EQ(confirm.summary, std::nullopt);
    EXPECT_EQ(confirm.message, QStringLiteral("This file is 2 GB."));
    // Stops here on a wrong count, because the next lines index the first item.
    ASSERT_EQ(confirm.items.size(), 1u);
    EXPECT_EQ(confirm.items[0].name, QStringLiteral("Trip \u2014 2024.mov"));
    EXPECT_EQ(confirm.items[0].path, QStringLiteral("/Users/me/Movies/Trip \u2014 2024.mov"));
    EXPECT_EQ(confirm.action, QStringLiteral("Delete Permanently"));
    EXPECT_EQ(confirm.intent, Intent::destructive);
    EXPECT_TRUE(confirm.deletes);

    const auto refused =
        Confirmation::single(TrashConfirmation::refused("Your home folder is protected."), FileURL("/Users/me", true));
    EXPECT_EQ(refused.title, QStringLiteral("This item can't be deleted"));
    EXPECT_EQ(refused.message, QStringLiteral("Your home folder is protected."));
    // The refusal was given a URL as well, but must not list it, since nothing is going to be
    // deleted.
    EXPECT_TRUE(refused.items.empty());
    EXPECT_EQ(refused.action, QStringLiteral("OK"));
    EXPECT_EQ(refused.intent, Intent::information);
    EXPECT_FALSE(refused.deletes);

    // A name that is not UTF-8 is shown decoded, not dropped.
    const auto odd = Confirmation::single(TrashConfirmation::confirm("t", "m"), FileURL("/tmp/caf\xE9"));
    // The byte E9 opens a three-byte UTF-8 sequence and nothing follows it, so the name cannot be
    // decoded strictly; it still has to give some text.
    EXPECT_FALSE(odd.items[0].name.isEmpty());
}

// Each case builds its own names and URLs, then checks title, summary, message and items together.
TEST(PermanentDeleteConfirmation, ItemsAreCountedInPlainDigitsAndTheWarningFollowsTheCount) {
    // Taken from the shared formatter, so the expected summary follows its wording for 5,000,000
    // bytes instead of repeating it here.
    const std::string size = sharedByteCountFormatter().string(5'000'000);
    struct Case {
        std::size_t names;
        std::size_t urls;
        std::optional<std::string> detail;
        QString title;
        QString message;
    };
    const QString warning =
        QStringLiteral("These items will be permanently deleted. They won't go to Trash, and this cannot be undone.");
    // The cases differ in what follows the warning: no detail adds nothing, an empty detail still
    // adds the blank line, and a text comes after it. One item takes the singular sentence, and
    // 1234 shows that no thousands separator is put in.
    const Case cases[] = {
        {1, 1, std::nullopt, QStringLiteral("Permanently delete 1 item?"),
         QStringLiteral("This item will be permanently deleted. It won't go to Trash, and this cannot be undone.")},
        {2, 2, std::string(), QStringLiteral("Permanently delete 2 items?"), warning + QStringLiteral("\n\n")},
        {1234, 1000, std::string("Kept: 1"), QStringLiteral("Permanently delete 1234 items?"),
         warning + QStringLiteral("\n\nKept: 1")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.names);
        std::vector<std::string> names;
        std::vector<FileURL> urls;
        for (std::size_t i = 0; i < c.names; ++i) names.push_back("copy " + std::to_string(i));
        // In the last case only 1000 URLs are made for 1234 names, so the items at positions 1000
        // to 1233 have none.
        for (std::size_t i = 0; i < c.urls; ++i) urls.emplace_back("/Volumes/Disk/copy " + std::to_string(i));
        const auto content =
            Confirmation::batch(names, 5'000'000, urls, c.detail, QStringLiteral("Delete Permanently"));
        ASSERT_TRUE(content);
        EXPECT_EQ(content->title, c.title);
        EXPECT_EQ(content->summary,
                  QString::number(c.names) + QStringLiteral(" selected \u00B7 ") + QString::fromStdString(size));
        EXPECT_EQ(content->message, c.message);
        EXPECT_EQ(content->action, QStringLiteral("Delete Permanently"));
        EXPECT_EQ(content->intent, Intent::destructive);
        ASSERT_EQ(content->items.size(), c.names);
        EXPECT_EQ(content->items[0].name, QStringLiteral("copy 0"));
        EXPECT_EQ(content->items[0].path, QStringLiteral("/Volumes/Disk/copy 0"));
        // Names beyond the URLs are listed without a path.
        EXPECT_EQ(content->items.back().path.has_value(), c.urls == c.names);
    }
    // Without names there is nothing to ask, so no content comes back, rather than a question
    // about 0 items.
    EXPECT_EQ(Confirmation::batch({}, 0, {}, std::nullopt, QStringLiteral("Delete Permanently")), std::nullopt);
}

// Adds to the sheet host's window a way to reach the dialog shown on it.
class PermanentDeleteSheet : public test::SheetHostTest {
protected:
    // Looked up anew at each call, so it follows the sheet that is shown now; a pointer kept
    // across a click may belong to a sheet that has ended.
    SorvelDialog* dialog() const { return DialogSheet::activeDialog(window.get()); }
};

// One counter runs through three dialogs: it is 0 after Cancel, 1 after the confirmed deletion and
// still 1 after the refusal.
TEST_F(PermanentDeleteSheet, OnlyAConfirmedDeletionRuns) {
    int deletions = 0;
    const auto confirm = TrashConfirmation::confirm("Permanently delete \u201Cold.log\u201D?", "This file is 1 KB.");
    const FileURL file("/home/me/old.log");

    // Cancel deletes nothing.
    Confirmation::presentSingle(confirm, file, [&] { ++deletions; });
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(dialog()->titleText()->text(), QStringLiteral("Permanently delete \u201Cold.log\u201D?"));
    EXPECT_EQ(dialog()->cancelButton()->text(), QStringLiteral("Cancel"));
    QTest::mouseClick(dialog()->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(deletions, 0);
    // Checked right after the click, without waiting: the sheet must have ended by then, or the
    // next request would be ignored.
    EXPECT_FALSE(DialogSheet::hasActive(window.get()));

    // A second request while one is shown is ignored; the first stays and confirms once.
    Confirmation::presentSingle(confirm, file, [&] { ++deletions; });
    // Kept so that the check after the second request can tell the same dialog from a new one with
    // equal texts.
    SorvelDialog* first = dialog();
    // This callback adds 100 instead of 1, so the total would show if the ignored request's action
    // had run in place of the first one's or beside it.
    Confirmation::presentDeleteConfirmationSheet({"a", "b"}, 10, {}, std::nullopt, QStringLiteral("Delete Permanently"),
                                                 [&] { deletions += 100; });
    EXPECT_EQ(dialog(), first);
    QTest::mouseClick(first->confirmButton(), Qt::LeftButton);
    EXPECT_EQ(deletions, 1);

    // A refusal only informs: "OK" closes it and deletes nothing.
    Confirmation::presentSingle(TrashConfirmation::refused("Your home folder is protected."), FileURL("/home/me", true),
                                [&] { ++deletions; });
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(dialog()->titleText()->text(), QStringLiteral("This item can't be deleted"));
    EXPECT_EQ(dialog()->confirmButton()->text(), QStringLiteral("OK"));
    // The refusal's only answer sits on the confirm button, so clicking it must close the sheet
    // without running the callback.
    QTest::mouseClick(dialog()->confirmButton(), Qt::LeftButton);
    EXPECT_FALSE(DialogSheet::hasActive(window.get()));
    EXPECT_EQ(deletions, 1);
}

}  // namespace
}  // namespace sorvel
