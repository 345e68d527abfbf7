#include "SharedInodeSet.h"

#include <limits>

namespace sorvel {

bool SharedInodeSet::insert(InodeKey key) {
    // The top bits pick the shard: the table inside it indexes by the low ones.
    Shard& shard = shards_[InodeSet::hash(key) >> (std::numeric_limits<size_t>::digits - kShardBits)];
    std::lock_guard guard(shard.lock);
    return shard.pairs.insert(key);
}

void SharedInodeSet::clear() {
    for (Shard& shard : shards_) {
        std::lock_guard guard(shard.lock);
        shard.pairs = InodeSet();
    }
}

}  // namespace sorvel
