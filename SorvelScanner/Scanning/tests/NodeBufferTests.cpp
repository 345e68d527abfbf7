/*
 * Checks that rows reserved in a NodeBuffer, written through a Writer and moved chunk by chunk
 * arrive in a NodeStore complete and in id order. Reserving fixes ids and name space first; the
 * rows are filled in later, possibly out of order or from several threads. Names, parents and
 * sizes are derived from the id, so expectNodes can recompute what each node should hold.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "SorvelScanner/Scanning/NodeBuffer.h"
#include "model/NodeStore.h"

namespace sorvel {
namespace {

// The length varies with the id, so a slip in the name offsets garbles later names: id 40 gives
// "n40" and three x, as 40 % 37 is 3.
std::string generatedName(NodeID id) {
    return "n" + std::to_string(id) + std::string(static_cast<size_t>(id % 37), 'x');
}

// Writes node `id` as the child of node id / 2 (the root has none), named after its id.
void writeNode(NodeBuffer::Writer& rows, NodeID id) {
    rows.append(id == 0 ? invalidNodeID : id / 2, generatedName(id), id, 2 * id, FileFlags{}, FileIdentity{});
}

// `first` must be the id the buffer will hand out next, because the lengths reserved here have to
// fit the names written later.
NodeID reserveNamed(NodeBuffer& buffer, NodeID first, size_t count, std::vector<NodeBuffer::Segment>& rows) {
    std::vector<uint32_t> lengths;
    for (size_t i = 0; i < count; ++i)
        lengths.push_back(static_cast<uint32_t>(generatedName(first + static_cast<NodeID>(i)).size()));
    return buffer.reserve(lengths, rows);
}

void expectNodes(const NodeStore& store, NodeID count) {
    // Stops this helper on a wrong count, so the loop never asks for a node the store lacks.
    ASSERT_EQ(store.count(), count);
    for (NodeID id = 0; id < count; ++id) {
        ASSERT_EQ(store.nameBytes(id), generatedName(id)) << id;
        ASSERT_EQ(store.parentID(id), id == 0 ? invalidNodeID : id / 2) << id;
        ASSERT_EQ(store.size(id, SizeMode::physical), 2 * id) << id;
    }
}

// Rows written after later ones: a closed chunk waits until every row reserved in it is written, then moves whole.
TEST(NodeBuffer, AChunkMovesOnlyOnceEveryRowReservedInItIsWritten) {
    NodeBuffer buffer;
    NodeStore store;
    std::vector<NodeBuffer::Segment> early, late;
    ASSERT_EQ(reserveNamed(buffer, 0, 3, early), 0);
    ASSERT_EQ(reserveNamed(buffer, 3, 700, late), 3);  // fills the first chunk and opens another
    EXPECT_GT(late.size(), 1u);

    NodeBuffer::Writer lateRows(late);
    for (NodeID id = 3; id < 703; ++id) writeNode(lateRows, id);
    // All 700 late rows are written, but the first chunk still lacks the three early ones, so
    // finishing makes nothing ready.
    EXPECT_FALSE(lateRows.finish());
    EXPECT_FALSE(buffer.hasReadyChunk());
    EXPECT_TRUE(buffer.takeReadyChunks().empty());

    NodeBuffer::Writer earlyRows(early);
    for (NodeID id = 0; id < 3; ++id) writeNode(earlyRows, id);
    EXPECT_TRUE(earlyRows.finish());
    auto ready = buffer.takeReadyChunks();
    ASSERT_EQ(ready.size(), 1u);  // the open chunk stays
    NodeBuffer::moveInto(store, *ready.front());
    // Hands over the still open chunk too. It comes after the ready one, since the store numbers
    // nodes in the order they arrive.
    for (const auto& chunk : buffer.takeAll()) NodeBuffer::moveInto(store, *chunk);
    expectNodes(store, 703);
}

TEST(NodeBuffer, LongNamesSpreadOneReservationOverSeveralChunks) {
    NodeBuffer buffer;
    std::vector<NodeBuffer::Segment> rows;
    const std::vector<uint32_t> lengths(1000, 255);  // 255,000 bytes of names: eight chunks' worth
    ASSERT_EQ(buffer.reserve(lengths, rows), 0);
    EXPECT_GE(rows.size(), 4u);
    NodeBuffer::Writer writer(rows);
    for (NodeID id = 0; id < 1000; ++id)
        writer.append(id == 0 ? invalidNodeID : 0, std::string(255, static_cast<char>('a' + id % 26)), 1, 1,
                      FileFlags{}, FileIdentity{});
    // The writer has exactly the 1000 reserved rows, so the next append throws instead of running
    // into space that was not reserved.
    EXPECT_THROW(writer.append(0, "one too many", 1, 1, FileFlags{}, FileIdentity{}), std::logic_error);
    writer.finish();
    NodeStore store;
    for (const auto& chunk : buffer.takeAll()) NodeBuffer::moveInto(store, *chunk);
    ASSERT_EQ(store.count(), 1000);
    EXPECT_EQ(store.nameBytes(999), std::string(255, static_cast<char>('a' + 999 % 26)));
}

// Workers reserve under one lock and write outside it while one of them moves what is ready: every node arrives
// once, in id order, as written.
TEST(NodeBuffer, ManyWritersAndAMoverKeepEveryNodeInOrder) {
    NodeBuffer buffer;
    NodeStore store;
    std::mutex lock;  // the buffer's owner's
    std::mutex storeLock;
    constexpr int kReservations = 3000;
    // Node 0 has no parent and is added before the workers start; their ids begin at 1.
    buffer.append(invalidNodeID, generatedName(0), 0, 0, FileFlags{}, FileIdentity{});
    std::vector<std::jthread> workers;
    for (int t = 0; t < 8; ++t)
        workers.emplace_back([&, t] {
            std::vector<NodeBuffer::Segment> rows;
            for (int r = 0; r < kReservations / 8; ++r) {
                const size_t count = 1 + static_cast<size_t>((r * 7 + t * 3) % 40);
                NodeID first = 0;
                {
                    std::lock_guard guard(lock);
                    // Count and reservation share one lock hold: another worker reserving in
                    // between would shift the ids, and the name lengths would no longer fit.
                    first = reserveNamed(buffer, buffer.count(), count, rows);
                }
                NodeBuffer::Writer writer(rows);
                for (size_t i = 0; i < count; ++i) writeNode(writer, first + static_cast<NodeID>(i));
                writer.finish();
                // A worker that finds the store busy goes on; its chunks are left for a later
                // mover or the final takeAll.
                std::unique_lock storeGuard(storeLock, std::try_to_lock);
                if (!storeGuard) continue;
                std::vector<NodeBuffer::ChunkPtr> ready;
                {
                    std::lock_guard guard(lock);
                    // Taken only while the store lock is held. Otherwise two workers could take
                    // chunks in one order and move them in the other.
                    ready = buffer.takeReadyChunks();
                }
                for (const auto& chunk : ready) NodeBuffer::moveInto(store, *chunk);
            }
        });
    // Destroying the threads joins them, so no row is still being written when the rest is taken.
    workers.clear();
    for (const auto& chunk : buffer.takeAll()) NodeBuffer::moveInto(store, *chunk);
    expectNodes(store, static_cast<NodeID>(buffer.count()));
    // Eight workers make 375 reservations each, 3000 in all, of at least one node; with the root
    // that is at least 3001.
    EXPECT_GT(store.count(), kReservations);
}

}  // namespace
}  // namespace sorvel
