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
    // Room for `count` pairs in all, so that adding up to that many never moves the table.
    void reserve(size_t count);
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    static size_t hash(InodeKey key);
    static constexpr unsigned runBits = 4;

private:
    static bool isEmpty(InodeKey key) { return key.dev == 0 && key.ino == 0; }
    void grow();
    void rehash(size_t slots);

    std::vector<InodeKey> slots_;  // power-of-two size, at most half full; (0, 0) marks a free slot
    bool hasZero_ = false;  // the pair (0, 0) itself, kept aside
    size_t size_ = 0;
};

}  // namespace sorvel
