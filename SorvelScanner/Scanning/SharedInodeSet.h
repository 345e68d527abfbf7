// The (device, inode) pairs a scan has met, for every worker at once: the pairs are spread over shards by their
// hash, each with its own lock, so two workers rarely wait for each other and never for long.
#pragma once

#include <array>
#include <mutex>

#include "InodeSet.h"

namespace sorvel {

class SharedInodeSet {
public:
    // True when the pair was not there before (it is now); of two workers inserting one pair, one gets true.
    bool insert(InodeKey key);
    // Frees every shard's table.
    void clear();

private:
    static constexpr int kShardBits = 6;
    struct alignas(64) Shard {
        std::mutex lock;
        InodeSet pairs;
    };
    std::array<Shard, size_t{1} << kShardBits> shards_;
};

}  // namespace sorvel
