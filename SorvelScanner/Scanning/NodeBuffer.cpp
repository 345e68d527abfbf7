#include "NodeBuffer.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <span>
#include <stdexcept>

namespace sorvel {

namespace {
constexpr size_t kChunkNodes = 512;
constexpr size_t kNameBytesPerChunk = kChunkNodes * 64;  // a chunk closes early when its names fill this
constexpr size_t kSpareChunks =
    6;  // as many as may be on their way into the store, so chunks are rarely allocated anew
// In a chunk's count of rows reserved and not yet written: the chunk takes no more reservations.
constexpr uint64_t kClosed = uint64_t{1} << 63;
}  // namespace

// One allocation: the fixed columns, then the names back to back.
struct NodeBuffer::Chunk {
    size_t nameCapacity;
    NodeID firstID;
    size_t size;  // rows reserved
    size_t nameBytes;  // name bytes reserved
    uint64_t unwritten;  // rows reserved and not yet written, and kClosed; only through pending()
    NodeID parent[kChunkNodes];
    uint32_t nameEnd[kChunkNodes];
    int64_t logical[kChunkNodes];
    int64_t physical[kChunkNodes];
    FileIdentity identity[kChunkNodes];
    FileFlags flags[kChunkNodes];

    char* names() { return reinterpret_cast<char*>(this + 1); }
    const char* names() const { return reinterpret_cast<const char*>(this + 1); }
    // Writers outside the owner's lock count their rows down while the owner reserves and closes.
    std::atomic_ref<uint64_t> pending() { return std::atomic_ref<uint64_t>(unwritten); }
    bool isReady() { return pending().load(std::memory_order_acquire) == kClosed; }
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
bool NodeBuffer::hasReadyChunk() const { return chunks_.size() > 1 && chunks_.front()->isReady(); }

NodeBuffer::Chunk& NodeBuffer::openChunk(size_t nameCapacity) {
    ChunkPtr chunk = takeChunk(std::max(kNameBytesPerChunk, nameCapacity));
    chunk->firstID = static_cast<NodeID>(count_);
    chunk->size = 0;
    chunk->nameBytes = 0;
    chunk->unwritten = 0;  // no writer knows this chunk yet
    if (!chunks_.empty()) chunks_.back()->pending().fetch_or(kClosed, std::memory_order_acq_rel);
    chunks_.push_back(std::move(chunk));
    return *chunks_.back();
}

NodeID NodeBuffer::reserve(std::span<const uint32_t> nameLengths, std::vector<Segment>& segments) {
    segments.clear();
    int64_t nameBytes = 0;
    for (uint32_t length : nameLengths) nameBytes += length;
    const auto count = static_cast<int64_t>(nameLengths.size());
    if (count > NodeStore::maxNodeCount - count_) throw std::length_error("the scan tree has reached its node limit");
    if (nameBytes > NodeStore::maxNameBytes - nameBytes_)
        throw std::length_error("the scan tree has reached its name limit");
    const auto first = static_cast<NodeID>(count_);
    for (size_t i = 0; i < nameLengths.size();) {
        if (chunks_.empty() || chunks_.back()->size == kChunkNodes ||
            chunks_.back()->nameBytes + nameLengths[i] > chunks_.back()->nameCapacity)
            openChunk(nameLengths[i]);
        Chunk& chunk = *chunks_.back();
        Segment segment{&chunk, static_cast<uint32_t>(chunk.size), 0, static_cast<uint32_t>(chunk.nameBytes), 0};
        while (i < nameLengths.size() && chunk.size < kChunkNodes &&
               chunk.nameBytes + nameLengths[i] <= chunk.nameCapacity) {
            ++chunk.size;
            chunk.nameBytes += nameLengths[i];
            segment.nameBytes += nameLengths[i];
            ++segment.count;
            ++i;
        }
        chunk.pending().fetch_add(segment.count, std::memory_order_relaxed);
        segments.push_back(segment);
    }
    count_ += count;
    nameBytes_ += nameBytes;
    return first;
}

NodeID NodeBuffer::append(NodeID parent, std::string_view name, int64_t logicalSize, int64_t physicalSize,
                          FileFlags flags, const FileIdentity& identity) {
    if (name.size() > NodeStore::maxNameBytes) throw std::length_error("the scan tree has reached its name limit");
    const uint32_t length[] = {static_cast<uint32_t>(name.size())};
    const NodeID id = reserve(length, single_);
    Writer writer(single_);
    writer.append(parent, name, logicalSize, physicalSize, flags, identity);
    writer.finish();
    return id;
}

void NodeBuffer::Writer::append(NodeID parent, std::string_view name, int64_t logicalSize, int64_t physicalSize,
                                FileFlags flags, const FileIdentity& identity) {
    while (segment_ < segments_.size() && written_ == segments_[segment_].count) {
        ++segment_;
        written_ = 0;
        nameBytes_ = 0;
    }
    if (segment_ == segments_.size() || name.size() > segments_[segment_].nameBytes - nameBytes_)
        throw std::logic_error("NodeBuffer::Writer::append beyond the reserved rows");
    const Segment& segment = segments_[segment_];
    Chunk& chunk = *segment.chunk;
    const size_t i = segment.first + written_;
    chunk.parent[i] = parent;
    chunk.logical[i] = logicalSize;
    chunk.physical[i] = physicalSize;
    chunk.flags[i] = flags;
    chunk.identity[i] = identity;
    std::memcpy(chunk.names() + segment.nameStart + nameBytes_, name.data(), name.size());
    nameBytes_ += static_cast<uint32_t>(name.size());
    chunk.nameEnd[i] = segment.nameStart + nameBytes_;
    ++written_;
}

bool NodeBuffer::Writer::finish() {
    bool ready = false;
    for (const Segment& segment : segments_)
        ready |=
            segment.chunk->pending().fetch_sub(segment.count, std::memory_order_acq_rel) - segment.count == kClosed;
    segments_ = {};
    return ready;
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

std::vector<NodeBuffer::ChunkPtr> NodeBuffer::takeReadyChunks() {
    std::vector<ChunkPtr> taken;
    while (hasReadyChunk()) taken.push_back(takeFront());  // the last chunk is still being filled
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
