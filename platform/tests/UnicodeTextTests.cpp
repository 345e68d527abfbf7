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
