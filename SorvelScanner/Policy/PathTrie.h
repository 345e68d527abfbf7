// Listed paths looked up one name at a time from a starting folder down: an entry's answer comes from its folder's
// answer and its own name, so a lookup costs the same however deep the entry lies.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace sorvel {

class PathTrie {
public:
    using State = std::int32_t;
    // Nothing listed lies at or beneath the entry.
    static constexpr State outside = -1;
    // The entry lies beneath a listed path.
    static constexpr State inside = -2;

    PathTrie() = default;
    // Keeps the listed `paths` (normalised here, a trailing "/" ignored) that lie at or inside `start`.
    PathTrie(const std::vector<std::string>& paths, std::string_view start);

    // The starting folder's answer.
    State start() const { return start_; }
    // The answer for the entry `name` inside the folder whose answer is `folder`.
    State step(State folder, std::string_view name) const;

    // The entry is listed or lies beneath a listed path.
    bool covered(State state) const { return state == inside || (state >= 0 && listed_[static_cast<size_t>(state)]); }
    // A listed path lies at or beneath the entry, or the entry beneath one.
    static bool reaches(State state) { return state != outside; }

private:
    static std::string edgeKey(State from, std::string_view normalizedName);

    State start_ = outside;
    std::unordered_map<std::string, State> edges_;  // from a state and one normalised name to the state below
    std::vector<char> listed_;
};

}  // namespace sorvel
