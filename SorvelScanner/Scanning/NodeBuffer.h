// Nodes a scan has found, kept in fixed-size chunks until the walk ends, then moved into a store of the final size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "model/FileFlags.h"
#include "model/FileIdentity.h"
#include "model/NodeID.h"
#include "model/NodeStore.h"

namespace sorvel {

// Growing a store node by node reallocates every column many times, and a reallocation briefly holds the old and
// the new copy; appending to chunks never moves anything, and the store is then allocated once, exactly. Chunks
// are mapped from the system directly, so each one is returned the moment it has been copied.
class NodeBuffer {
public:
    NodeBuffer() = default;
    NodeBuffer(const NodeBuffer&) = delete;
    NodeBuffer& operator=(const NodeBuffer&) = delete;

    int64_t count() const { return _count; }

    // Returns the id the node will have in the store.
    NodeID append(NodeID parent, std::string_view name, int64_t logicalSize, int64_t physicalSize, FileFlags flags,
                  const FileIdentity& identity);

    // Adds flags to a node already appended.
    void insertFlags(NodeID id, FileFlags flags);

    // Adds every node to `store` (empty) in order, releasing each chunk as soon as it is copied; empties the buffer.
    void moveInto(NodeStore& store);

private:
    struct Chunk;
    struct Unmap {
        void operator()(Chunk* chunk) const;
    };
    using ChunkPtr = std::unique_ptr<Chunk, Unmap>;
    static ChunkPtr newChunk(size_t nameCapacity);

    std::vector<ChunkPtr> _chunks;
    std::vector<NodeID> _chunkStart;  // the first id in each chunk
    int64_t _count = 0;
    int64_t _nameBytes = 0;
};

}  // namespace sorvel
