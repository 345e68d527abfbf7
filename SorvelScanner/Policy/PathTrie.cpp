#include "PathTrie.h"

#include "NormalizedPath.h"

#include <algorithm>
#include <cstring>

namespace sorvel {

PathTrie::PathTrie(const std::vector<std::string>& paths, std::string_view start) {
    const NormalizedPath from(start);
    for (const std::string& path : paths) {
        const std::string key = NormalizedPath::normalize(path);
        if (key != from.key() && !from.covers(key)) continue;
        if (listed_.empty()) listed_.push_back(0);
        State state = 0;
        // Composition never joins characters across a "/", so the path's normal form is its names' normal forms.
        for (size_t begin = key == from.key() ? key.size() : from.prefix().size(); begin < key.size();) {
            const size_t end = std::min(key.find('/', begin), key.size());
            const auto [edge, added] = edges_.try_emplace(
                edgeKey(state, std::string_view(key).substr(begin, end - begin)), static_cast<State>(listed_.size()));
            if (added) listed_.push_back(0);
            state = edge->second;
            begin = end + 1;
        }
        listed_[static_cast<size_t>(state)] = 1;
    }
    if (!listed_.empty()) start_ = 0;
}

PathTrie::State PathTrie::step(State folder, std::string_view name) const {
    if (folder == outside || covered(folder)) return folder == outside ? outside : inside;
    const auto edge = edges_.find(edgeKey(folder, NormalizedPath::normalize(name)));
    return edge == edges_.end() ? outside : edge->second;
}

std::string PathTrie::edgeKey(State from, std::string_view normalizedName) {
    std::string key(sizeof from, '\0');
    std::memcpy(key.data(), &from, sizeof from);
    key.append(normalizedName);
    return key;
}

}  // namespace sorvel
