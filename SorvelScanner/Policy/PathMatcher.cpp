#include "PathMatcher.h"

#include "NormalizedPath.h"

#include <algorithm>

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
    sorted_.insert(key);
    const auto length = std::lower_bound(lengths_.begin(), lengths_.end(), key.size());
    if (length == lengths_.end() || *length != key.size()) lengths_.insert(length, key.size());
    paths_.insert(std::move(key));
}

bool PathMatcher::contains(std::string_view path) const {
    if (paths_.empty()) return false;
    return coversNormalized(NormalizedPath::normalize(path));
}

bool PathMatcher::overlaps(std::string_view path) const {
    if (paths_.empty()) return false;
    std::string key = NormalizedPath::normalize(path);
    return isAncestorNormalized(key) || coversNormalized(key);
}

bool PathMatcher::coversNormalized(std::string_view normalizedPath) const {
    if (paths_.empty()) return false;
    if (normalizedPath.starts_with('/') && paths_.contains(std::string_view("/"))) return true;
    for (size_t length : lengths_) {
        if (length > normalizedPath.size()) break;
        if ((length == normalizedPath.size() || normalizedPath[length] == '/') &&
            paths_.contains(normalizedPath.substr(0, length)))
            return true;
    }
    return false;
}

bool PathMatcher::coversNormalized(std::string_view normalizedPath, const PathSet& paths) {
    return std::any_of(paths.begin(), paths.end(), [&](const std::string& listed) {
        if (listed == "/") return normalizedPath.starts_with('/');
        return normalizedPath.starts_with(listed) &&
               (normalizedPath.size() == listed.size() || normalizedPath[listed.size()] == '/');
    });
}

bool PathMatcher::isAncestorNormalized(std::string_view normalizedPath) const {
    // Nothing longer than the longest listed path can be one of its parts: no hash over a deep path.
    if (lengths_.empty() || normalizedPath.size() > lengths_.back()) return false;
    if (paths_.contains(normalizedPath)) return true;
    // The listed paths beneath it, if any, follow one another in byte order from the first at or after "<path>/"
    // ("/" for "/" itself, above every absolute path).
    std::string below(normalizedPath);
    if (below != "/") below.push_back('/');
    const auto first = sorted_.lower_bound(below);
    return first != sorted_.end() && first->starts_with(below);
}

bool PathMatcher::isAncestor(std::string_view path) const {
    // Composition shortens UTF-8 at most to a third (three Hangul jamo of three bytes make one syllable).
    if (lengths_.empty() || path.size() > 3 * lengths_.back()) return false;
    return isAncestorNormalized(NormalizedPath::normalize(path));
}

}  // namespace sorvel
