#include "platform/PathComponents.h"

#include "platform/UnicodeText.h"

#include <algorithm>

namespace sorvel::PathComponents {

std::string_view trimmed(std::string_view path) {
    while (path.size() > 1 && path.ends_with('/')) path.remove_suffix(1);
    return path;
}

std::vector<std::string_view> of(std::string_view path) {
    std::vector<std::string_view> components;
    if (path.starts_with('/')) components.emplace_back("/");
    size_t start = 0;
    while (start < path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        if (end > start) components.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return components;
}

bool isWalkable(std::string_view path) {
    if (!path.starts_with('/') || path.find('\0') != std::string_view::npos) return false;
    const auto components = of(path);
    for (auto component : components)
        if (component == "." || component == "..") return false;
    return components.size() > 1;
}

namespace {

// Absolute, with no empty, "." or ".." piece and no trailing "/": its own standard form.
bool isStandard(std::string_view path) {
    if (!path.starts_with('/')) return false;
    if (path.size() == 1) return true;
    size_t start = 1;
    for (;;) {
        const size_t end = std::min(path.find('/', start), path.size());
        const std::string_view piece = path.substr(start, end - start);
        if (piece.empty() || piece == "." || piece == "..") return false;
        if (end == path.size()) return true;
        start = end + 1;
    }
}

}  // namespace

std::string standardized(std::string_view path) {
    if (isStandard(path)) return std::string(path);
    std::vector<std::string_view> pieces;
    for (auto piece : of(path)) {
        if (piece == "/" || piece == ".") continue;
        if (piece == "..") {
            if (!pieces.empty()) pieces.pop_back();
            continue;
        }
        pieces.push_back(piece);
    }
    std::string result;
    for (auto piece : pieces) {
        result.push_back('/');
        result.append(piece);
    }
    return result.empty() ? std::string("/") : result;
}

std::string_view extension(std::string_view name) {
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return {};
    return name.substr(dot + 1);
}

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

std::string normalForm(std::string_view path) {
    path = trimmed(path);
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

}  // namespace sorvel::PathComponents
