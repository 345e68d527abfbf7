// Nodes a scan has found and not yet put in its store: a few fixed-size chunks, moved into the store as they fill.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string_view>
#include <vector>

#include "model/FileFlags.h"
#include "model/FileIdentity.h"
#include "model/NodeID.h"
#include "model/NodeStore.h"

namespace sorvel {

// Nodes wait here until a chunk of them is full. Chunks are allocated once, handed out once closed, added to the
// store column by column, and given back for reuse, so the walk touches little memory beside the store itself. Not thread-safe: its owner serialises every call, while a
// chunk handed out may be moved into the store on another thread meanwhile.
class NodeBuffer {
public:
    struct Chunk;
    struct Unmap {
        void operator()(Chunk* chunk) const;
    };
    using ChunkPtr = std::unique_ptr<Chunk, Unmap>;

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
    // Closed chunks not handed out yet.
    size_t closedChunks() const { return chunks_.empty() ? 0 : chunks_.size() - 1; }

    // Returns the id the node will have in the store.
    NodeID append(NodeID parent, std::string_view name, int64_t logicalSize, int64_t physicalSize, FileFlags flags,
                  const FileIdentity& identity);
    // Adds flags to a node still waiting here.
    void insertFlags(NodeID id, FileFlags flags);

    // Hands out every closed chunk, in id order; they must reach the store in that order, after every chunk
    // handed out before them.
    std::vector<ChunkPtr> takeFullChunks();
    // Hands out every chunk, the open one too.
    std::vector<ChunkPtr> takeAll();
    // Adds a chunk's nodes to `store`, in order.
    static void moveInto(NodeStore& store, const Chunk& chunk);
    // Takes moved chunks back for reuse.
    void recycle(std::vector<ChunkPtr>& moved);

private:
    ChunkPtr takeChunk(size_t nameCapacity);
    ChunkPtr takeFront();

    std::deque<ChunkPtr> chunks_;  // waiting, in id order
    std::vector<ChunkPtr> spares_;  // moved chunks kept for reuse
    int64_t count_ = 0;
    int64_t nameBytes_ = 0;
    NodeID firstWaiting_ = 0;
};

}  // namespace sorvel
