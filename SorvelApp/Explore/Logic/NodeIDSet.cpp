/*
 * Keeps id n in bit n % 64 of word n / 64, so id 70 is bit 6 of word 1, beside a running member
 * count.
 */
#include "SorvelApp/Explore/Logic/NodeIDSet.h"

#include <algorithm>

namespace sorvel {

// Rounds up to whole words: capacity 64 gives one word, 65 gives two, and zero or less gives none.
NodeIDSet::NodeIDSet(std::int64_t capacity)
    : words_(static_cast<std::size_t>(std::max<std::int64_t>(capacity, 0) + 63) / 64) {}

void NodeIDSet::insert(NodeID id) {
    if (id < 0) return;
    const auto word = static_cast<std::size_t>(id) / 64;
    if (word >= words_.size()) words_.resize(word + 1);
    const std::uint64_t bit = std::uint64_t{1} << (static_cast<unsigned>(id) % 64);
    // Counts a bit only when it is newly set; a repeated insert would otherwise inflate size_,
    // which operator== compares first.
    if ((words_[word] & bit) == 0) {
        words_[word] |= bit;
        ++size_;
    }
}

bool NodeIDSet::contains(NodeID id) const {
    if (id < 0) return false;
    const auto word = static_cast<std::size_t>(id) / 64;
    return word < words_.size() && (words_[word] >> (static_cast<unsigned>(id) % 64) & 1) != 0;
}

std::vector<NodeID> NodeIDSet::sortedIDs() const {
    std::vector<NodeID> ids;
    ids.reserve(size_);
    forEach([&](NodeID id) { ids.push_back(id); });
    return ids;
}

bool NodeIDSet::operator==(const NodeIDSet& other) const {
    if (size_ != other.size_) return false;
    const std::size_t common = std::min(words_.size(), other.words_.size());
    if (!std::equal(words_.begin(), words_.begin() + static_cast<std::ptrdiff_t>(common), other.words_.begin()))
        return false;
    const auto zero = [](std::uint64_t word) { return word == 0; };
    // Words beyond the shorter set must be zero, since sets with different capacities can still
    // hold the same members.
    return std::all_of(words_.begin() + static_cast<std::ptrdiff_t>(common), words_.end(), zero) &&
           std::all_of(other.words_.begin() + static_cast<std::ptrdiff_t>(common), other.words_.end(), zero);
}

}  // namespace sorvel
