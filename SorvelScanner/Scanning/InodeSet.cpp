#include "InodeSet.h"

namespace sorvel {

size_t InodeSet::hash(InodeKey key) {
    // Sixteen neighbouring inodes (a folder's files are mostly made together) keep neighbouring slots, so that
    // counting a folder touches a few cache lines instead of one for each file; the runs themselves are spread.
    const uint64_t run = key.ino >> runBits;
    uint64_t h = run * 0x9e3779b97f4a7c15ULL ^ (key.dev + 0x632be59bd9b4e019ULL) * 0xbf58476d1ce4e5b9ULL;
    h ^= h >> 31;
    return static_cast<size_t>((h << runBits) | (key.ino & ((1u << runBits) - 1)));
}

bool InodeSet::contains(InodeKey key) const {
    if (isEmpty(key)) return hasZero_;
    if (slots_.empty()) return false;
    const size_t mask = slots_.size() - 1;
    for (size_t i = hash(key) & mask;; i = (i + 1) & mask) {
        if (isEmpty(slots_[i])) return false;
        if (slots_[i] == key) return true;
    }
}

bool InodeSet::insert(InodeKey key) {
    if (isEmpty(key)) {
        if (hasZero_) return false;
        hasZero_ = true;
        ++size_;
        return true;
    }
    if ((size_ + 1) * 2 > slots_.size()) grow();
    const size_t mask = slots_.size() - 1;
    for (size_t i = hash(key) & mask;; i = (i + 1) & mask) {
        InodeKey& slot = slots_[i];
        if (isEmpty(slot)) {
            slot = key;
            ++size_;
            return true;
        }
        if (slot == key) return false;
    }
}

void InodeSet::reserve(size_t count) {
    size_t slots = slots_.empty() ? 64 : slots_.size();
    while (count * 2 > slots) slots *= 2;
    if (slots != slots_.size()) rehash(slots);
}

void InodeSet::grow() { rehash(slots_.empty() ? 64 : slots_.size() * 2); }

void InodeSet::rehash(size_t slots) {
    std::vector<InodeKey> old = std::move(slots_);
    slots_.assign(slots, InodeKey{});
    const size_t mask = slots_.size() - 1;
    for (const InodeKey& key : old) {
        if (isEmpty(key)) continue;
        size_t i = hash(key) & mask;
        while (!isEmpty(slots_[i])) i = (i + 1) & mask;
        slots_[i] = key;
    }
}

}  // namespace sorvel
