#include <gtest/gtest.h>

#include "SorvelApp/Toolkit/Box.h"
#include "SorvelApp/Toolkit/HeightCache.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QLabel>

namespace sorvel {
namespace {

// A card in a list: its height follows its text at every width, and a change inside it (hidden or shown) is not
// answered from memory.
TEST(HeightCache, AnswersTheContentsHeightAndForgetsItWhenTheContentChanges) {
    Box list(Box::Axis::vertical, Qt::AlignLeft, 0);
    auto* text = new QLabel(QString("Wrapping text that needs several lines at these widths. ").repeated(4));
    text->setWordWrap(true);
    auto* card = VStack(Qt::AlignLeft, 0, {text});
    auto* cache = new HeightCache(card);
    list.add(cache);
    list.resize(300, 600);
    for (const bool shown : {false, true}) {
        list.setVisible(shown);
        text->setText(QString("Wrapping text that needs several lines at these widths. ").repeated(shown ? 3 : 4));
        QCoreApplication::processEvents();
        for (const int width : {200, 400, 200})
            EXPECT_EQ(cache->heightForWidth(width), card->heightForWidth(width)) << shown << " " << width;

        text->setText(QStringLiteral("Short"));
        QCoreApplication::processEvents();
        for (const int width : {200, 400})
            EXPECT_EQ(cache->heightForWidth(width), card->heightForWidth(width)) << shown << " " << width;
        if (shown) {
            EXPECT_EQ(card->geometry(), cache->rect());
        }
    }
}

}  // namespace
}  // namespace sorvel
