#include "InodeSet.h"

namespace sorvel {

size_t InodeSet::hash(InodeKey key) {
    uint64_t h = key.ino * 0x9e3779b97f4a7c15ULL ^ (key.dev + 0x632be59bd9b4e019ULL) * 0xbf58476d1ce4e5b9ULL;
    h ^= h >> 31;
    return static_cast<size_t>(h);
}

bool InodeSet::contains(InodeKey key) const {
    if (_slots.empty()) return false;
    const size_t mask = _slots.size() - 1;
    for (size_t i = hash(key) & mask;; i = (i + 1) & mask) {
        if (!_slots[i].used) return false;
        if (_slots[i].key == key) return true;
    }
}

bool InodeSet::insert(InodeKey key) {
    if ((_size + 1) * 2 > _slots.size()) grow();
    const size_t mask = _slots.size() - 1;
    for (size_t i = hash(key) & mask;; i = (i + 1) & mask) {
        Slot& slot = _slots[i];
        if (!slot.used) {
            slot.key = key;
            slot.used = true;
            ++_size;
            return true;
        }
        if (slot.key == key) return false;
    }
}

void InodeSet::grow() {
    std::vector<Slot> old = std::move(_slots);
    _slots.assign(old.empty() ? 64 : old.size() * 2, Slot{});
    const size_t mask = _slots.size() - 1;
    for (const Slot& slot : old) {
        if (!slot.used) continue;
        size_t i = hash(slot.key) & mask;
        while (_slots[i].used) i = (i + 1) & mask;
        _slots[i] = slot;
    }
}

}  // namespace sorvel
