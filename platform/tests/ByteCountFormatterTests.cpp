#include "platform/ByteCountFormatter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <limits>

namespace {

using sorvel::ByteCountFormatter;

struct Case {
    int64_t bytes;
    const char* text;
};

void expectTexts(const ByteCountFormatter& formatter, const std::initializer_list<Case>& cases) {
    for (const auto& c : cases) EXPECT_EQ(formatter.string(c.bytes), c.text) << c.bytes;
}

TEST(ByteCountFormatter, FileSizesInEnglish) {
    constexpr int64_t int64Max = std::numeric_limits<int64_t>::max();
    constexpr int64_t int64Min = std::numeric_limits<int64_t>::min();
    expectTexts(ByteCountFormatter("en_US"),
                {
                    {0, "Zero KB"},
                    {1, "1 byte"},
                    {2, "2 bytes"},
                    {999, "999 bytes"},
                    {1000, "1 KB"},
                    {1499, "1 KB"},
                    {1500, "2 KB"},  // half to even: 1.5 -> 2
                    {2500, "2 KB"},  // half to even: 2.5 -> 2
                    {999499, "999 KB"},
                    {999500, "1 MB"},  // 999.5 KB would round to 1,000 KB, so the next unit
                    {999999, "1 MB"},
                    {1000000, "1 MB"},
                    {1050000, "1 MB"},  // 1.05 -> 1.0, the zero not shown
                    {1150000, "1.2 MB"},
                    {1234567, "1.2 MB"},
                    {1500000, "1.5 MB"},
                    {123456789, "123.5 MB"},
                    {999900000, "999.9 MB"},
                    {999949999, "999.9 MB"},
                    {999950000, "1 GB"},  // 999.95 MB would round to 1,000 MB
                    {1000000000, "1 GB"},
                    {1005000000, "1 GB"},
                    {1015000000, "1.02 GB"},
                    {1050000000, "1.05 GB"},
                    {1200000000, "1.2 GB"},
                    {1230000000, "1.23 GB"},
                    {1234567890, "1.23 GB"},
                    {12345678987, "12.35 GB"},
                    {999994999999, "999.99 GB"},
                    {999995000000, "1 TB"},
                    {1000000000000, "1 TB"},
                    {1500000000000000, "1.5 PB"},
                    {1000000000000000000, "1 EB"},
                    {int64Max, "9.22 EB"},
                    {-1, "-1 byte"},
                    {-2, "-2 bytes"},
                    {-1023, "-1 KB"},
                    {-1500, "-2 KB"},
                    {-999999, "-1 MB"},
                    {-1234567890, "-1.23 GB"},
                    {int64Min, "-9.22 EB"},
                });
}

TEST(ByteCountFormatter, MemorySizesInBinaryUnits) {
    constexpr int64_t KiB = 1024, MiB = KiB * 1024, GiB = MiB * 1024;
    expectTexts(ByteCountFormatter("en_US", ByteCountFormatter::CountStyle::memory),
                {
                    {0, "Zero KiB"},
                    {1, "1 byte"},
                    {999, "999 bytes"},
                    {1000, "1 KiB"},  // below 1,000 only once counted in KiB
                    {1023, "1 KiB"},
                    {1024, "1 KiB"},
                    {1536, "2 KiB"},  // half to even: 1.5 -> 2
                    {2560, "2 KiB"},  // half to even: 2.5 -> 2
                    {999 * KiB, "999 KiB"},
                    {1000 * KiB, "1 MiB"},  // 0.98 MiB at one fraction digit
                    {1536 * KiB, "1.5 MiB"},
                    {512 * MiB, "512 MiB"},
                    {1536 * MiB, "1.5 GiB"},
                    {8 * GiB, "8 GiB"},
                    {16 * GiB + 256 * MiB, "16.25 GiB"},
                    {1024 * GiB, "1 TiB"},
                    {std::numeric_limits<int64_t>::max(), "8 EiB"},
                    {-1536 * MiB, "-1.5 GiB"},
                    {std::numeric_limits<int64_t>::min(), "-8 EiB"},
                });
    EXPECT_EQ(ByteCountFormatter("de_DE.UTF-8", ByteCountFormatter::CountStyle::memory).string(1536 * MiB), "1,5 GiB");
}

TEST(ByteCountFormatter, NumberFollowsTheLocaleUnitsStayEnglish) {
    const ByteCountFormatter german("de_DE.UTF-8");
    EXPECT_EQ(german.string(1500000), "1,5 MB");
    EXPECT_EQ(german.string(1234567890), "1,23 GB");
    EXPECT_EQ(german.string(-1500000), "-1,5 MB");
    EXPECT_EQ(german.string(999), "999 bytes");
    EXPECT_EQ(german.string(0), "Zero KB");
    EXPECT_EQ(german.string(1), "1 byte");

    // The C locale reads like en_US.
    EXPECT_EQ(ByteCountFormatter("C").string(1500000), "1.5 MB");
}

TEST(ByteCountFormatter, SameCountSameText) {
    const ByteCountFormatter formatter("en_US");
    const ByteCountFormatter copy = formatter;
    EXPECT_EQ(formatter.string(987654321), formatter.string(987654321));
    EXPECT_EQ(copy.string(987654321), "987.7 MB");
}

}  // namespace
