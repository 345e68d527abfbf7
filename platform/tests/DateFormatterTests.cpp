#include "platform/DateFormatter.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace sorvel;
using namespace std::chrono;

namespace {

// 2025-03-05 16:07:00 UTC.
const system_clock::time_point fifthOfMarch = system_clock::time_point(seconds(1741190820));

TEST(DateFormatter, AbbreviatedDateWithAndWithoutTime) {
    struct Case {
        DateFormatter::DateStyle date;
        DateFormatter::TimeStyle time;
        const char* locale;
        const char* zone;
        std::string expected;
    };
    const Case cases[] = {
        {DateFormatter::DateStyle::abbreviated, DateFormatter::TimeStyle::none, "en_US.UTF-8", "UTC", "Mar 5, 2025"},
        {DateFormatter::DateStyle::abbreviated, DateFormatter::TimeStyle::none, "de_DE", "UTC", "05.03.2025"},
        // Late in the day in Tokyo it is already the 6th.
        {DateFormatter::DateStyle::abbreviated, DateFormatter::TimeStyle::none, "en_US", "Asia/Tokyo", "Mar 6, 2025"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DateFormatter(c.date, c.time, c.locale, std::string(c.zone)).string(fifthOfMarch), c.expected)
            << c.locale << " " << c.zone;

    const std::string withTime =
        DateFormatter(DateFormatter::DateStyle::abbreviated, DateFormatter::TimeStyle::shortened, "en_US", "UTC")
            .string(fifthOfMarch);
    EXPECT_NE(withTime.find("Mar 5, 2025"), std::string::npos) << withTime;
    EXPECT_NE(withTime.find("4:07"), std::string::npos) << withTime;
    EXPECT_EQ(withTime.find("4:07:00"), std::string::npos) << withTime;

    const std::string withSeconds =
        DateFormatter(DateFormatter::DateStyle::abbreviated, DateFormatter::TimeStyle::standard, "en_US", "UTC")
            .string(fifthOfMarch + seconds(9));
    EXPECT_NE(withSeconds.find("Mar 5, 2025"), std::string::npos) << withSeconds;
    EXPECT_NE(withSeconds.find("4:07:09"), std::string::npos) << withSeconds;
    const std::string timeOnly =
        DateFormatter(DateFormatter::DateStyle::none, DateFormatter::TimeStyle::standard, "de_DE", "UTC")
            .string(fifthOfMarch + seconds(9));
    EXPECT_EQ(timeOnly, "16:07:09");
}

TEST(DateFormatter, AtTimeJoiningUsesTheLocaleGlue) {
    // 2026-12-13 09:30:00 UTC.
    const system_clock::time_point built = system_clock::time_point(seconds(1797154200));
    const auto at = [&](DateFormatter::TimeStyle time, const char* locale) {
        return DateFormatter(DateFormatter::DateStyle::abbreviated, time, locale, "UTC", DateFormatter::Joining::atTime)
            .string(built);
    };
    struct Case {
        DateFormatter::TimeStyle time;
        const char* locale;
        std::string expected;
    };
    const Case cases[] = {
        {DateFormatter::TimeStyle::standard, "en_US", "Dec 13, 2026 at 9:30:00\u202FAM"},
        {DateFormatter::TimeStyle::shortened, "en_US", "Dec 13, 2026 at 9:30\u202FAM"},
        {DateFormatter::TimeStyle::standard, "de_DE", "13.12.2026 um 09:30:00"},
        // Without a time there is nothing to join.
        {DateFormatter::TimeStyle::none, "en_US", "Dec 13, 2026"},
    };
    for (const auto& c : cases) EXPECT_EQ(at(c.time, c.locale), c.expected) << c.locale;
}

TEST(DateFormatter, MonthSymbolsFollowTheLocale) {
    const DateFormatter english(DateFormatter::DateStyle::abbreviated, DateFormatter::TimeStyle::none, "en_US");
    ASSERT_EQ(english.monthSymbols().size(), 12u);
    EXPECT_EQ(english.monthSymbols()[2], "March");
    EXPECT_EQ(english.veryShortMonthSymbols().size(), 12u);
    EXPECT_EQ(english.veryShortMonthSymbols()[0], "J");
    const DateFormatter german(DateFormatter::DateStyle::abbreviated, DateFormatter::TimeStyle::none, "de_DE");
    EXPECT_EQ(german.monthSymbols()[2], "März");
}

TEST(DateFormatter, TimeLocaleNameReadsTheTimeVariables) {
    const char* saved = std::getenv("LC_ALL");
    const std::string savedAll = saved ? saved : "";
    unsetenv("LC_ALL");
    setenv("LC_TIME", "fr_FR.UTF-8", 1);
    EXPECT_EQ(DateFormatter::timeLocaleName(), "fr_FR");
    setenv("LC_ALL", "C", 1);
    EXPECT_EQ(DateFormatter::timeLocaleName(), "en_US");
    unsetenv("LC_TIME");
    if (saved)
        setenv("LC_ALL", savedAll.c_str(), 1);
    else
        unsetenv("LC_ALL");
}

}  // namespace
