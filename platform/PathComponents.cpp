#include "platform/PathComponents.h"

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

}  // namespace sorvel::PathComponents
