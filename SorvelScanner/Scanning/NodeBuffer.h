// Nodes a scan has found and not yet put in its store: a few fixed-size chunks, moved into the store as they fill.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "model/FileFlags.h"
#include "model/FileIdentity.h"
#include "model/NodeID.h"
#include "model/NodeStore.h"

namespace sorvel {

// Nodes wait here until a chunk of them is full. Chunks are allocated once, handed out once closed, added to the
// store column by column, and given back for reuse, so the walk touches little memory beside the store itself.
// Not thread-safe: its owner serialises every call, while a chunk handed out may be moved into the store on
// another thread meanwhile, and rows reserved are written by a Writer outside the owner's lock: a chunk is handed
// out only once every row reserved in it is written.
class NodeBuffer {
public:
    struct Chunk;
    struct Unmap {
        void operator()(Chunk* chunk) const;
    };
    using ChunkPtr = std::unique_ptr<Chunk, Unmap>;

    // Consecutive rows reserved in one chunk, and where their names go.
    struct Segment {
        Chunk* chunk = nullptr;
        uint32_t first = 0;
        uint32_t count = 0;
        uint32_t nameStart = 0;
        uint32_t nameBytes = 0;
    };

    // Writes the rows of one reservation, in order, each with a name of the length reserved for it; any thread
    // may, without the owner's lock. Until `finish`, the chunks holding them stay.
    class Writer {
    public:
        explicit Writer(std::span<const Segment> segments) : segments_(segments) {}
        Writer(const Writer&) = delete;
        Writer& operator=(const Writer&) = delete;

        // Throws std::logic_error, writing nothing, past the reservation.
        void append(NodeID parent, std::string_view name, int64_t logicalSize, int64_t physicalSize, FileFlags flags,
                    const FileIdentity& identity);
        // Marks every row written; true when a chunk became ready to hand out with them.
        bool finish();

    private:
        std::span<const Segment> segments_;
        size_t segment_ = 0;
        uint32_t written_ = 0;  // in the current segment
        uint32_t nameBytes_ = 0;  // in the current segment
    };

    NodeBuffer() = default;
    NodeBuffer(const NodeBuffer&) = delete;
    NodeBuffer& operator=(const NodeBuffer&) = delete;

    // Nodes appended so far, moved or not.
    int64_t count() const { return count_; }
    int64_t nameBytes() const { return nameBytes_; }
    // Nodes from this id on are still here.
    NodeID firstWaitingID() const { return firstWaiting_; }
    // The first chunk is closed and written whole: it could be moved.
    bool hasReadyChunk() const;
    // Closed chunks not handed out yet.
    size_t closedChunks() const { return chunks_.empty() ? 0 : chunks_.size() - 1; }

    // Returns the id the node will have in the store.
    NodeID append(NodeID parent, std::string_view name, int64_t logicalSize, int64_t physicalSize, FileFlags flags,
                  const FileIdentity& identity);
    // Rows for nodes whose names are `nameLengths` bytes long, in order, to be written through a Writer over
    // `segments` (replaced); returns the first node's id, the others following. Throws std::length_error, reserving
    // nothing, past the store's limits.
    NodeID reserve(std::span<const uint32_t> nameLengths, std::vector<Segment>& segments);
    // Adds flags to a node still waiting here.
    void insertFlags(NodeID id, FileFlags flags);

    // Hands out every closed chunk written whole, in id order, up to the first that is not; they must reach the
    // store in that order, after every chunk handed out before them.
    std::vector<ChunkPtr> takeReadyChunks();
    // Hands out every chunk, the open one too (every reservation must be written).
    std::vector<ChunkPtr> takeAll();
    // Adds a chunk's nodes to `store`, in order.
    static void moveInto(NodeStore& store, const Chunk& chunk);
    // Takes moved chunks back for reuse.
    void recycle(std::vector<ChunkPtr>& moved);

private:
    // Closes the open chunk, if any, and opens one with room for at least `nameCapacity` bytes of names.
    Chunk& openChunk(size_t nameCapacity);
    ChunkPtr takeChunk(size_t nameCapacity);
    ChunkPtr takeFront();

    std::deque<ChunkPtr> chunks_;  // waiting, in id order
    std::vector<ChunkPtr> spares_;  // moved chunks kept for reuse
    std::vector<Segment> single_;  // append's reservation
    int64_t count_ = 0;
    int64_t nameBytes_ = 0;
    NodeID firstWaiting_ = 0;
};

}  // namespace sorvel
