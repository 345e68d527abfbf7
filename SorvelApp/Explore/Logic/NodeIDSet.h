// A set of node ids of one scan tree, one bit per node: the name filter's result and the outline's filter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/NodeID.h"

namespace sorvel {

class NodeIDSet {
public:
    NodeIDSet() = default;
    // Room for the ids 0 ..< capacity; larger ids grow the set.
    explicit NodeIDSet(std::int64_t capacity);

    // Negative ids are ignored.
    void insert(NodeID id);
    bool contains(NodeID id) const;
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    // Members in ascending order (parents before their children in a scan tree).
    template <class Function>
    void forEach(Function&& function) const {
        for (std::size_t word = 0; word < words_.size(); ++word) {
            for (std::uint64_t bits = words_[word]; bits != 0; bits &= bits - 1)
                function(static_cast<NodeID>(word * 64 + static_cast<std::size_t>(__builtin_ctzll(bits))));
        }
    }
    std::vector<NodeID> sortedIDs() const;

    // Same members, whatever the capacity.
    bool operator==(const NodeIDSet& other) const;

private:
    std::vector<std::uint64_t> words_;
    std::size_t size_ = 0;
};

}  // namespace sorvel
