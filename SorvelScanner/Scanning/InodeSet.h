// The (device, inode) pairs a scan has met, in one flat open-addressed table: no allocation per pair.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sorvel {

struct InodeKey {
    uint64_t dev = 0;
    uint64_t ino = 0;

    bool operator==(const InodeKey&) const = default;
};

class InodeSet {
public:
    // True when the pair was not there before (it is now).
    bool insert(InodeKey key);
    bool contains(InodeKey key) const;
    size_t size() const { return _size; }

private:
    struct Slot {
        InodeKey key;
        bool used = false;
    };
    static size_t hash(InodeKey key);
    void grow();

    std::vector<Slot> _slots;  // power-of-two size, at most half full
    size_t _size = 0;
};

}  // namespace sorvel
