#include "UnicodeText.h"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <stdexcept>

namespace sorvel::UnicodeText {

namespace {

icu::UnicodeString toUnicode(std::string_view text) {
    // fromUTF8 replaces ill-formed sequences with U+FFFD.
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string toUTF8(const icu::UnicodeString& s) {
    std::string out;
    s.toUTF8String(out);
    return out;
}

const icu::Normalizer2& nfcNormalizer() {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* n = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status) || !n) throw std::runtime_error("Unicode normalisation data is unavailable.");
    return *n;
}

icu::UnicodeString nfcUnicode(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString result = nfcNormalizer().normalize(toUnicode(text), status);
    if (U_FAILURE(status)) return toUnicode(text);
    return result;
}

}  // namespace

std::string decodedForDisplay(std::string_view bytes) {
    if (isValidUTF8(bytes)) return std::string(bytes);
    return toUTF8(toUnicode(bytes));
}

bool isValidUTF8(std::string_view bytes) {
    int32_t i = 0;
    const auto length = static_cast<int32_t>(bytes.size());
    const auto* s = reinterpret_cast<const uint8_t*>(bytes.data());
    while (i < length) {
        UChar32 c;
        U8_NEXT(s, i, length, c);
        if (c < 0) return false;
    }
    return true;
}

std::string nfc(std::string_view text) { return toUTF8(nfcUnicode(text)); }

bool isASCII(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::string lowercased(std::string_view text) {
    if (isASCII(text)) {
        std::string result(text);
        for (char& c : result)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return result;
    }
    icu::UnicodeString s = toUnicode(text);
    s.toLower(icu::Locale::getRoot());
    return toUTF8(s);
}

std::string uppercased(std::string_view text) {
    icu::UnicodeString s = toUnicode(text);
    s.toUpper(icu::Locale::getRoot());
    return toUTF8(s);
}

std::string uppercasedFirst(std::string_view text) {
    icu::UnicodeString s = toUnicode(text);
    if (s.isEmpty()) return {};
    int32_t firstLength = U16_LENGTH(s.char32At(0));
    icu::UnicodeString head(s, 0, firstLength);
    icu::UnicodeString tail(s, firstLength);
    head.toUpper(icu::Locale::getRoot());
    return toUTF8(head + tail);
}

bool canonicallyEqual(std::string_view a, std::string_view b) {
    if (a == b) return true;
    return nfcUnicode(a) == nfcUnicode(b);
}

int canonicalCompare(std::string_view a, std::string_view b) {
    // UTF-8 byte order equals scalar order.
    std::string na = nfc(a), nb = nfc(b);
    return na < nb ? -1 : (na == nb ? 0 : 1);
}

}  // namespace sorvel::UnicodeText
