#include "platform/NumberFormatter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

using sorvel::NumberFormatter;

TEST(NumberFormatter, GroupsDigitsTheLocaleWay) {
    struct Case {
        const char* locale;
        int64_t number;
        const char* text;
    };
    const Case cases[] = {
        {"en_US", 1234567, "1,234,567"},
        {"en_US", 999, "999"},
        {"en_US", 0, "0"},
        {"en_US", -1234, "-1,234"},
        {"en_US", std::numeric_limits<int64_t>::max(), "9,223,372,036,854,775,807"},
        {"en_US", std::numeric_limits<int64_t>::min(), "-9,223,372,036,854,775,808"},
        {"de_DE", 1234567, "1.234.567"},
        {"de_DE.UTF-8@euro", 1234567, "1.234.567"},
        {"C", 1234567, "1,234,567"},
        {"C.UTF-8", 1234567, "1,234,567"},
        {"POSIX", 1234567, "1,234,567"},
    };
    for (const auto& c : cases) {
        const NumberFormatter formatter(c.locale);
        EXPECT_EQ(formatter.string(c.number), std::optional<std::string>(c.text)) << c.locale << " " << c.number;
        EXPECT_EQ(formatter.stringOrPlainDigits(c.number), c.text);
    }
}

}  // namespace
