#include "InodeSet.h"

namespace sorvel {

size_t InodeSet::hash(InodeKey key) {
    uint64_t h = key.ino * 0x9e3779b97f4a7c15ULL ^ (key.dev + 0x632be59bd9b4e019ULL) * 0xbf58476d1ce4e5b9ULL;
    h ^= h >> 31;
    return static_cast<size_t>(h);
}

bool InodeSet::contains(InodeKey key) const {
    if (isEmpty(key)) return _hasZero;
    if (_slots.empty()) return false;
    const size_t mask = _slots.size() - 1;
    for (size_t i = hash(key) & mask;; i = (i + 1) & mask) {
        if (isEmpty(_slots[i])) return false;
        if (_slots[i] == key) return true;
    }
}

bool InodeSet::insert(InodeKey key) {
    if (isEmpty(key)) {
        if (_hasZero) return false;
        _hasZero = true;
        ++_size;
        return true;
    }
    if ((_size + 1) * 2 > _slots.size()) grow();
    const size_t mask = _slots.size() - 1;
    for (size_t i = hash(key) & mask;; i = (i + 1) & mask) {
        InodeKey& slot = _slots[i];
        if (isEmpty(slot)) {
            slot = key;
            ++_size;
            return true;
        }
        if (slot == key) return false;
    }
}

void InodeSet::grow() {
    std::vector<InodeKey> old = std::move(_slots);
    _slots.assign(old.empty() ? 64 : old.size() * 2, InodeKey{});
    const size_t mask = _slots.size() - 1;
    for (const InodeKey& key : old) {
        if (isEmpty(key)) continue;
        size_t i = hash(key) & mask;
        while (!isEmpty(_slots[i])) i = (i + 1) & mask;
        _slots[i] = key;
    }
}

}  // namespace sorvel
