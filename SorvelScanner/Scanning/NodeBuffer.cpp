#include "NodeBuffer.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <stdexcept>

namespace sorvel {

namespace {
constexpr size_t kChunkNodes = 4096;
constexpr size_t kNameBytesPerChunk = kChunkNodes * 64;  // a chunk closes early when its names fill this
}  // namespace

// One mapping: the fixed columns, then the names back to back. Only the pages written become resident.
struct NodeBuffer::Chunk {
    size_t mappedBytes;
    size_t size;
    size_t nameCapacity;
    size_t nameBytes;
    NodeID parent[kChunkNodes];
    uint32_t nameEnd[kChunkNodes];
    int64_t logical[kChunkNodes];
    int64_t physical[kChunkNodes];
    FileIdentity identity[kChunkNodes];
    FileFlags flags[kChunkNodes];
    // nameCapacity bytes of names follow.
    char* names() { return reinterpret_cast<char*>(this + 1); }
};

void NodeBuffer::Unmap::operator()(Chunk* chunk) const { ::munmap(chunk, chunk->mappedBytes); }

NodeBuffer::ChunkPtr NodeBuffer::newChunk(size_t nameCapacity) {
    const size_t bytes = sizeof(Chunk) + nameCapacity;
    void* memory = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (memory == MAP_FAILED) throw std::bad_alloc();
#ifdef MADV_POPULATE_WRITE
    // The columns fill up entirely: one call maps their pages instead of a fault per page (the names fault in
    // as they come, since most of their room stays unused).
    ::madvise(memory, sizeof(Chunk) & ~size_t{4095}, MADV_POPULATE_WRITE);
#endif
    auto* chunk = static_cast<Chunk*>(memory);  // zero-filled by the system; the columns are plain values
    chunk->mappedBytes = bytes;
    chunk->nameCapacity = nameCapacity;
    return ChunkPtr(chunk);
}

NodeID NodeBuffer::append(NodeID parent, std::string_view name, int64_t logicalSize, int64_t physicalSize,
                          FileFlags flags, const FileIdentity& identity) {
    if (_count >= NodeStore::maxNodeCount) throw std::length_error("the scan tree has reached its node limit");
    if (_nameBytes + static_cast<int64_t>(name.size()) > NodeStore::maxNameBytes)
        throw std::length_error("the scan tree has reached its name limit");
    if (_chunks.empty() || _chunks.back()->size == kChunkNodes ||
        _chunks.back()->nameBytes + name.size() > _chunks.back()->nameCapacity) {
        _chunks.push_back(newChunk(std::max(kNameBytesPerChunk, name.size())));
        _chunkStart.push_back(static_cast<NodeID>(_count));
    }
    Chunk& chunk = *_chunks.back();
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
    _nameBytes += static_cast<int64_t>(name.size());
    return static_cast<NodeID>(_count++);
}

void NodeBuffer::insertFlags(NodeID id, FileFlags flags) {
    // Chunks may close early (long names), so find the one by its first id.
    const auto after = std::upper_bound(_chunkStart.begin(), _chunkStart.end(), id);
    const auto chunk = static_cast<size_t>(after - _chunkStart.begin()) - 1;
    _chunks[chunk]->flags[static_cast<size_t>(id - _chunkStart[chunk])].insert(flags);
}

void NodeBuffer::moveInto(NodeStore& store) {
    // The store reserves 16 name bytes per node; asking for enough nodes to hold every name avoids regrowing the
    // name pool. Column capacity beyond the node count is never written, so it never becomes resident.
    store.reserveCapacity(std::max(_count, (_nameBytes + 15) / 16));
    for (auto& chunk : _chunks) {
        uint32_t start = 0;
        for (size_t i = 0; i < chunk->size; ++i) {
            const uint32_t end = chunk->nameEnd[i];
            store.addNode(chunk->parent[i], std::string_view(chunk->names() + start, end - start), chunk->logical[i],
                          chunk->physical[i], chunk->flags[i], std::optional<FileIdentity>(chunk->identity[i]));
            start = end;
        }
        chunk.reset();
    }
    _chunks.clear();
    _chunkStart.clear();
    _count = 0;
    _nameBytes = 0;
}

}  // namespace sorvel
