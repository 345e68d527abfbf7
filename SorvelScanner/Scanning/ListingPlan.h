// What a worker decides about a listing before it takes the builder's lock: which entries become nodes now, with
// which flags and whether they count towards the totals, and which directories are read next.
#pragma once

#include <cstdint>
#include <vector>

#include "NodeBuffer.h"
#include "model/FileFlags.h"

namespace sorvel {

struct ListingPlan {
    struct Node {
        uint32_t index = 0;  // in the listing
        FileFlags flags;
        bool counted = true;  // a hard link's second name and a directory met twice add no bytes
    };

    std::vector<Node> nodes;  // in listing order
    std::vector<uint32_t> toWalk;  // the listing's directories to read next (their nodes come later), in order
    int64_t countedBytes = 0;  // the counted nodes' physical sizes

    // The rows reserved for the nodes (a directory's own first, when it comes with its listing), to write after
    // the builder's lock is let go.
    std::vector<uint32_t> nameLengths;
    std::vector<NodeBuffer::Segment> rows;

    // Empties everything but keeps the capacity: one plan serves a worker's whole walk.
    void clear() {
        nodes.clear();
        toWalk.clear();
        countedBytes = 0;
        nameLengths.clear();
        rows.clear();
    }
};

}  // namespace sorvel
