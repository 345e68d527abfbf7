#include "NormalizedPath.h"

#include "platform/PathComponents.h"
#include "platform/UnicodeText.h"

namespace sorvel {

namespace {

// Length of the well-formed UTF-8 sequence starting at text[i], or 0 when the byte there starts none.
size_t validSequenceLength(std::string_view text, size_t i) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (i + length > text.size()) return 0;
    if (byte(i + 1) < low || byte(i + 1) > high) return 0;
    for (size_t k = 2; k < length; ++k)
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
    return length;
}

}  // namespace

std::string NormalizedPath::normalize(std::string_view path) {
    path = PathComponents::trimmed(path);
    if (UnicodeText::isASCII(path)) return std::string(path);  // ASCII is already in NFC
    if (UnicodeText::isValidUTF8(path)) return UnicodeText::nfc(path);
    // Names are bytes: composing the readable runs must not merge two different invalid names into
    // one replacement character, so invalid bytes are carried through untouched.
    std::string result;
    result.reserve(path.size());
    size_t runStart = 0, i = 0;
    while (i < path.size()) {
        size_t length = validSequenceLength(path, i);
        if (length > 0) {
            i += length;
            continue;
        }
        result += UnicodeText::nfc(path.substr(runStart, i - runStart));
        result.push_back(path[i]);
        runStart = ++i;
    }
    result += UnicodeText::nfc(path.substr(runStart));
    return result;
}

std::string_view NormalizedPath::normalize(std::string_view path, std::string& storage) {
    path = PathComponents::trimmed(path);
    if (UnicodeText::isASCII(path)) return path;
    storage = normalize(path);
    return storage;
}

std::string NormalizedPath::prefixForm(std::string_view normalizedPath) {
    if (normalizedPath == "/") return "/";
    std::string prefix(normalizedPath);
    prefix.push_back('/');
    return prefix;
}

NormalizedPath::NormalizedPath(std::string_view path) : key_(normalize(path)), prefix_(prefixForm(key_)) {}

bool NormalizedPath::covers(std::string_view normalizedCandidate) const {
    return normalizedCandidate == key_ || normalizedCandidate.starts_with(prefix_);
}

}  // namespace sorvel
