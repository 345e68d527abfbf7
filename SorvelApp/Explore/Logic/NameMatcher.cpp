/*
 * Tests for a substring by folding the query once at construction and bringing each name to the
 * same form. ASCII names are compared in place, while others pass through ICU in folded().
 */
#include "SorvelApp/Explore/Logic/NameMatcher.h"

#include "platform/UnicodeText.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>

namespace sorvel {

std::string NameMatcher::folded(std::string_view text) {
    // ASCII folds to its lower case.
    if (UnicodeText::isASCII(text)) return UnicodeText::lowercased(text);
    icu::UnicodeString unicode =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    unicode.foldCase(U_FOLD_CASE_DEFAULT);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    // If ICU cannot supply or apply the normalizer, the text stays case folded but not decomposed,
    // so precomposed accents remain.
    if (U_SUCCESS(status)) {
        icu::UnicodeString decomposed = nfd->normalize(unicode, status);
        if (U_SUCCESS(status)) unicode = decomposed;
    }
    icu::UnicodeString stripped;
    for (int32_t i = 0; i < unicode.length();) {
        const UChar32 c = unicode.char32At(i);
        // Works only after decomposition: "É" folds to "é", splits into "e" and U+0301, and keeps
        // just the "e".
        if (u_charType(c) != U_NON_SPACING_MARK) stripped.append(c);
        i += U16_LENGTH(c);
    }
    std::string result;
    stripped.toUTF8String(result);
    return result;
}

NameMatcher::NameMatcher(std::string_view query) : foldedQuery_(folded(query)) {}

bool NameMatcher::matches(std::string_view name) const {
    if (foldedQuery_.empty()) return true;
    if (UnicodeText::isASCII(name)) {
        // Most names: fold in place without a copy through ICU.
        if (name.size() < foldedQuery_.size()) return false;
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        // Only the name's side is lowered because the query is already folded; the query "é"
        // became "e" and so matches ASCII names too.
        const auto found = std::search(name.begin(), name.end(), foldedQuery_.begin(), foldedQuery_.end(),
                                       [&](char a, char b) { return lower(a) == b; });
        return found != name.end();
    }
    return folded(name).find(foldedQuery_) != std::string::npos;
}

}  // namespace sorvel
