// Nodes a scan has found and not yet put in its store: a few fixed-size chunks, moved into the store as they fill.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string_view>

#include "model/FileFlags.h"
#include "model/FileIdentity.h"
#include "model/NodeID.h"
#include "model/NodeStore.h"

namespace sorvel {

// Nodes wait here while their flags may still change (a long directory's listing can turn out incomplete only
// after its first parts were added). Chunks are mapped from the system directly, their columns populated in one
// call, and reused once moved, so the walk touches little memory beside the store itself.
class NodeBuffer {
public:
    NodeBuffer() = default;
    NodeBuffer(const NodeBuffer&) = delete;
    NodeBuffer& operator=(const NodeBuffer&) = delete;

    // Nodes appended so far, moved or not.
    int64_t count() const { return count_; }
    int64_t nameBytes() const { return nameBytes_; }
    // Nodes from this id on are still here.
    NodeID firstWaitingID() const { return firstWaiting_; }
    // A chunk is closed and could be moved.
    bool hasFullChunk() const;

    // Returns the id the node will have in the store.
    NodeID append(NodeID parent, std::string_view name, int64_t logicalSize, int64_t physicalSize, FileFlags flags,
                  const FileIdentity& identity);
    // Adds flags to a node still waiting here.
    void insertFlags(NodeID id, FileFlags flags);

    // Adds the nodes of every closed chunk lying wholly before `limit` to `store`, in order.
    void moveFullChunks(NodeStore& store, NodeID limit);
    // Adds every node still waiting.
    void moveAll(NodeStore& store);

private:
    struct Chunk;
    struct Unmap {
        void operator()(Chunk* chunk) const;
    };
    using ChunkPtr = std::unique_ptr<Chunk, Unmap>;

    ChunkPtr takeChunk(size_t nameCapacity);
    void moveFront(NodeStore& store);

    std::deque<ChunkPtr> chunks_;  // waiting, in id order
    ChunkPtr spare_;  // a moved chunk kept for reuse
    int64_t count_ = 0;
    int64_t nameBytes_ = 0;
    NodeID firstWaiting_ = 0;
};

}  // namespace sorvel
