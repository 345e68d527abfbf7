#include <gtest/gtest.h>

#include "SorvelApp/Toolkit/LazyRowList.h"
#include "SorvelApp/tests/AppTestSupport.h"

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QVBoxLayout>

#include <map>

namespace sorvel {
namespace {

// A window with a button, a list of `count` rows of one button each (row 7 twice as high) and a button after it.
struct ListWindow {
    explicit ListWindow(std::size_t count) {
        for (std::size_t index = 0; index < count; ++index)
            keys.push_back(reinterpret_cast<LazyRowList::Key>(index + 1));
        list = new LazyRowList([this](std::size_t index, QWidget* built) -> QWidget* {
            ++asked;
            if (built) return built;
            ++made;
            auto* row = new QWidget;
            auto* layout = new QVBoxLayout(row);
            layout->setContentsMargins(0, 0, 0, 0);
            auto* button = new QPushButton(QStringLiteral("row %1").arg(index));
            button->setFocusPolicy(Qt::StrongFocus);
            button->setFixedHeight(index == 7 ? 60 : 30);
            layout->addWidget(button);
            return row;
        });
        auto* layout = new QVBoxLayout(&window);
        before = new QPushButton(QStringLiteral("before"));
        after = new QPushButton(QStringLiteral("after"));
        for (QWidget* each : std::initializer_list<QWidget*>{before, after}) each->setFocusPolicy(Qt::StrongFocus);
        list->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(before);
        layout->addWidget(list, 1);
        layout->addWidget(after);
        window.resize(300, 400);
        window.show();
        list->setTabAnchor(before);
        list->setRows(keys);
        test::processEvents();
    }

    // The row the focused button is in, by its text; -1 outside the list.
    int focusedRow() const {
        auto* button = qobject_cast<QPushButton*>(QApplication::focusWidget());
        if (!button || !list->isAncestorOf(button)) return -1;
        return button->text().mid(4).toInt();
    }

    QWidget window;
    LazyRowList* list = nullptr;
    QPushButton* before = nullptr;
    QPushButton* after = nullptr;
    std::vector<LazyRowList::Key> keys;
    int made = 0, asked = 0;
};

TEST(LazyRowList, BuildsOnlyTheRowsNearTheVisiblePartAndPlacesEveryRowByItsHeight) {
    ListWindow w(50'000);
    const int viewport = w.list->viewport()->height();
    EXPECT_LE(w.made, viewport / 30 + 12) << "about a screenful and a few rows either side, not 50,000";
    EXPECT_EQ(w.list->rowTop(7), 7 * 30) << "rows above the high one";
    EXPECT_EQ(w.list->rowTop(8), 7 * 30 + 60);
    EXPECT_EQ(w.list->totalHeight(), 50'000 * 30 + 30);

    // At the end: the last row is built where the heights put it, and the first rows are let go.
    w.list->scrollToRow(49'999);
    test::processEvents();
    QWidget* last = w.list->rowWidget(49'999);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->geometry().bottom() + 1, w.list->totalHeight());
    EXPECT_EQ(w.list->rowWidget(0), nullptr);
    EXPECT_LE(w.list->builtRows().size(), static_cast<std::size_t>(viewport / 30 + 12));

    // The same rows again ask for each shown row but build none.
    const int made = w.made;
    w.list->setRows(w.keys);
    EXPECT_EQ(w.made, made);
    EXPECT_GT(w.asked, made);
}

// A built row that comes to need another height (its text grew) is placed at it, and the rows under it move.
TEST(LazyRowList, ABuiltRowThatGrowsIsPlacedAtItsNewHeight) {
    ListWindow w(400);
    QWidget* row = w.list->rowWidget(2);
    ASSERT_NE(row, nullptr);
    row->findChild<QPushButton*>()->setFixedHeight(50);
    test::processEvents();
    EXPECT_EQ(row->height(), 50);
    EXPECT_EQ(w.list->rowTop(3), 2 * 30 + 50);
    ASSERT_NE(w.list->rowWidget(3), nullptr);
    EXPECT_EQ(w.list->rowWidget(3)->y(), 2 * 30 + 50);
    EXPECT_EQ(w.list->totalHeight(), 398 * 30 + 60 + 50);
}

TEST(LazyRowList, TheKeyboardGoesFromRowToRowInOrderAndOutAtEitherEnd) {
    ListWindow w(400);
    w.before->setFocus();
    test::processEvents();
    // Forward through more rows than fit: each Tab reaches the next row, scrolled into view.
    for (int expected = 0; expected < 40; ++expected) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        test::processEvents();
        ASSERT_EQ(w.focusedRow(), expected);
        QWidget* focus = QApplication::focusWidget();
        const QRect shown(focus->mapTo(w.list->viewport(), QPoint(0, 0)), focus->size());
        EXPECT_TRUE(w.list->viewport()->rect().contains(shown)) << expected;
    }
    // And back.
    for (int expected = 38; expected >= 30; --expected) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        test::processEvents();
        ASSERT_EQ(w.focusedRow(), expected);
    }
    // From the last row on to what follows the list.
    w.list->scrollToRow(399);
    w.list->rowWidget(399)->findChild<QPushButton*>()->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    test::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), w.after);
}

}  // namespace
}  // namespace sorvel
