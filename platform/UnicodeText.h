// Unicode text operations the rest of the system compares and displays names with (ICU underneath).
#pragma once

#include <string>
#include <string_view>

namespace sorvel::UnicodeText {

// Bytes decoded as UTF-8, every invalid sequence replaced by U+FFFD. Only for display and JSON text.
std::string decodedForDisplay(std::string_view bytes);
bool isValidUTF8(std::string_view bytes);

// Canonical composition (NFC) of the decoded text.
std::string nfc(std::string_view text);
// Every byte below 0x80.
bool isASCII(std::string_view text);
// Full Unicode lower / upper case mapping (root locale); ASCII text is lowered without ICU.
std::string lowercased(std::string_view text);
std::string uppercased(std::string_view text);
// The first character (grapheme's first scalar) upper-cased, the rest unchanged.
std::string uppercasedFirst(std::string_view text);

// Equality under canonical equivalence, letter case significant.
bool canonicallyEqual(std::string_view a, std::string_view b);
// Order of the NFC forms, scalar by scalar: <0, 0, >0.
int canonicalCompare(std::string_view a, std::string_view b);

}  // namespace sorvel::UnicodeText
