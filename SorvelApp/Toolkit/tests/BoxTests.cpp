#include <gtest/gtest.h>

#include "SorvelApp/Toolkit/Box.h"

#include <QtWidgets/QLabel>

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

}  // namespace
}  // namespace sorvel
