#include "platform/UnicodeText.h"

#include <gtest/gtest.h>

namespace U = sorvel::UnicodeText;

TEST(UnicodeText, CanonicalEquivalenceKeepsCase) {
    const std::string composed = "caf\xC3\xA9";  // é as one scalar
    const std::string decomposed = "cafe\xCC\x81";  // e + combining acute
    EXPECT_TRUE(U::canonicallyEqual(composed, decomposed));
    EXPECT_EQ(U::nfc(decomposed), composed);
    EXPECT_EQ(U::canonicalCompare(composed, decomposed), 0);
    EXPECT_FALSE(U::canonicallyEqual("Cafe", "cafe"));
    EXPECT_LT(U::canonicalCompare("a", "b"), 0);
}

TEST(UnicodeText, CanonicalOrderIsScalarOrderOfTheCompositions) {
    // Plain ASCII on one side or both takes no composition; the order must not change with that.
    const struct {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        {"a", "b", -1},
        {"b", "a", 1},
        {"same", "same", 0},
        {"ab", "abc", -1},
        {"Z", "a", -1},
        {"cafe", "cafe\xCC\x81", -1},  // the composed é (U+00E9) sorts after every ASCII letter
        {"cafe\xCC\x81", "cafz", 1},
        {"caf\xC3\xA9", "cafe\xCC\x81", 0},
    };
    for (const auto& c : cases) {
        const int order = U::canonicalCompare(c.a, c.b);
        EXPECT_EQ((order > 0) - (order < 0), c.sign) << c.a << " vs " << c.b;
    }
}

TEST(UnicodeText, InvalidBytesAreReplacedOnlyForDisplay) {
    const std::string bad = "a\xFF"
                            "b";
    EXPECT_FALSE(U::isValidUTF8(bad));
    EXPECT_EQ(U::decodedForDisplay(bad), "a\xEF\xBF\xBD"
                                         "b");
    EXPECT_EQ(U::decodedForDisplay("plain"), "plain");
}

TEST(UnicodeText, ControlAndFormatCharacters) {
    EXPECT_TRUE(U::containsControlCharacters("a\tb"));
    EXPECT_TRUE(U::containsControlCharacters("line\n"));
    EXPECT_TRUE(U::containsControlCharacters("zero\xE2\x80\x8Bwidth"));  // U+200B, a format character
    EXPECT_FALSE(U::containsControlCharacters("/Volumes/Data/caf\xC3\xA9 models"));
    EXPECT_FALSE(U::containsControlCharacters("a\xFF"
                                              "b"));  // invalid bytes are not characters
}

TEST(UnicodeText, CaseMapping) {
    EXPECT_EQ(U::lowercased("JPG"), "jpg");
    EXPECT_EQ(U::lowercased("\xC3\x89T\xC3\x89"), "\xC3\xA9t\xC3\xA9");  // ÉTÉ
    EXPECT_EQ(U::uppercasedFirst("plain text"), "Plain text");
    EXPECT_EQ(U::uppercasedFirst(""), "");
    EXPECT_EQ(U::uppercased("xyz"), "XYZ");
}

TEST(UnicodeText, ScalarsAndTheirCategories) {
    EXPECT_EQ(U::scalars("a\xFF\xC3\xA9"), std::u32string(U"a\uFFFD\u00E9"));
    EXPECT_EQ(U::utf8(U"a\u00E9\U0001F600"), "a\xC3\xA9\xF0\x9F\x98\x80");
    for (char32_t control : {U'\r', U'\b', U'\a', U'\x1B', U'\u200D', U'\uFEFF'})
        EXPECT_TRUE(U::isControlOrFormat(control));
    for (char32_t plain : {U'a', U' ', U'\u00E9'}) EXPECT_FALSE(U::isControlOrFormat(plain));
    EXPECT_TRUE(U::isNumeric(U'7'));
    EXPECT_TRUE(U::isNumeric(U'\u0663'));  // Arabic-Indic three
    EXPECT_FALSE(U::isNumeric(U'X'));
}

TEST(UnicodeText, LastCharactersCountWhatAReaderSees) {
    EXPECT_EQ(U::lastCharacters("abcdef", 3), "def");
    EXPECT_EQ(U::lastCharacters("ab", 3), "ab");
    EXPECT_EQ(U::lastCharacters("ab", 0), "");
    // "e" with a combining acute accent is one character.
    EXPECT_EQ(U::lastCharacters("xye\xCC\x81", 2), "ye\xCC\x81");
}
