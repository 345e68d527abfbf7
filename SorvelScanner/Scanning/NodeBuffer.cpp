#include "NodeBuffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <span>
#include <stdexcept>

namespace sorvel {

namespace {
constexpr size_t kChunkNodes = 1024;
constexpr size_t kNameBytesPerChunk = kChunkNodes * 64;  // a chunk closes early when its names fill this
constexpr size_t kSpareChunks =
    6;  // as many as may be on their way into the store, so chunks are rarely allocated anew
}  // namespace

// One allocation: the fixed columns, then the names back to back.
struct NodeBuffer::Chunk {
    size_t nameCapacity;
    NodeID firstID;
    size_t size;
    size_t nameBytes;
    NodeID parent[kChunkNodes];
    uint32_t nameEnd[kChunkNodes];
    int64_t logical[kChunkNodes];
    int64_t physical[kChunkNodes];
    FileIdentity identity[kChunkNodes];
    FileFlags flags[kChunkNodes];

    char* names() { return reinterpret_cast<char*>(this + 1); }
    const char* names() const { return reinterpret_cast<const char*>(this + 1); }
};

void NodeBuffer::Unmap::operator()(Chunk* chunk) const { std::free(chunk); }

NodeBuffer::ChunkPtr NodeBuffer::takeChunk(size_t nameCapacity) {
    if (!spares_.empty() && spares_.back()->nameCapacity >= nameCapacity) {
        ChunkPtr chunk = std::move(spares_.back());
        spares_.pop_back();
        return chunk;
    }
    // From the allocator, not mapped anew: scans of many small folders in one process (the junk measuring's) then
    // reuse the same memory, where a mapping of their own would cost each of them its page faults and an unmapping
    // that interrupts every other thread of the process.
    void* memory = std::malloc(sizeof(Chunk) + nameCapacity);
    if (!memory) throw std::bad_alloc();
    auto* chunk = static_cast<Chunk*>(memory);  // every member is a plain value, written before it is read
    chunk->nameCapacity = nameCapacity;
    return ChunkPtr(chunk);
}

// Every chunk but the last is closed: full, or closed early by long names.
bool NodeBuffer::hasFullChunk() const { return chunks_.size() > 1; }

NodeID NodeBuffer::append(NodeID parent, std::string_view name, int64_t logicalSize, int64_t physicalSize,
                          FileFlags flags, const FileIdentity& identity) {
    if (count_ >= NodeStore::maxNodeCount) throw std::length_error("the scan tree has reached its node limit");
    if (nameBytes_ + static_cast<int64_t>(name.size()) > NodeStore::maxNameBytes)
        throw std::length_error("the scan tree has reached its name limit");
    if (chunks_.empty() || chunks_.back()->size == kChunkNodes ||
        chunks_.back()->nameBytes + name.size() > chunks_.back()->nameCapacity) {
        ChunkPtr chunk = takeChunk(std::max(kNameBytesPerChunk, name.size()));
        chunk->firstID = static_cast<NodeID>(count_);
        chunk->size = 0;
        chunk->nameBytes = 0;
        chunks_.push_back(std::move(chunk));
    }
    Chunk& chunk = *chunks_.back();
    const size_t i = chunk.size;
    chunk.parent[i] = parent;
    chunk.logical[i] = logicalSize;
    chunk.physical[i] = physicalSize;
    chunk.flags[i] = flags;
    chunk.identity[i] = identity;
    std::memcpy(chunk.names() + chunk.nameBytes, name.data(), name.size());
    chunk.nameBytes += name.size();
    chunk.nameEnd[i] = static_cast<uint32_t>(chunk.nameBytes);
    ++chunk.size;
    nameBytes_ += static_cast<int64_t>(name.size());
    return static_cast<NodeID>(count_++);
}

void NodeBuffer::insertFlags(NodeID id, FileFlags flags) {
    if (id < firstWaiting_ || id >= count_) throw std::logic_error("NodeBuffer::insertFlags: node already moved");
    auto chunk = std::upper_bound(chunks_.begin(), chunks_.end(), id,
                                  [](NodeID value, const ChunkPtr& c) { return value < c->firstID; });
    Chunk& holder = **std::prev(chunk);
    holder.flags[static_cast<size_t>(id - holder.firstID)].insert(flags);
}

NodeBuffer::ChunkPtr NodeBuffer::takeFront() {
    ChunkPtr chunk = std::move(chunks_.front());
    chunks_.pop_front();
    firstWaiting_ = static_cast<NodeID>(chunk->firstID + static_cast<NodeID>(chunk->size));
    return chunk;
}

std::vector<NodeBuffer::ChunkPtr> NodeBuffer::takeFullChunks() {
    std::vector<ChunkPtr> taken;
    while (chunks_.size() > 1) taken.push_back(takeFront());  // the last chunk is still being filled
    return taken;
}

std::vector<NodeBuffer::ChunkPtr> NodeBuffer::takeAll() {
    std::vector<ChunkPtr> taken;
    while (!chunks_.empty()) taken.push_back(takeFront());
    return taken;
}

void NodeBuffer::moveInto(NodeStore& store, const Chunk& chunk) {
    const size_t n = chunk.size;
    store.addNodes(NodeStore::NodeColumns{
        std::span<const NodeID>(chunk.parent, n),
        std::string_view(chunk.names(), chunk.nameBytes),
        std::span<const uint32_t>(chunk.nameEnd, n),
        std::span<const int64_t>(chunk.logical, n),
        std::span<const int64_t>(chunk.physical, n),
        std::span<const FileFlags>(chunk.flags, n),
        std::span<const FileIdentity>(chunk.identity, n),
    });
}

void NodeBuffer::recycle(std::vector<ChunkPtr>& moved) {
    for (ChunkPtr& chunk : moved)
        if (chunk->nameCapacity == kNameBytesPerChunk && spares_.size() < kSpareChunks)
            spares_.push_back(std::move(chunk));
    moved.clear();
}

}  // namespace sorvel
