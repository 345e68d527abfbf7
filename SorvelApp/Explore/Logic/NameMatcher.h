// Whether a file name contains a search text the way a file browser's search does: letter case and
// accents ignored, canonically equivalent spellings alike.
#pragma once

#include <string>
#include <string_view>

namespace sorvel {

class NameMatcher {
public:
    explicit NameMatcher(std::string_view query);

    // `name` is raw name bytes; invalid UTF-8 reads as replacement characters. Thread-safe.
    bool matches(std::string_view name) const;

    // Case folded, decomposed, combining marks removed: the form both sides are compared in.
    static std::string folded(std::string_view text);

private:
    std::string foldedQuery_;
};

}  // namespace sorvel
