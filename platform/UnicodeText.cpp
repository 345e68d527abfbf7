/*
 * Converts, inspects and compares UTF-8 text with ICU. Work on single scalars walks the bytes
 * directly, while normalisation, case mapping and character breaking go through ICU's UTF-16
 * strings and back. Ill-formed bytes never raise an error: conversions turn them into U+FFFD.
 * Several functions first ask isASCII and then skip ICU altogether.
 */
#include "UnicodeText.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <memory>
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

// The instance belongs to ICU and must not be deleted.
const icu::Normalizer2& nfcNormalizer() {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* n = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status) || !n) throw std::runtime_error("Unicode normalisation data is unavailable.");
    return *n;
}

icu::UnicodeString nfcUnicode(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString result = nfcNormalizer().normalize(toUnicode(text), status);
    // If normalising fails, the text is used as it stands, so callers still get a result.
    if (U_FAILURE(status)) return toUnicode(text);
    return result;
}

// Calls `each` with every scalar of the UTF-8 bytes, a negative value for an invalid sequence; false when
// there was one.
template <class Each>
bool forEachScalar(std::string_view bytes, Each each) {
    bool valid = true;
    int32_t i = 0;
    const auto length = static_cast<int32_t>(bytes.size());
    const auto* s = reinterpret_cast<const uint8_t*>(bytes.data());
    while (i < length) {
        UChar32 c;
        // Moves i past at least one byte even when the sequence is ill-formed, so the loop always
        // ends.
        U8_NEXT(s, i, length, c);
        valid = valid && c >= 0;
        each(c);
    }
    return valid;
}

}  // namespace

std::string decodedForDisplay(std::string_view bytes) {
    // Valid text comes back byte for byte, without being composed; only ill-formed text takes the
    // way through UTF-16.
    if (isValidUTF8(bytes)) return std::string(bytes);
    return toUTF8(toUnicode(bytes));
}

bool isValidUTF8(std::string_view bytes) {
    return forEachScalar(bytes, [](UChar32) {});
}

std::u32string scalars(std::string_view bytes) {
    std::u32string out;
    // Each scalar takes at least one byte, so the byte count is enough room.
    out.reserve(bytes.size());
    forEachScalar(bytes, [&out](UChar32 c) { out.push_back(c < 0 ? U'\uFFFD' : static_cast<char32_t>(c)); });
    return out;
}

std::string utf8(std::u32string_view scalars) {
    std::string out;
    out.reserve(scalars.size());
    for (char32_t scalar : scalars) {
        uint8_t buffer[U8_MAX_LENGTH];
        int32_t length = 0;
        // The buffer holds any scalar, so appending cannot fail.
        [[maybe_unused]] UBool failed = false;
        // Surrogates and values above 0x10FFFF have no UTF-8 form and are written as U+FFFD:
        // 0xD800 becomes the bytes EF BF BD.
        const bool valid = scalar <= 0x10FFFF && (scalar < 0xD800 || scalar > 0xDFFF);
        U8_APPEND(buffer, length, U8_MAX_LENGTH, valid ? static_cast<UChar32>(scalar) : 0xFFFD, failed);
        out.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(length));
    }
    return out;
}

bool isControlOrFormat(char32_t scalar) {
    const int8_t category = u_charType(static_cast<UChar32>(scalar));
    return category == U_CONTROL_CHAR || category == U_FORMAT_CHAR;
}

bool isNumeric(char32_t scalar) {
    // Any numeric type counts, not only decimal digits: U+00BD, one half, is numeric too.
    return u_getIntPropertyValue(static_cast<UChar32>(scalar), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

std::string lastCharacters(std::string_view text, std::size_t count) {
    const icu::UnicodeString s = toUnicode(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> characters(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !characters) return toUTF8(s);
    characters->setText(s);
    // Starts at the end and steps back one user-perceived character at a time, so a letter and its
    // combining accent stay together. For "abc" and a count of 2 the start moves from 3 to 2 to 1,
    // giving "bc"; a count of 0 gives an empty text, and one beyond the length gives the whole.
    int32_t start = characters->last();
    for (std::size_t taken = 0; taken < count; ++taken) {
        const int32_t previous = characters->previous();
        if (previous == icu::BreakIterator::DONE) return toUTF8(s);
        start = previous;
    }
    return toUTF8(icu::UnicodeString(s, start));
}

bool containsControlCharacters(std::string_view bytes) {
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    const auto length = static_cast<int32_t>(bytes.size());
    for (int32_t i = 0; i < length;) {
        UChar32 c = 0;
        U8_NEXT(data, i, length, c);
        // An ill-formed sequence does not count as a control character; the search goes on after
        // it.
        if (c < 0) continue;
        const int8_t type = u_charType(c);
        if (type == U_CONTROL_CHAR || type == U_FORMAT_CHAR) return true;
    }
    return false;
}

std::string nfc(std::string_view text) {
    if (isASCII(text)) return std::string(text);  // ASCII is its own composition
    return toUTF8(nfcUnicode(text));
}

bool isASCII(std::string_view text) {
    // Asked of every path read: one pass with no early exit lets the compiler take many bytes at a time.
    unsigned char seen = 0;
    for (char c : text) seen |= static_cast<unsigned char>(c);
    // A byte of 0x80 or more leaves the top bit set: C3 A9 combine to EB. Empty text counts as
    // ASCII.
    return seen < 0x80;
}

std::string lowercased(std::string_view text) {
    if (isASCII(text)) {
        std::string result(text);
        for (char& c : result)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return result;
    }
    icu::UnicodeString s = toUnicode(text);
    // The root locale keeps the result the same for every user; under Turkish rules "I" would
    // become a dotless i.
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
    // Two UTF-16 units for a scalar beyond U+FFFF, so a surrogate pair is not split. The head may
    // grow when mapped: "ßa" becomes "SSa".
    int32_t firstLength = U16_LENGTH(s.char32At(0));
    icu::UnicodeString head(s, 0, firstLength);
    icu::UnicodeString tail(s, firstLength);
    head.toUpper(icu::Locale::getRoot());
    return toUTF8(head + tail);
}

bool canonicallyEqual(std::string_view a, std::string_view b) {
    if (a == b) return true;
    // ASCII is its own composed form.
    if (isASCII(a) && isASCII(b)) return false;
    // Both sides are composed first, so "e" followed by U+0301 equals the single scalar U+00E9.
    return nfcUnicode(a) == nfcUnicode(b);
}

int canonicalCompare(std::string_view a, std::string_view b) {
    // UTF-8 byte order equals scalar order.
    if (isASCII(a) && isASCII(b)) return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
    // std::string compares chars as unsigned bytes, so the order holds beyond ASCII: "Z" (5A)
    // comes before "é" (C3 A9), giving -1.
    std::string na = nfc(a), nb = nfc(b);
    return na < nb ? -1 : (na == nb ? 0 : 1);
}

}  // namespace sorvel::UnicodeText
