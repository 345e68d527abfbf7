#include "FileURLString.h"

#include "HexDigits.h"

#include <cstring>

namespace sorvel::FileURLString {

namespace {

// The characters a URL path keeps as they are (RFC 3986 pchar and "/").
bool isPathCharacter(unsigned char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return c != 0 && std::strchr("-._~!$&'()*+,;=:@/", c) != nullptr;
}

}  // namespace

std::string absoluteString(const FileURL& url) {
    std::string result = "file://";
    for (unsigned char c : url.path) {
        if (isPathCharacter(c)) {
            result.push_back(static_cast<char>(c));
        } else {
            result.push_back('%');
            result.push_back(HexDigits::upper[c >> 4]);
            result.push_back(HexDigits::upper[c & 0xF]);
        }
    }
    if (url.isDirectory && !result.ends_with('/')) result.push_back('/');
    return result;
}

std::optional<FileURL> parse(std::string_view text) {
    if (text.starts_with("file://localhost/"))
        text.remove_prefix(16);
    else if (text.starts_with("file:///"))
        text.remove_prefix(7);
    else
        return std::nullopt;

    std::string path;
    path.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '?' || c == '#' || c == '\0') return std::nullopt;
        if (c != '%') {
            path.push_back(c);
            continue;
        }
        if (i + 2 >= text.size()) return std::nullopt;
        const int high = HexDigits::value(text[i + 1]);
        const int low = HexDigits::value(text[i + 2]);
        if (high < 0 || low < 0 || (high == 0 && low == 0)) return std::nullopt;
        path.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    const bool directory = path.size() > 1 && path.ends_with('/');
    while (path.size() > 1 && path.ends_with('/')) path.pop_back();
    const bool root = path == "/";  // read before the path is moved: argument order is unspecified
    return FileURL(std::move(path), directory || root);
}

}  // namespace sorvel::FileURLString
