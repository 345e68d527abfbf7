#include <gtest/gtest.h>

#include "SorvelApp/Toolkit/Box.h"
#include "SorvelApp/Toolkit/StackingRow.h"
#include "SorvelApp/tests/AppTestSupport.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <algorithm>
#include <initializer_list>

namespace sorvel {
namespace {

// A padded stack with a width cap wraps its text at the cap less the padding, whatever width it is offered.
TEST(Box, ACappedStackWrapsItsTextAtTheCapLessItsPadding) {
    Box box(Box::Axis::vertical, Qt::AlignLeft, 0);
    auto* text = new QLabel(QString("Wrapping text that needs several lines at any of these widths. ").repeated(4));
    text->setWordWrap(true);
    box.add(text)->padding(Edges::all(40));
    box.setMaximumWidth(300);

    const int expected = text->heightForWidth(300 - 80) + 80;
    ASSERT_NE(text->heightForWidth(300 - 160), text->heightForWidth(300 - 80)) << "the text must wrap differently";
    for (const int offered : {300, 301, 1000}) EXPECT_EQ(box.heightForWidth(offered), expected) << offered;
}

// A row of a text and two buttons stays one row while they fit; narrower, it stacks them leading-aligned at their
// whole widths (a growing one across the width), and side by side again once wide enough.
TEST(StackingRow, StacksItsItemsWhenTooNarrowForThemSideBySide) {
    QWidget window;
    auto* row = new StackingRow(Qt::AlignVCenter, 8, &window);
    auto* text = new QLabel(QStringLiteral("In a folder with a long name · chosen in its own tool"));
    auto* fixed = new QPushButton(QStringLiteral("Pick files"));
    auto* grows = new QPushButton(QStringLiteral("Undo"));
    grows->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    row->add(text)->addSpacer(2)->add(fixed)->add(grows);
    const int whole = row->widthInOneRow();
    EXPECT_EQ(whole, text->sizeHint().width() + fixed->sizeHint().width() + grows->sizeHint().width() + 2 + 3 * 8);
    window.show();
    for (const int width : {whole + 40, whole - 1, whole / 2, whole}) {
        SCOPED_TRACE(width);
        row->setFixedWidth(width);
        test::processEvents();
        const bool stacked = width < whole;
        EXPECT_EQ(row->isStacked(), stacked);
        for (const QWidget* item : std::initializer_list<const QWidget*>{text, fixed, grows})
            EXPECT_GE(item->width(), std::min(item->sizeHint().width(), width));
        if (!stacked) {
            EXPECT_LT(fixed->y(), text->geometry().bottom()) << "on the text's line";
            EXPECT_GT(fixed->x(), text->geometry().right());
            EXPECT_GT(grows->x(), fixed->geometry().right());
            continue;
        }
        EXPECT_GT(fixed->y(), text->y());
        EXPECT_GT(grows->y(), fixed->y());
        EXPECT_EQ(text->x(), 0);
        EXPECT_EQ(fixed->x(), 0);
        EXPECT_EQ(grows->width(), width);
    }
}

// A field that grows up to a cap at the row's trailing end, after a flexible space: back in one row after being
// stacked, it ends where the row ends, at its cap, as before; its place does not wait for some other change.
TEST(StackingRow, ACappedTrailingItemReturnsToTheRowsEndAfterStacking) {
    QWidget window;
    auto* row = new StackingRow(Qt::AlignVCenter, 8, &window);
    auto* title = new QPushButton(QStringLiteral("A picker of some width"));
    auto* field = HStack(Qt::AlignVCenter, 7, {new QLineEdit});
    field->setMaximumWidth(170);
    row->add(title);
    row->addSpacer();
    row->add(field);
    window.show();
    const int whole = row->widthInOneRow();
    for (const int width : {whole + 300, whole / 2, whole + 300}) {
        SCOPED_TRACE(width);
        row->setFixedWidth(width);
        test::processEvents();
        if (row->isStacked()) continue;
        EXPECT_EQ(field->width(), 170);
        EXPECT_EQ(field->geometry().right(), row->contentsRect().right());
    }
}

}  // namespace
}  // namespace sorvel
