// The time field: the user's clock, stepping, typing and what it reports.
#include "SorvelApp/DesignSystem/SorvelTimePicker.h"
#include "SorvelApp/Toolkit/Box.h"
#include "SorvelApp/Toolkit/Environment.h"

#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace sorvel {
namespace {

using Times = std::vector<std::pair<int, int>>;

// A picker with a record of every time it reports. The slot is connected after the starting time
// is set, so that time cannot appear in the record.
struct Field {
    explicit Field(const char* locale, int hour = 10, int minute = 0) : picker(QLocale(QString::fromLatin1(locale))) {
        picker.setTime(hour, minute);
        QObject::connect(&picker, &SorvelTimePicker::timeChosen, [this](int h, int m) { chosen.emplace_back(h, m); });
        // Nothing lays the picker out here, so it is given its preferred size; the click on the
        // stepper depends on that geometry.
        picker.resize(picker.sizeHint());
    }
    SorvelTimePicker picker;
    Times chosen;
};

TEST(SorvelTimePicker, ShowsTheTimeOnTheUsersClock) {
    struct Case {
        const char* locale;
        int hour;
        int minute;
        QString expected;
    };
    // The day period texts come from QLocale, as their spelling belongs to the locale data and may
    // differ between Qt versions.
    const QString am = QLocale(QStringLiteral("en_US")).amText();
    const QString pm = QLocale(QStringLiteral("en_US")).pmText();
    // On the 12-hour clock hour 0 reads as 12 and the hour has no leading zero. On the 24-hour
    // clock both parts have two digits.
    const Case cases[] = {
        {"en_US", 10, 0, QStringLiteral("10:00 ") + am},  {"en_US", 0, 5, QStringLiteral("12:05 ") + am},
        {"en_US", 12, 30, QStringLiteral("12:30 ") + pm}, {"en_US", 19, 30, QStringLiteral("7:30 ") + pm},
        {"de_DE", 7, 30, QStringLiteral("07:30")},        {"de_DE", 0, 0, QStringLiteral("00:00")},
    };
    for (const auto& c : cases) {
        SorvelTimePicker picker{QLocale(QString::fromLatin1(c.locale))};
        picker.setTime(c.hour, c.minute);
        EXPECT_EQ(picker.text(), c.expected) << c.locale << " " << c.hour << ":" << c.minute;
    }
}

TEST(SorvelTimePicker, TypingFillsEachPartAndMovesOn) {
    // 24 hours: "0730" is 07:30; a first hour digit that no second could follow moves on at once.
    Field german("de_DE");
    // The 0 waits for a second digit, 7 completes the hour and moves on, and 30 fills the minute.
    QTest::keyClicks(&german.picker, QStringLiteral("0730"));
    EXPECT_EQ(german.chosen.back(), std::pair(7, 30));
    german.picker.setTime(10, 0);
    german.picker.setFocus();
    // Typing left the minute selected, so one step left returns to the hour.
    QTest::keyClick(&german.picker, Qt::Key_Left);
    // The 2 waits, since 20 to 23 are still possible. After the 5 starts the hour again no second
    // digit could follow it, so the field moves to the minute.
    QTest::keyClicks(&german.picker, QStringLiteral("25"));
    EXPECT_EQ(german.chosen.back(), std::pair(5, 0)) << "25 is no hour: the 5 starts it again";
    EXPECT_EQ(german.picker.selectedPart(), SorvelTimePicker::Part::minute);

    // 12 hours: the period keeps the hour's half of the day, "p" moves it to the afternoon.
    Field american("en_US");
    // The 7 cannot begin a two-digit hour on this clock, so it moves on at once. After 30 the
    // period is selected and takes the "p", which turns 7:30 into 19:30.
    QTest::keyClicks(&american.picker, QStringLiteral("730p"));
    EXPECT_EQ(american.chosen.back(), std::pair(19, 30));
    EXPECT_EQ(american.picker.text(), QStringLiteral("7:30 ") + QLocale(QStringLiteral("en_US")).pmText());
    // Two steps left lead from the period over the minute to the hour. The afternoon still holds
    // there, so 12 means noon, hour 12, and not hour 0.
    QTest::keyClick(&american.picker, Qt::Key_Left);
    QTest::keyClick(&american.picker, Qt::Key_Left);
    QTest::keyClicks(&american.picker, QStringLiteral("12"));
    EXPECT_EQ(american.chosen.back(), std::pair(12, 30));
}

// Stepping starts on the hour, where 23 goes up to 0 and the minute stays 59.
TEST(SorvelTimePicker, SteppingWrapsThePartAloneAndReportsOnlyTheUsersChanges) {
    Field field("de_DE", 23, 59);
    EXPECT_TRUE(field.chosen.empty());
    QTest::keyClick(&field.picker, Qt::Key_Up);
    EXPECT_EQ(field.chosen.back(), std::pair(0, 59));
    QTest::keyClick(&field.picker, Qt::Key_Right);
    QTest::keyClick(&field.picker, Qt::Key_Up);
    EXPECT_EQ(field.chosen.back(), std::pair(0, 0)) << "the minute wraps without moving the hour";
    // The stepper's lower half steps down.
    const QRect bounds = field.picker.rect();
    // The point lies in the stepper at the right edge, just above the bottom. The minute is still
    // selected, so 0 steps down to 59 and the hour stays 0.
    QTest::mouseClick(&field.picker, Qt::LeftButton, {}, QPoint(bounds.right() - 8, bounds.bottom() - 3));
    EXPECT_EQ(field.chosen.back(), std::pair(0, 59));
    // Two steps up and one click make three reports. Moving between the parts with the right arrow
    // adds none.
    EXPECT_EQ(field.chosen.size(), 3u);
}

// The reminder's time reads at the person's text size, like the words beside it, and makes room for it.
TEST(SorvelTimePicker, FollowsThePersonsTextSize) {
    auto* picker = new SorvelTimePicker(QLocale(QStringLiteral("en_US")));
    std::unique_ptr<Box> root(VStack(Qt::AlignLeft, 0, {picker}));
    const int standardPixels = picker->font().pixelSize();
    const int standardWidth = picker->sizeHint().width();
    // The new scale must reach the font and the size hint at once, as no events are processed
    // before they are read.
    Environment::setTextScale(root.get(), 1.3);
    EXPECT_GT(picker->font().pixelSize(), standardPixels);
    EXPECT_GT(picker->sizeHint().width(), standardWidth);
}

}  // namespace
}  // namespace sorvel
