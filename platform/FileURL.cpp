#include "FileURL.h"

namespace sorvel {

namespace {
std::string_view trimmedTrailingSlashes(std::string_view p) {
    while (p.size() > 1 && p.back() == '/') p.remove_suffix(1);
    return p;
}
}  // namespace

std::string FileURL::lastPathComponent() const {
    std::string_view p = trimmedTrailingSlashes(path);
    if (p.empty() || p == "/") return {};
    auto slash = p.rfind('/');
    return std::string(slash == std::string_view::npos ? p : p.substr(slash + 1));
}

FileURL FileURL::appending(std::string_view component, bool directory) const {
    std::string result = path;
    if (result.empty() || result.back() != '/') result.push_back('/');
    result.append(component);
    return FileURL(std::move(result), directory);
}

FileURL FileURL::deletingLastPathComponent() const {
    std::string_view p = trimmedTrailingSlashes(path);
    auto slash = p.rfind('/');
    if (slash == std::string_view::npos) return FileURL(".", true);
    if (slash == 0) return FileURL("/", true);
    return FileURL(std::string(p.substr(0, slash)), true);
}

std::string FileURL::pathExtension() const {
    std::string name = lastPathComponent();
    auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) return {};
    return name.substr(dot + 1);
}

}  // namespace sorvel
