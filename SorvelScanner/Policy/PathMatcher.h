// A set of listed paths answering "at or beneath one of them" with one hash lookup per "/" of the candidate.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace sorvel {

class PathMatcher {
public:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
    };
    // Normalised paths; looked up by string_view without allocating.
    using PathSet = std::unordered_set<std::string, Hash, std::equal_to<>>;

    PathMatcher() = default;
    explicit PathMatcher(const std::vector<std::string>& paths);
    PathMatcher(std::initializer_list<std::string_view> paths);

    // Adds the normalised path, "/" when it is absolute, and every prefix ending just before one of its "/".
    void insert(std::string_view path);

    // The path is a listed path or lies beneath one (normalised first).
    bool contains(std::string_view path) const;
    // The path is a listed path, contains one, or lies beneath one.
    bool overlaps(std::string_view path) const;

    // For callers that normalised once: the path is in `paths`, or `paths` holds "/" and the path is
    // absolute, or `paths` holds a prefix of the path ending just before one of its "/" (shortest first).
    static bool coversNormalized(std::string_view normalizedPath, const PathSet& paths);

    const PathSet& paths() const { return paths_; }
    const PathSet& ancestors() const { return ancestors_; }
    bool empty() const { return paths_.empty(); }

    bool operator==(const PathMatcher&) const = default;

private:
    PathSet paths_;
    PathSet ancestors_;
};

}  // namespace sorvel
