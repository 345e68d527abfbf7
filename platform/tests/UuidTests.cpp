#include "platform/Uuid.h"

#include <gtest/gtest.h>

#include <set>
#include <unordered_set>

namespace sorvel {
namespace {

TEST(Uuid, RandomIsVersionFourAndUnique) {
    std::unordered_set<Uuid> seen;
    for (int i = 0; i < 1000; ++i) {
        const Uuid id = Uuid::random();
        EXPECT_EQ(id.bytes[6] >> 4, 4);
        EXPECT_EQ(id.bytes[8] >> 6, 2);
        EXPECT_TRUE(seen.insert(id).second);
        const std::string text = id.uuidString();
        EXPECT_EQ(text[14], '4');
        EXPECT_EQ(Uuid::parse(text), id);
    }
}

TEST(Uuid, TextFormIsUpperCaseAndParsingIgnoresCase) {
    const auto id = Uuid::parse("00112233-4455-6677-8899-aabbccddeeff");
    ASSERT_TRUE(id);
    EXPECT_EQ(id->uuidString(), "00112233-4455-6677-8899-AABBCCDDEEFF");
    EXPECT_EQ(id->bytes[0], 0x00);
    EXPECT_EQ(id->bytes[15], 0xFF);
    EXPECT_EQ(Uuid::parse("00112233-4455-6677-8899-AABBCCDDEEFF"), id);
    EXPECT_EQ(Uuid{}.uuidString(), "00000000-0000-0000-0000-000000000000");
    EXPECT_TRUE(Uuid{}.isNil());
}

TEST(Uuid, RejectsOtherForms) {
    for (const char* bad : {"", "00112233445566778899aabbccddeeff", "{00112233-4455-6677-8899-aabbccddeeff}",
                            "00112233-4455-6677-8899-aabbccddeef", "00112233-4455-6677-8899-aabbccddeeffa",
                            "0011223-34455-6677-8899-aabbccddeeff", "00112233-4455-6677-8899-aabbccddeefg",
                            "00112233 4455-6677-8899-aabbccddeeff", "+0112233-4455-6677-8899-aabbccddeeff"})
        EXPECT_FALSE(Uuid::parse(bad)) << bad;
}

TEST(Uuid, OrderedByBytes) {
    const Uuid low = *Uuid::parse("00000000-0000-0000-0000-000000000001");
    const Uuid high = *Uuid::parse("01000000-0000-0000-0000-000000000000");
    EXPECT_LT(low, high);
    std::set<Uuid> ordered{high, low};
    EXPECT_EQ(*ordered.begin(), low);
}

}  // namespace
}  // namespace sorvel
