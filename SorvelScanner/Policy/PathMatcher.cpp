#include "PathMatcher.h"

#include "NormalizedPath.h"

namespace sorvel {

PathMatcher::PathMatcher(const std::vector<std::string>& paths) {
    for (const auto& path : paths) insert(path);
}

PathMatcher::PathMatcher(std::initializer_list<std::string_view> paths) {
    for (auto path : paths) insert(path);
}

void PathMatcher::insert(std::string_view path) {
    std::string key = NormalizedPath::normalize(path);
    if (paths_.contains(key)) return;
    for (size_t i = 0; i < key.size(); ++i)
        if (key[i] == '/') ancestors_.emplace(key, 0, i);
    if (key.starts_with('/')) ancestors_.emplace("/");
    ancestors_.insert(key);
    paths_.insert(std::move(key));
}

bool PathMatcher::contains(std::string_view path) const {
    if (paths_.empty()) return false;
    return coversNormalized(NormalizedPath::normalize(path), paths_);
}

bool PathMatcher::overlaps(std::string_view path) const {
    if (paths_.empty()) return false;
    std::string key = NormalizedPath::normalize(path);
    return ancestors_.contains(key) || coversNormalized(key, paths_);
}

bool PathMatcher::coversNormalized(std::string_view normalizedPath, const PathSet& paths) {
    if (paths.empty()) return false;
    if (paths.contains(normalizedPath)) return true;
    if (normalizedPath.starts_with('/') && paths.contains(std::string_view("/"))) return true;
    for (size_t i = 0; i < normalizedPath.size(); ++i)
        if (normalizedPath[i] == '/' && paths.contains(normalizedPath.substr(0, i))) return true;
    return false;
}

}  // namespace sorvel
