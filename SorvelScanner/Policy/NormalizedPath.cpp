#include "NormalizedPath.h"

#include "platform/PathComponents.h"
#include "platform/UnicodeText.h"

namespace sorvel {

std::string NormalizedPath::normalize(std::string_view path) { return PathComponents::normalForm(path); }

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
