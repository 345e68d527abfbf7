// A set of listed paths answering "at or beneath one of them" and "above one of them". A lookup hashes only the
// candidate's prefixes as long as some listed path, so it costs the same however deep the candidate lies, and
// the leading parts of a listed path are found in sorted order, never stored one by one (a deep path has
// tens of thousands).
#pragma once

#include <functional>
#include <initializer_list>
#include <set>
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

    // Adds the normalised path.
    void insert(std::string_view path);

    // The path is a listed path or lies beneath one (normalised first).
    bool contains(std::string_view path) const;
    // The path is a listed path, contains one, or lies beneath one.
    bool overlaps(std::string_view path) const;

    // For callers that normalised once: the path is listed, or "/" is listed and the path is absolute, or a
    // listed path is a prefix of the path ending just before one of its "/".
    bool coversNormalized(std::string_view normalizedPath) const;
    // The same test against a bare set: one comparison per listed path, never one per "/" of the path.
    static bool coversNormalized(std::string_view normalizedPath, const PathSet& paths);
    // The normalised path is a listed path or one of its leading parts: "/" (for an absolute listed path) or a
    // prefix of one ending just before one of its "/".
    bool isAncestorNormalized(std::string_view normalizedPath) const;
    // The same for a path not yet normalised; a path too long to be one of those parts is not normalised at all.
    bool isAncestor(std::string_view path) const;

    const PathSet& paths() const { return paths_; }
    bool empty() const { return paths_.empty(); }

    bool operator==(const PathMatcher&) const = default;

private:
    PathSet paths_;
    std::set<std::string, std::less<>> sorted_;  // the same paths in byte order
    // The lengths of the listed paths, ascending and distinct: the only prefixes worth a lookup.
    std::vector<size_t> lengths_;
};

}  // namespace sorvel
