#include "platform/LocalizedStandardCompare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace sorvel {
namespace {

TEST(LocalizedStandardCompareTest, FileBrowserOrder) {
    std::vector<std::string> names = {"App 10", "b", "App 2", "a", "B", "app 2", "Zeta"};
    std::sort(names.begin(), names.end(),
              [](const auto& x, const auto& y) { return localizedStandardCompare(x, y) < 0; });
    // Case decides only between names otherwise equal; numbers compare by value.
    EXPECT_EQ(names, (std::vector<std::string>{"a", "app 2", "App 2", "App 10", "b", "B", "Zeta"}));
}

TEST(LocalizedStandardCompareTest, ZeroOnlyForTheSameBytes) {
    EXPECT_EQ(localizedStandardCompare("x", "x"), 0);
    EXPECT_NE(localizedStandardCompare("x", "X"), 0);
    EXPECT_NE(localizedStandardCompare("\xFF", "\xFE"), 0);  // both decode to U+FFFD
    EXPECT_EQ(localizedStandardCompare("\xFF", "\xFE"), -localizedStandardCompare("\xFE", "\xFF"));
}

TEST(LocalizedStandardCompareTest, KeysOrderAsTheComparison) {
    const std::vector<std::string> names = {"App 10", "b",    "App 2",     "a",          "B",
                                            "app 2",  "Zeta", "x",         "X",          "\xFF",
                                            "\xFE",   "",     "caf\u00e9", "cafe\u0301", "Caf\u00e9 9"};
    for (const std::string& a : names)
        for (const std::string& b : names) {
            const int compared = localizedStandardCompare(a, b);
            const auto keyed = localizedStandardKey(a) <=> localizedStandardKey(b);
            EXPECT_EQ(compared < 0, keyed < 0) << a << " / " << b;
            EXPECT_EQ(compared == 0, keyed == 0) << a << " / " << b;
        }
}

}  // namespace
}  // namespace sorvel
